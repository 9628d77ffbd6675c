#pragma once

#include "features/home/home_plugins.h"
#include "features/settings/settings_context.h"

namespace quillion::features {

// The "Settings" destination.
void registerSettings(SettingsContext &context, HomePlugins &home);

} // namespace quillion::features

namespace quillion {
using namespace features;
}
