#pragma once

namespace quillion::features {
class ActionRegistry;
class FindingContext;
class HomePlugins;

// The browse tree, search and index in the home screen's side bar.
void registerFindingViews(FindingContext &context, HomePlugins &plugins, ActionRegistry &actions);

} // namespace quillion::features

namespace quillion {
using namespace features;
}
