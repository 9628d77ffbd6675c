#pragma once

#include "features/hotkeys/action_registry.h"

#include <QObject>
#include <QPointer>

class QShortcut;
class QWidget;

namespace quillion::features {

// The shortcut table, active in every window of the application while host is
// shown. Text fields keep the keys they edit with (Backspace, Control+arrows):
// they claim them before any shortcut sees them.
class GlobalShortcuts : public QObject {
    Q_OBJECT
public:
    GlobalShortcuts(const ActionRegistry &actions, QWidget *host);
    const QList<QShortcut *> &shortcuts() const { return m_shortcuts; }

private:
    const ActionRegistry &m_actions;
    QList<QShortcut *> m_shortcuts;
};

// The mouse's back and forward buttons, pressed alone anywhere in the
// application, go back and forward in the current tab. Presses are never
// consumed.
class HotkeysGlobalRegister : public QObject {
    Q_OBJECT
public:
    HotkeysGlobalRegister(const ActionRegistry &actions, QObject *parent = nullptr);
    ~HotkeysGlobalRegister() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    const ActionRegistry &m_actions;
    // One press reaches the filter once per widget it propagates through.
    quint64 m_lastTimestamp = 0;
    bool m_seenPress = false;
};

} // namespace quillion::features

namespace quillion {
using namespace features;
}
