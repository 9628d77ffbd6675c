#pragma once

namespace quillion::features {
class ActionRegistry;
class HomeContext;

// The tab and history intents act on the home controller the screen shows.
void registerHomeActions(HomeContext &context, ActionRegistry &actions);

} // namespace quillion::features

namespace quillion {
using namespace features;
}
