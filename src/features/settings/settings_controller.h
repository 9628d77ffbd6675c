#pragma once

#include "features/settings/settings_service.h"
#include "utils/navigation.h"

#include <QPointer>

namespace quillion::features {

class SettingsController : public NavigationController {
public:
    SettingsController(QPointer<EventBus> bus, SettingsService &service)
        : NavigationController(std::move(bus)), m_service(service) {}

    // Sends under the loading overlay and confirms in a snack bar; a failure
    // shows its message in a red snack bar and is raised to the caller.
    QCoro::Task<void> sendFeedback(QString message);

    static QString sentMessage();

protected:
    QString controllerName() const override { return QStringLiteral("SettingsController"); }

private:
    SettingsService &m_service;
};

} // namespace quillion::features

namespace quillion {
using namespace features;
}
