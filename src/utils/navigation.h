#pragma once

#include "utils/navigation_events.h"
#include "utils/event_bus.h"
#include "utils/exception.h"
#include "utils/logger.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <functional>
#include <memory>

namespace quillion::utils {

using LoadingAction = std::function<QCoro::Task<void>(LoadingProgressState &)>;

// How every controller runs user-triggered work: overlay on, work, overlay off,
// an AppException's message in a red snack bar, anything else logged; the
// failure is re-raised to the caller either way.
class NavigationController {
public:
    virtual ~NavigationController() { *m_alive = false; }

    QCoro::Task<void> runAsync(LoadingAction action, QString label, bool showLoading = true,
                               std::function<void()> finallyRun = {});

    void showLoading(std::shared_ptr<LoadingProgressState> state);
    void hideLoading();
    void showSnackbar(const QString &message);
    void showErrorSnackbar(const QString &message);
    void showCustomSnackbar(AppSnackbar snackbar);

protected:
    explicit NavigationController(QPointer<EventBus> bus) : m_bus(std::move(bus)) {}
    virtual QString controllerName() const = 0;
    EventBus *eventBus() const { return m_bus.data(); }
    std::shared_ptr<bool> aliveFlag() const { return m_alive; }

private:
    QPointer<EventBus> m_bus;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace quillion::utils

namespace quillion {
using namespace utils;
}
