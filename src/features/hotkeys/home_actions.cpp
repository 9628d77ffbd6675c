/*
 * Fills the registry with the tab and history actions, each passing its intent on to the home
 * controller.
 */
#include "features/hotkeys/home_actions.h"
#include "features/home/home_context.h"
#include "features/home/home_controller.h"
#include "features/hotkeys/action_registry.h"

namespace quillion::features {

void registerHomeActions(HomeContext &context, ActionRegistry &actions)
{
    // The actions keep this pointer, so the context must outlive them. They ask it for the
    // controller on each call rather than holding on to one.
    HomeContext *c = &context;
    actions.provide(NamedIntent::CloseTopicTabIntent, [c] { c->homeController()->closeCurrentTab(); });
    actions.provide(NamedIntent::BackTopicTabIntent, [c] { c->homeController()->openedTopicGoBack(); });
    actions.provide(NamedIntent::ForwardTopicTabIntent, [c] { c->homeController()->openedTopicGoForward(); });
    actions.provide(NamedIntent::NextTopicTabIntent, [c] { c->homeController()->nextTab(); });
    actions.provide(NamedIntent::PreviousTopicTabIntent, [c] { c->homeController()->previousTab(); });
}

} // namespace quillion::features
