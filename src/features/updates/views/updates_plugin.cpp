/*
 * Adds the updates page to the home screen, together with the provider of its pending count. The
 * page and the provider are built on demand by two callbacks, both working through the same
 * context.
 */
#include "features/updates/views/updates_plugin.h"
#include "features/updates/views/updates_view.h"
#include "features/home/home_controller.h"

#include <QCoreApplication>

namespace quillion::features {

void registerUpdates(UpdatesContext &context, HomePlugins &home)
{
    // The callbacks keep this pointer and run later, so the context must outlive the destination
    // registered here.
    UpdatesContext *c = &context;
    // The count is auto-disposed: alive while a side menu watches it, shared
    // between watchers.
    auto cache = std::make_shared<std::weak_ptr<AsyncProvider<std::optional<int>>>>();
    home.addDestination({QStringLiteral("updates"),
                         {U'\uF019', true, QCoreApplication::translate("MenuItems", "Updates"),
                          QCoreApplication::translate("MenuItems", "When updates are available this tab will be highlighted. "
                                                                   "Tap this tab to run the Update.")},
                         QCoreApplication::translate("MenuItems", "Updates"),
                         [c]() -> QWidget * {
                             return new UpdatesView(c->updatesController(), [c](int topicId) {
                                 if (auto home = c->homeController())
                                     home->openTopic(topicId);
                             });
                         },
                         {},
                         [c, cache]() {
                             // The cache holds no ownership: once the last watcher lets go, lock()
                             // gives null and a new provider is made.
                             if (auto live = cache->lock())
                                 return live;
                             // The local shared pointer keeps the new provider alive until the
                             // caller has it; stored in the weak cache alone, it would be gone at
                             // once.
                             auto created = makeUpdatesCountProvider(c->updatesController(), c->eventBus());
                             *cache = created;
                             return created;
                         }});
}

} // namespace quillion::features
