#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>

namespace quillion::shared {
class LocalStorage;
}
namespace quillion { using namespace shared; }

namespace quillion::features {

// The text size of topic pages and reference dialogs, in percent of the
// normal size. One value for the whole application, kept in the preference
// store once a store is attached.
class PageZoom : public QObject {
    Q_OBJECT
public:
    static constexpr int normal = 100;
    static const QList<int> &steps(); // 50 ... 300

    PageZoom() = default;
    // The value every page follows.
    static PageZoom &instance();

    int percent() const { return m_percent; }
    double factor() const { return m_percent / 100.0; }
    // Clamped to 50-300; saved when a store is attached.
    void setPercent(int percent);
    void zoomIn();
    void zoomOut();
    void reset() { setPercent(normal); }

    // Reads the saved value from the store and saves every later change there.
    QCoro::Task<void> attach(LocalStorage &storage);
    // Stops saving (the store is going away).
    void detach() { m_storage = nullptr; }

Q_SIGNALS:
    void changed(int percent);

private:
    int m_percent = normal;
    LocalStorage *m_storage = nullptr;
};

} // namespace quillion::features

namespace quillion {
using namespace features;
}
