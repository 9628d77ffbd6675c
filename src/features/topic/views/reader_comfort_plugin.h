#pragma once

namespace quillion::features {
class ActionRegistry;
class TopicContext;

// Find in page and zoom: their keys act on the page of the current tab, and
// the zoom is read from and kept in the preference store.
void registerReaderComfort(TopicContext &context, ActionRegistry &actions);

} // namespace quillion::features

namespace quillion {
using namespace features;
}
