#pragma once

#include <QObject>
#include <QTimer>
#include <memory>

namespace quillion::shared {
class LocalStorage;
}
namespace quillion { using namespace shared; }

namespace quillion::features {
class HomeController;
class HomePlugins;

// Keeps the open tabs between runs in the preference store: brings back the
// last run's tabs (leaving out topics that no longer exist) and writes them
// again a moment after every change and when the application quits.
class HomeSessionKeeper : public QObject {
    Q_OBJECT
public:
    static constexpr int saveDelayMs = 300;

    HomeSessionKeeper(std::shared_ptr<HomeController> home, LocalStorage &storage, const HomePlugins &plugins,
                      QObject *parent = nullptr);
    ~HomeSessionKeeper() override;

    // Reads the stored session once and opens its tabs; saving starts after it.
    void restore();
    bool isRestored() const { return m_restored; }
    void saveNow();
    // The stored tabs are open (or there were none).
    void restoredNow();

Q_SIGNALS:
    void restored();

private:
    std::shared_ptr<HomeController> m_home;
    LocalStorage &m_storage;
    const HomePlugins &m_plugins;
    QTimer m_saveTimer;
    bool m_restoring = false;
    bool m_restored = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace quillion::features

namespace quillion {
using namespace features;
}
