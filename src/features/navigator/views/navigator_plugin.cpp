/*
 * Gives the home screen a factory for the navigator view; the captured context pointer must
 * outlive that factory.
 */
#include "features/navigator/views/navigator_plugin.h"
#include "features/navigator/views/navigator_view.h"

namespace quillion::features {

void registerNavigator(NavigatorContext &context, HomePlugins &plugins)
{
    NavigatorContext *c = &context;
    plugins.provideNavigator([c]() -> QWidget * { return new NavigatorView(*c); });
}

} // namespace quillion::features
