#pragma once

#include "utils/event_bus.h"

namespace quillion::features {

// The reader's bookmarks changed.
QUILLION_SIMPLE_EVENT(BookmarksRefreshEvent)

} // namespace quillion::features

namespace quillion {
using namespace features;
}
