#pragma once

#include <QString>

namespace quillion::features {
class ActionRegistry;
class HomePlugins;

// F1 opens the user manual over the window the key was pressed in (a second
// F1 leaves the open one be); Control+Q closes that window, which ends the
// application.
void registerWindowActions(const QString &assetsRoot, const HomePlugins &home, ActionRegistry &actions);

} // namespace quillion::features

namespace quillion {
using namespace features;
}
