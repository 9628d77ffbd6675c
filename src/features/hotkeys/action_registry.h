#pragma once

#include "features/hotkeys/hotkeys.h"
#include "utils/plugin_slots.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <map>

namespace quillion::features {

// What each shortcut intent does. Features register the actions they own
// (the home screen its tab and history moves, bookmarks the bookmark toggle);
// the shortcut table only knows this registry. Every intent bound to a key
// must have an action, or be marked pending explicitly.
class ActionRegistry {
public:
    using Action = std::function<void()>;

    void provide(NamedIntent intent, Action action);
    void markPending(NamedIntent intent, QString whatWillBeThere);

    bool has(NamedIntent intent) const { return m_actions.has(intent); }
    bool isPending(NamedIntent intent) const { return m_actions.isPending(intent); }
    // Runs the intent's action; a pending or unknown intent does nothing.
    void invoke(NamedIntent intent) const;

    // Intents bound in the shortcut table with neither an action nor a pending mark.
    QStringList missing() const;

private:
    PluginSlots<NamedIntent, Action> m_actions;
};

} // namespace quillion::features

namespace quillion {
using namespace features;
}
