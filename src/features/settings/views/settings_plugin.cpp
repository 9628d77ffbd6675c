#include "features/settings/views/settings_plugin.h"
#include "features/settings/views/settings_view.h"

namespace quillion::features {

void registerSettings(SettingsContext &context, HomePlugins &home)
{
    SettingsContext *c = &context;
    home.provideDestination(SideMenuDestination::settingsDestination,
                            [c]() -> QWidget * { return new SettingsView(*c); });
}

} // namespace quillion::features
