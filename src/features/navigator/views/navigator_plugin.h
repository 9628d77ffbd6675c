#pragma once

#include "features/home/home_plugins.h"
#include "features/navigator/navigator_context.h"

namespace quillion::features {

// Puts the navigator in the home screen's first tab.
void registerNavigator(NavigatorContext &context, HomePlugins &plugins);

} // namespace quillion::features
