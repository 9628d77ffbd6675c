#include "features/settings/views/settings_plugin.h"
#include "features/settings/appearance.h"
#include "features/settings/settings_context.h"
#include "features/settings/views/settings_view.h"
#include "utils/run_async.h"

namespace quillion::features {

void registerSettings(SettingsContext &context, HomePlugins &home)
{
    runDetached(Appearance::instance().attach(context.localStorage()));
    SettingsContext *c = &context;
    home.provideDestination(SideMenuDestination::settingsDestination,
                            [c]() -> QWidget * { return new SettingsView(*c); });
}

} // namespace quillion::features
