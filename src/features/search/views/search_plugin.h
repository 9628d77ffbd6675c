#pragma once

namespace quillion::features {
class FindingContext;
class ActionRegistry;
class HomePlugins;

// The "Search" destination, where searches typed elsewhere are shown too,
// and the keys that put the keyboard in its field.
void registerSearch(FindingContext &context, HomePlugins &home, ActionRegistry &actions);

} // namespace quillion::features

namespace quillion {
using namespace features;
}
