/*
 * Runs the service's feedback call as a loading action and confirms it in a snack bar once it has
 * finished.
 */
#include "features/settings/settings_controller.h"

#include <QCoreApplication>

namespace quillion::features {

QString SettingsController::sentMessage()
{
    return QCoreApplication::translate("SettingsController", "Message sent successfully. We will get back to you very soon");
}

QCoro::Task<void> SettingsController::sendFeedback(QString message)
{
    SettingsService *service = &m_service;
    // Taken before the wait because the controller may be destroyed meanwhile; a failure leaves at
    // the co_await, past the confirmation.
    const std::shared_ptr<bool> alive = aliveFlag();
    LoadingAction action = [service, message](LoadingProgressState &) { return service->sendFeedback(message); };
    QCoro::Task<void> running = runAsync(action, QStringLiteral("sendFeedback"));
    co_await std::move(running);
    if (*alive)
        showSnackbar(sentMessage());
}

} // namespace quillion::features
