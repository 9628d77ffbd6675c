/*
 * Starts attaching the appearance to local storage without waiting for it, then registers a
 * destination whose page is built by a factory when asked for.
 */
#include "features/settings/views/settings_plugin.h"
#include "features/settings/appearance.h"
#include "features/settings/settings_context.h"
#include "features/settings/views/settings_view.h"
#include "utils/run_async.h"

#include <QCoreApplication>

namespace quillion::features {

void registerSettings(SettingsContext &context, HomePlugins &home)
{
    runDetached(Appearance::instance().attach(context.localStorage()));
    // The factory can run after this function has returned, so it captures the address; the
    // context must outlive the registered destination.
    SettingsContext *c = &context;
    home.addDestination({QStringLiteral("settings"),
                         {U'\uF013', true, QCoreApplication::translate("MenuItems", "Settings"),
                          QCoreApplication::translate("MenuItems", "Settings tab contains the QLN user manual and Contact Us "
                                                                   "if you have questions or comments.")},
                         QCoreApplication::translate("MenuItems", "Settings"),
                         [c]() -> QWidget * { return new SettingsView(*c); },
                         {},
                         {}});
}

} // namespace quillion::features
