/*
 * Maps each shortcut intent to the action that carries it out, and lists bound intents that are
 * not filled.
 */
#include "features/hotkeys/action_registry.h"

namespace quillion::features {

void ActionRegistry::provide(NamedIntent intent, Action action) { m_actions.provide(intent, std::move(action)); }

void ActionRegistry::markPending(NamedIntent intent, QString whatWillBeThere)
{
    m_actions.markPending(intent, std::move(whatWillBeThere));
}

void ActionRegistry::invoke(NamedIntent intent) const
{
    if (const Action action = m_actions.value(intent))
        action();
}

QStringList ActionRegistry::missing() const
{
    QStringList missing;
    QList<ShortcutBinding> bindings = globalShortcutsMap() + moreShortcutsMap();
    // Adding the two shared tables makes a new list, so appending the reader's keys leaves the
    // tables themselves unchanged.
    bindings << readerShortcutsMap();
    for (const ShortcutBinding &binding : std::as_const(bindings)) {
        if (!m_actions.isFilled(binding.intent)) {
            const QString name = intentName(binding.intent);
            // An intent bound to several keys, such as zooming in, is listed once.
            if (!missing.contains(name))
                missing << name;
        }
    }
    return missing;
}

} // namespace quillion::features
