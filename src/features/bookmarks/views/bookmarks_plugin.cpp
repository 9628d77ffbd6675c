/*
 * Connects bookmarks to the home destinations, the topic toolbar and the shortcut actions.
 * Registering stores callbacks and takes hold of the shared controller; the view and the toolbar
 * buttons are built when their callbacks run. Button and shortcut use the same controller while
 * the shortcut's callback holds it, so a change by either reloads one list.
 */
#include "features/bookmarks/views/bookmarks_plugin.h"
#include "features/bookmarks/views/bookmark_button.h"
#include "features/bookmarks/views/bookmarks_view.h"
#include "utils/run_async.h"

#include <QCoreApplication>

namespace quillion::features {

void registerBookmarks(BookmarksContext &context, HomePlugins &home, TopicToolbarPlugins &toolbar,
                       ActionRegistry &actions)
{
    // Copied into the callbacks, which run after this function has returned.
    BookmarksContext *c = &context;
    home.addDestination({QStringLiteral("bookmarks"),
                         {U'\uF02E', false, QCoreApplication::translate("MenuItems", "Bookmarks"),
                          QCoreApplication::translate("MenuItems", "Bookmarks Tab contains all topics bookmarked. A single "
                                                                   "tap will open the topic in the main window.")},
                         QCoreApplication::translate("MenuItems", "Bookmarks"),
                         [c]() -> QWidget * { return new BookmarksView(*c); },
                         {},
                         {}});
    toolbar.add(QStringLiteral("bookmarkItem"), [c](int topicId, QWidget *bar) -> QWidget * {
        return new BookmarkToolbarButton(*c, topicId, bar);
    });
    // The shortcut watches the bookmarks list for the whole run, so that a
    // press always finds it loaded.
    std::shared_ptr<BookmarksController> controller = context.bookmarks().bookmarksController();
    // Without a selected topic at the current position the shortcut does nothing. A press while
    // the list is reloading is dropped by addOrRemoveBookmark.
    actions.provide(NamedIntent::BookmarkTopicTabIntent, [c, controller] {
        const std::shared_ptr<HomeController> home = c->homeController();
        if (const auto topic = home->state().currentSelectedTopic(home->currentPosition()))
            runDetached([controller, id = *topic] { return controller->addOrRemoveBookmark(id); });
    });
}

} // namespace quillion::features
