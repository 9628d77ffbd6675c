#pragma once

namespace quillion::features {
class FindingContext;
class HomePlugins;

// The "Index" destination: topics and their synonyms by letter.
void registerIndex(FindingContext &context, HomePlugins &home);

} // namespace quillion::features

namespace quillion {
using namespace features;
}
