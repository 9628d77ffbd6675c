#include "features/hotkeys/action_registry.h"

namespace quillion::features {

void ActionRegistry::provide(NamedIntent intent, Action action)
{
    m_pending.erase(intent);
    m_actions[intent] = std::move(action);
}

void ActionRegistry::markPending(NamedIntent intent, QString whatWillBeThere)
{
    m_actions.erase(intent);
    m_pending[intent] = std::move(whatWillBeThere);
}

void ActionRegistry::invoke(NamedIntent intent) const
{
    const auto it = m_actions.find(intent);
    if (it != m_actions.end() && it->second)
        it->second();
}

QStringList ActionRegistry::missing() const
{
    QStringList missing;
    for (const ShortcutBinding &binding : globalShortcutsMap()) {
        if (!m_actions.count(binding.intent) && !m_pending.count(binding.intent)) {
            const QString name = intentName(binding.intent);
            if (!missing.contains(name))
                missing << name;
        }
    }
    return missing;
}

} // namespace quillion::features
