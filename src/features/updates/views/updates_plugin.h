#pragma once

#include "features/home/home_plugins.h"
#include "features/updates/updates_context.h"

namespace quillion::features {

// Everything the updates feature plugs into the home screen: the "Updates"
// destination and the count behind the badge of its side-menu entry.
void registerUpdates(UpdatesContext &context, HomePlugins &home);

} // namespace quillion::features

namespace quillion {
using namespace features;
}
