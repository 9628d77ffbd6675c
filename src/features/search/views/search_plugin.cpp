/*
 * Hooks search into the home screen in three places: a destination that builds a SearchView, an
 * action that brings the search field into focus, and a handler that passes queries on to the
 * search controller. The destination and the handler share one key, and the action selects that
 * same key.
 */
#include "features/search/views/search_plugin.h"
#include "features/home/home_controller.h"
#include "features/home/home_plugins.h"
#include "features/hotkeys/action_registry.h"
#include "features/search/views/search_view.h"
#include "features/search_list/finding_context.h"
#include "features/search_list/search_list_controller.h"
#include "features/search_list/search_list_provider.h"
#include "features/search_list/views/search_list.h"
#include "shared/widgets/app_text_field.h"

#include <QApplication>
#include <QCoreApplication>
#include <QLineEdit>

namespace quillion::features {

void registerSearch(FindingContext &context, HomePlugins &home, ActionRegistry &actions)
{
    // The lambdas are kept after this call and hold this pointer, so the context must outlive
    // their last use.
    FindingContext *c = &context;
    const QString key = QStringLiteral("search");
    home.addDestination({key,
                         {U'\uF002', true, QCoreApplication::translate("MenuItems", "Search"),
                          QCoreApplication::translate("MenuItems", "Use Search to find the list of topics that make any "
                                                                   "mention for a specific word.")},
                         QCoreApplication::translate("MenuItems", "Search"),
                         [c]() -> QWidget * { return new SearchView(*c); },
                         {},
                         {}});
    // Control+K or Control+L: the search field, its text selected to be typed over.
    actions.provide(NamedIntent::FocusSearchIntent, [c, key] {
        const auto home = c->homeController();
        home->selectDestination(key);
        home->toggleSideBar(true);
        QWidget *window = QApplication::activeWindow();
        // Without an active window, the first visible top-level widget that has no parent is used.
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (!window && top->isVisible() && !top->parentWidget())
                window = top;
        }
        if (!window)
            return;
        // Only the first view found is focused, as the return ends the loop; a window without one
        // leaves the focus alone.
        for (SearchView *view : window->findChildren<SearchView *>()) {
            QLineEdit *edit = view->list()->field()->lineEdit();
            edit->setFocus(Qt::ShortcutFocusReason);
            edit->selectAll();
            return;
        }
    });
    home.provideSearch(key, [c](const QString &query) { c->searchController().controller()->queryChanged(query, true); });
}

} // namespace quillion::features
