#pragma once

#include "features/hotkeys/hotkeys.h"

#include <QObject>
#include <QPointer>

class QShortcut;
class QWidget;
class Registry;

// Carries out an intent: the tab and history intents on the home controller,
// the bookmark intent on the topic of the current tab.
class GlobalKeyActions {
public:
    explicit GlobalKeyActions(Registry &registry) : m_registry(registry) {}
    void invoke(NamedIntent intent);

private:
    Registry &m_registry;
};

// The shortcut table, active in every window of the application while host is
// shown. Text fields keep the keys they edit with (Backspace, Control+arrows):
// they claim them before any shortcut sees them.
class GlobalShortcuts : public QObject {
    Q_OBJECT
public:
    GlobalShortcuts(Registry &registry, QWidget *host);
    const QList<QShortcut *> &shortcuts() const { return m_shortcuts; }

private:
    GlobalKeyActions m_actions;
    QList<QShortcut *> m_shortcuts;
};

// The mouse's back and forward buttons, pressed alone anywhere in the
// application, go back and forward in the current tab. Presses are never
// consumed.
class HotkeysGlobalRegister : public QObject {
    Q_OBJECT
public:
    HotkeysGlobalRegister(Registry &registry, QObject *parent = nullptr);
    ~HotkeysGlobalRegister() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    GlobalKeyActions m_actions;
    // One press reaches the filter once per widget it propagates through.
    quint64 m_lastTimestamp = 0;
    bool m_seenPress = false;
};
