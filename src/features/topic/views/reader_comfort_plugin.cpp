/*
 * Connects the find and zoom intents to the current page and the shared PageZoom.
 */
#include "features/topic/views/reader_comfort_plugin.h"
#include "features/hotkeys/action_registry.h"
#include "features/html_widget/page_zoom.h"
#include "features/html_widget/views/find_bar.h"
#include "features/topic/topic_context.h"
#include "features/topic/views/topic_view.h"
#include "utils/run_async.h"

namespace quillion::features {

void registerReaderComfort(TopicContext &context, ActionRegistry &actions)
{
    // Nothing here waits for attach() to finish before the actions are provided.
    runDetached(PageZoom::instance().attach(context.localStorage()));
    actions.provide(NamedIntent::FindInPageIntent, [] {
        // Looked up at each key press, so it follows the current tab; with no page open, nothing
        // happens.
        if (TopicPageView *page = TopicPageView::current())
            page->findBar()->open();
    });
    actions.provide(NamedIntent::ZoomInIntent, [] { PageZoom::instance().zoomIn(); });
    actions.provide(NamedIntent::ZoomOutIntent, [] { PageZoom::instance().zoomOut(); });
    actions.provide(NamedIntent::ZoomResetIntent, [] { PageZoom::instance().reset(); });
}

} // namespace quillion::features
