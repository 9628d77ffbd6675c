#include "features/browse/views/finding_views.h"
#include "features/browse/views/browse_view.h"
#include "features/home/home_plugins.h"
#include "features/index/views/index_view.h"
#include "features/search/views/search_view.h"
#include "features/search_list/finding_context.h"
#include "features/search_list/search_list_controller.h"
#include "features/search_list/search_list_provider.h"

namespace quillion::features {

void registerFindingViews(FindingContext &context, HomePlugins &plugins)
{
    FindingContext *c = &context;
    plugins.provideDestination(browseDestination, [c]() -> QWidget * { return new BrowseView(*c); });
    plugins.provideDestination(searchDestination, [c]() -> QWidget * { return new SearchView(*c); });
    plugins.provideDestination(indexDestination, [c]() -> QWidget * { return new IndexView(*c); });
}

} // namespace quillion::features
