/*
 * Routes two kinds of input to ActionRegistry::invoke: key combinations through QShortcut objects
 * built from the binding tables, and the mouse's side buttons through an application event filter.
 * Both classes keep only a reference to the registry, so it must outlive them.
 */
#include "features/hotkeys/views/global_shortcuts.h"

#include <QApplication>
#include <QMouseEvent>
#include <QShortcut>
#include <QWidget>

namespace quillion::features {

GlobalShortcuts::GlobalShortcuts(const ActionRegistry &actions, QWidget *host) : QObject(host), m_actions(actions)
{
    QList<ShortcutBinding> bindings = globalShortcutsMap() + moreShortcutsMap();
    bindings << readerShortcutsMap();
    for (const ShortcutBinding &binding : std::as_const(bindings)) {
        auto *shortcut = new QShortcut(toKeySequence(binding), host);
        shortcut->setContext(Qt::ApplicationShortcut);
        shortcut->setAutoRepeat(true);
        const NamedIntent intent = binding.intent;
        connect(shortcut, &QShortcut::activated, this, [this, intent] { m_actions.invoke(intent); });
        m_shortcuts << shortcut;
        // X11 reports Shift+Tab as Backtab: the same binding under that name.
        if (binding.keys.contains(Qt::Key_Tab) && binding.keys.contains(Qt::Key_Shift)) {
            // Only the key is swapped; the modifiers come from the binding's own sequence.
            // Control+Shift+Tab thus also gets Control+Shift+Backtab, with the same intent.
            auto *backtab = new QShortcut(QKeySequence(QKeyCombination::fromCombined(
                                              toKeySequence(binding)[0].keyboardModifiers().toInt() | Qt::Key_Backtab)),
                                          host);
            backtab->setContext(Qt::ApplicationShortcut);
            connect(backtab, &QShortcut::activated, this, [this, intent] { m_actions.invoke(intent); });
            m_shortcuts << backtab;
        }
    }
}

HotkeysGlobalRegister::HotkeysGlobalRegister(const ActionRegistry &actions, QObject *parent)
    : QObject(parent), m_actions(actions)
{
    qApp->installEventFilter(this);
}

HotkeysGlobalRegister::~HotkeysGlobalRegister()
{
    // The application object may already be gone at shutdown; there is then no filter to remove.
    if (qApp)
        qApp->removeEventFilter(this);
}

bool HotkeysGlobalRegister::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::MouseButtonPress || !watched->isWidgetType())
        return false;
    auto *mouse = static_cast<QMouseEvent *>(event);
    // A repeat of the last timestamp is the same press reaching a parent widget. The flag keeps a
    // first press stamped 0 from matching the field's initial 0.
    if (m_seenPress && mouse->timestamp() == m_lastTimestamp)
        return false;
    m_seenPress = true;
    m_lastTimestamp = mouse->timestamp();
    // buttons() holds all the buttons that are down, so equality means pressed alone: Back while
    // Left is held gives Left|Back and matches neither branch.
    if (mouse->buttons() == Qt::BackButton)
        m_actions.invoke(NamedIntent::BackTopicTabIntent);
    else if (mouse->buttons() == Qt::ForwardButton)
        m_actions.invoke(NamedIntent::ForwardTopicTabIntent);
    return false;
}

} // namespace quillion::features
