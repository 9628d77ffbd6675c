#pragma once

#include "features/bookmarks/bookmarks_providers.h"
#include "features/home/home_context.h"
#include "features/home/home_controller.h"

namespace quillion::shared {
class LocalDb;
}
namespace quillion { using namespace shared; }

namespace quillion::features {

// What the bookmark views need from the application; its registry implements it.
class BookmarksContext : public virtual HomeContext {
public:
    virtual LocalDb &localDb() = 0; // the export reads the reader's rows through it
    virtual BookmarksProviders &bookmarks() = 0;
};

} // namespace quillion::features

namespace quillion {
using namespace features;
}
