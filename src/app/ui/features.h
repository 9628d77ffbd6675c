#pragma once

namespace quillion::app {
class Registry;

// The one place where every feature plugs itself into the home screen, the
// topic toolbar and the shortcut table. Safe to call more than once.
void registerFeatures(Registry &registry);

} // namespace quillion::app

namespace quillion {
using namespace app;
}
