#pragma once

#include "utils/event_bus.h"

namespace quillion::features {

// A side-menu destination was picked; the navigator's tab was tapped.
QUILLION_SIMPLE_EVENT(NavigationRailTappedEvent)
QUILLION_SIMPLE_EVENT(NavigatorTabTappedEvent)

} // namespace quillion::features

namespace quillion {
using namespace features;
}
