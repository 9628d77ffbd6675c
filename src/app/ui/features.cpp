#include "app/ui/features.h"
#include "app/registry.h"
#include "features/bookmarks/views/bookmarks_plugin.h"
#include "features/browse/views/finding_views.h"
#include "features/hotkeys/home_actions.h"
#include "features/navigator/views/navigator_plugin.h"
#include "features/notes/views/notes_plugin.h"
#include "features/topic/views/reader_comfort_plugin.h"
#include "features/topic/views/topic_view.h"
#include "features/updates/views/updates_plugin.h"

#include <QCoreApplication>

namespace quillion::app {

namespace {
QString pending(const char *text) { return QCoreApplication::translate("Features", text); }
}

void registerFeatures(Registry &registry)
{
    HomePlugins &home = registry.homePlugins();
    TopicToolbarPlugins &toolbar = registry.topicToolbarPlugins();
    ActionRegistry &actions = registry.actions();

    registerTopic(registry, home);
    registerFindingViews(registry, home);
    registerHomeActions(registry, actions);
    quillion::features::registerNavigator(registry, home);
    registerUpdates(registry, home);
    registerBookmarks(registry, home, toolbar, actions);
    registerNotes(registry, home);
    registerReaderComfort(registry, actions);

    // Still to come: each says what will be there.
    home.markDestinationPending(settingsDestination,
                                pending("The user manual, a form to contact us and the list of hotkeys will be here."));
    toolbar.markPending(TopicToolbarSlot::translate, pending("Translates this page."));
}

} // namespace quillion::app
