#pragma once

#include "features/bookmarks/bookmarks_context.h"
#include "features/home/home_plugins.h"
#include "features/hotkeys/action_registry.h"
#include "features/topic/topic_toolbar_plugins.h"

namespace quillion::features {

// Everything bookmarks add to the application: the "Bookmarks" destination,
// the toolbar's bookmark toggle and the bookmark shortcut. The context must
// outlive what is registered.
void registerBookmarks(BookmarksContext &context, HomePlugins &home, TopicToolbarPlugins &toolbar,
                       ActionRegistry &actions);

} // namespace quillion::features

namespace quillion {
using namespace features;
}
