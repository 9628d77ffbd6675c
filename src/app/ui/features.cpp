#include "app/ui/features.h"
#include "app/registry.h"
#include "features/browse/views/finding_views.h"
#include "features/hotkeys/home_actions.h"
#include "features/navigator/views/navigator_plugin.h"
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

    // Still to come: each says what will be there.
    home.markDestinationPending(bookmarksDestination, pending("The topics you bookmark will be listed here."));
    home.markDestinationPending(notesDestination, pending("The topics you wrote notes for will be listed here."));
    home.markDestinationPending(settingsDestination,
                                pending("The user manual, a form to contact us and the list of hotkeys will be here."));
    home.markNotesPanelPending();
    toolbar.markPending(TopicToolbarSlot::bookmark, pending("Bookmarks this topic."));
    toolbar.markPending(TopicToolbarSlot::translate, pending("Translates this page."));
    actions.markPending(NamedIntent::BookmarkTopicTabIntent, pending("Bookmarks the topic of the current tab."));
}

} // namespace quillion::app
