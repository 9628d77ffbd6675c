#include "features/updates/views/updates_plugin.h"
#include "features/updates/views/updates_view.h"
#include "features/home/home_controller.h"

namespace quillion::features {

void registerUpdates(UpdatesContext &context, HomePlugins &home)
{
    UpdatesContext *c = &context;
    home.provideDestination(SideMenuDestination::updatesDestination,
                            [c]() -> QWidget * {
                                return new UpdatesView(c->updatesController(), [c](int topicId) {
                                    if (auto home = c->homeController())
                                        home->openTopic(topicId);
                                });
                            });
    // Auto-disposed: alive while a side menu watches it, shared between watchers.
    auto cache = std::make_shared<std::weak_ptr<AsyncProvider<std::optional<int>>>>();
    home.provideUpdatesCount([c, cache]() {
        if (auto live = cache->lock())
            return live;
        auto created = makeUpdatesCountProvider(c->updatesController(), c->eventBus());
        *cache = created;
        return created;
    });
}

} // namespace quillion::features
