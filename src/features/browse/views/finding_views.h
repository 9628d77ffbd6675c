#pragma once

namespace quillion::features {
class FindingContext;
class HomePlugins;

// The browse tree, search and index in the home screen's side bar.
void registerFindingViews(FindingContext &context, HomePlugins &plugins);

} // namespace quillion::features

namespace quillion {
using namespace features;
}
