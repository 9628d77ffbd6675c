#pragma once

#include "utils/event_bus.h"

namespace quillion::shared {

// The content changed: an update batch was applied. Emitted by the updates
// feature, heard by everything that shows or indexes content.
QUILLION_SIMPLE_EVENT(UpdateEvent)

} // namespace quillion::shared

namespace quillion {
using namespace shared;
}
