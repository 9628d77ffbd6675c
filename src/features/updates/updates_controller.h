#pragma once

#include "features/updates/updates_service.h"
#include "utils/navigation.h"
#include "utils/provider.h"

#include <QPointer>
#include <memory>
#include <optional>

namespace quillion::features {

class UpdatesController : public NavigationController {
public:
    UpdatesController(QPointer<EventBus> bus, UpdatesService &service)
        : NavigationController(std::move(bus)), m_service(service) {}

    // Downloads the pending batch and applies it under the progress overlay;
    // the outcome is told in a snack bar.
    QCoro::Task<void> downloadUpdates();

protected:
    QString controllerName() const override { return QStringLiteral("UpdatesController"); }

private:
    UpdatesService &m_service;
};

// The success text, with how many marks could not be placed in new texts.
QString updatesDownloadedMessage(int unplacedAnnotations);

// updatesCountProvider: the number of pending updates, fetched again on every
// UpdateEvent.
std::shared_ptr<AsyncProvider<std::optional<int>>> makeUpdatesCountProvider(UpdatesService &service, EventBus &bus);

} // namespace quillion::features

namespace quillion {
using namespace features;
}
