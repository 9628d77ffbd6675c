/*
 * Fills one registry's shared tables of home screen plugins, topic toolbar plugins and actions by
 * handing them to each feature in a fixed sequence. The root window runs this on a registry before
 * it builds the home screen over it, so a start with a new registry goes through the whole
 * sequence again.
 */
#include "app/ui/features.h"
#include "app/registry.h"
#include "features/bookmarks/views/bookmarks_plugin.h"
#include "features/browse/views/browse_plugin.h"
#include "features/index/views/index_plugin.h"
#include "features/search/views/search_plugin.h"
#include "features/hotkeys/home_actions.h"
#include "features/hotkeys/views/window_actions.h"
#include "features/navigator/views/navigator_plugin.h"
#include "features/notes/views/notes_plugin.h"
#include "features/topic/views/reader_comfort_plugin.h"
#include "features/topic/views/topic_view.h"
#include "features/settings/views/settings_plugin.h"
#include "features/translation/views/translation_plugin.h"
#include "features/updates/views/updates_plugin.h"

#include "utils/assets.h"

namespace quillion::app {

void registerFeatures(Registry &registry)
{
    // References into the registry, not copies: what a feature adds through them is what the home
    // screen and the shortcuts later read from the same registry.
    HomePlugins &home = registry.homePlugins();
    TopicToolbarPlugins &toolbar = registry.topicToolbarPlugins();
    ActionRegistry &actions = registry.actions();

    // The side menu lists destinations, and the toolbar and the shortcut help
    // their items, in the order they are registered here.
    registerTopic(registry, home);
    registerHomeActions(registry, actions);
    quillion::features::registerNavigator(registry, home);
    registerBrowse(registry, home);
    registerSearch(registry, home, actions);
    registerIndex(registry, home);
    registerBookmarks(registry, home, toolbar, actions);
    registerNotes(registry, home);
    registerUpdates(registry, home);
    // Comes after bookmarks, the other call that is handed the toolbar, so toolbar items added
    // here follow those of bookmarks.
    registerTranslation(registry, toolbar);
    registerSettings(registry, home);
    registerReaderComfort(registry, actions);
    registerWindowActions(registry.assets().root(), home, actions);
}

} // namespace quillion::app
