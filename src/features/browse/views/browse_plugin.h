#pragma once

namespace quillion::features {
class FindingContext;
class HomePlugins;

// The "Browse" destination: the tree of topics.
void registerBrowse(FindingContext &context, HomePlugins &home);

} // namespace quillion::features

namespace quillion {
using namespace features;
}
