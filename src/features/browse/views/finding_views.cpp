#include "features/browse/views/finding_views.h"
#include "app/registry.h"
#include "features/browse/views/browse_view.h"
#include "features/index/views/index_view.h"
#include "features/search/views/search_view.h"

void installFindingViews(Registry &registry)
{
    Registry *r = &registry;
    auto &views = registry.homeHooks().destinationViews;
    views[0] = [r]() -> QWidget * { return new BrowseView(*r); };
    views[1] = [r]() -> QWidget * { return new SearchView(*r); };
    views[2] = [r]() -> QWidget * { return new IndexView(*r); };
}
