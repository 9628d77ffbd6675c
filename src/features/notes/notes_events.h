#pragma once

#include "utils/event_bus.h"

namespace quillion::features {

// The reader's notes changed.
QUILLION_SIMPLE_EVENT(NotesRefreshEvent)

} // namespace quillion::features

namespace quillion {
using namespace features;
}
