#pragma once

#include <QList>
#include <QString>
#include <QWidget>
#include <functional>

class QPushButton;
class QScrollArea;

namespace quillion::features {
class SettingsContext;

// One block of the Settings destination.
struct SettingsSection {
    QString name; // object name of the block, for finding it
    std::function<QWidget *(SettingsContext &context)> make;
};

// The blocks of the Settings destination, top to bottom. A feature with
// settings of its own (the page's appearance, say) adds its block here.
QList<SettingsSection> settingsSections();

// The Settings destination: its sections in a padded column that can always
// be scrolled, 24 apart.
class SettingsView : public QWidget {
    Q_OBJECT
public:
    static constexpr int sectionGap = 24;
    explicit SettingsView(SettingsContext &context, QWidget *parent = nullptr);

    QScrollArea *scrollArea() const { return m_scroll; }
    // The section made under this name, or null.
    QWidget *section(const QString &name) const;

private:
    QScrollArea *m_scroll;
};

} // namespace quillion::features

namespace quillion {
using namespace features;
}
