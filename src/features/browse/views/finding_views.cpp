/*
 * Connects the browse, search and index views to the home screen and supplies the action that
 * focuses the search field. It runs as one registration step that stores callbacks: views are
 * built when a destination's callback is called, and the search action looks its view up each time
 * it is triggered.
 */
#include "features/browse/views/finding_views.h"
#include "features/browse/views/browse_view.h"
#include "features/home/home_controller.h"
#include "features/home/home_plugins.h"
#include "features/hotkeys/action_registry.h"
#include "features/index/views/index_view.h"
#include "features/search/views/search_view.h"
#include "features/search_list/finding_context.h"
#include "features/search_list/search_list_controller.h"
#include "features/search_list/search_list_provider.h"
#include "features/search_list/views/search_list.h"
#include "shared/widgets/app_text_field.h"

#include <QApplication>
#include <QLineEdit>

namespace quillion::features {

void registerFindingViews(FindingContext &context, HomePlugins &plugins, ActionRegistry &actions)
{
    // The callbacks keep this pointer after the function returns, so the context must outlive both
    // registries' use of them.
    FindingContext *c = &context;
    // Control+K or Control+L: the search field, its text selected to be typed over.
    actions.provide(NamedIntent::FocusSearchIntent, [c] {
        const auto home = c->homeController();
        // The search destination is selected and the side bar opened before the lookup below,
        // which can find a SearchView just if one exists in the window by then.
        home->onDestinationSelected(int(searchDestination));
        home->toggleSideBar(true);
        // This is null while no window of the application is active. The loop then settles on the
        // first visible top-level widget without a parent.
        QWidget *window = QApplication::activeWindow();
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (!window && top->isVisible() && !top->parentWidget())
                window = top;
        }
        if (!window)
            return;
        // Returns after the first match, so one field gets the focus; with no SearchView in the
        // window nothing happens.
        for (SearchView *view : window->findChildren<SearchView *>()) {
            QLineEdit *edit = view->list()->field()->lineEdit();
            edit->setFocus(Qt::ShortcutFocusReason);
            edit->selectAll();
            return;
        }
    });
    plugins.provideDestination(browseDestination, [c]() -> QWidget * { return new BrowseView(*c); });
    plugins.provideDestination(searchDestination, [c]() -> QWidget * { return new SearchView(*c); });
    plugins.provideDestination(indexDestination, [c]() -> QWidget * { return new IndexView(*c); });
}

} // namespace quillion::features
