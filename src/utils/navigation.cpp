/*
 * Turns controller calls into events on the bus: loading overlay on or off, and snack bars.
 * runAsync emits through its own copy of the bus pointer, because the controller may be destroyed
 * during the await. Once the bus is gone, nothing is sent.
 */
#include "utils/navigation.h"

namespace quillion::utils {

void NavigationController::showLoading(std::shared_ptr<LoadingProgressState> state)
{
    if (m_bus)
        m_bus->emitNew<ShowLoadingEvent>(std::move(state));
}

void NavigationController::hideLoading()
{
    if (m_bus)
        m_bus->emitNew<HideLoadingEvent>();
}

void NavigationController::showSnackbar(const QString &message)
{
    showCustomSnackbar(AppSnackbar::textBar(message, AppSnackbarType::success));
}

void NavigationController::showErrorSnackbar(const QString &message)
{
    showCustomSnackbar(AppSnackbar::textBar(message, AppSnackbarType::error));
}

void NavigationController::showCustomSnackbar(AppSnackbar snackbar)
{
    if (m_bus)
        m_bus->emitNew<SnackBarEvent>(std::move(snackbar));
}

QCoro::Task<void> NavigationController::runAsync(LoadingAction action, QString label, bool withLoading,
                                                 std::function<void()> finallyRun)
{
    // The bus outlives controllers; the controller itself may be gone after the await.
    const QPointer<EventBus> bus = m_bus;
    // Copied into the coroutine frame, like the name below, since reading a member or calling the
    // virtual controllerName() after the await could touch a destroyed controller.
    const std::shared_ptr<bool> alive = m_alive;
    const QString name = controllerName();
    auto state = std::make_shared<LoadingProgressState>();
    if (withLoading && bus)
        bus->emitNew<ShowLoadingEvent>(state);

    std::exception_ptr failure;
    try {
        co_await action(*state);
    } catch (...) {
        // Kept for later, so that the overlay goes away and finallyRun gets its turn before the
        // caller sees the failure.
        failure = std::current_exception();
    }

    if (failure) {
        bool isApp = false;
        try {
            std::rethrow_exception(failure);
        } catch (const AppException &e) {
            isApp = true;
            if (bus)
                bus->emitNew<SnackBarEvent>(AppSnackbar::textBar(e.message(), AppSnackbarType::error));
        } catch (...) {
        }
        if (!isApp)
            logError(QStringLiteral("Error while executing ") + name + QLatin1Char('.') + label, failure);
    }
    if (withLoading && bus)
        bus->emitNew<HideLoadingEvent>();
    // The destructor clears the flag, so the callback is skipped once the controller is gone.
    if (finallyRun && *alive)
        finallyRun();
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace quillion::utils
