#include "features/updates/updates_controller.h"

#include <QCoreApplication>

namespace quillion::features {

namespace {

QCoro::Task<void> download(UpdatesService *service, LoadingProgressState *state, std::shared_ptr<bool> alive,
                           std::function<void(QString)> done)
{
    state->setMessage(QCoreApplication::translate("UpdatesController", "Downloading updates..."));
    QCoro::Task<UpdateBatch> downloading = service->downloadUpdates();
    UpdateBatch batch = co_await std::move(downloading);
    state->setMessage(QCoreApplication::translate("UpdatesController", "Applying updates..."));
    const UpdateProgress onProgress = [state](int index, int count) {
        const double value = count > 0 ? double(index) / double(count) : 0.0;
        state->setProgress(value);
        logInfo(QStringLiteral("Progress: ") + QString::number(value));
    };
    QCoro::Task<UpdateOutcome> applying = service->applyUpdates(std::move(batch), onProgress);
    const UpdateOutcome outcome = co_await std::move(applying);
    if (*alive)
        done(updatesDownloadedMessage(outcome.unplacedAnnotations));
}

} // namespace

QString updatesDownloadedMessage(int unplacedAnnotations)
{
    QString text = QCoreApplication::translate("UpdatesController", "Updates have been downloaded successfully");
    if (unplacedAnnotations == 1)
        text += QLatin1Char('\n')
                + QCoreApplication::translate("UpdatesController",
                                              "1 annotation could not be placed in the new text; it is kept.");
    else if (unplacedAnnotations > 1)
        text += QLatin1Char('\n')
                + QCoreApplication::translate("UpdatesController",
                                              "%1 annotations could not be placed in the new text; they are kept.")
                      .arg(unplacedAnnotations);
    return text;
}

QCoro::Task<void> UpdatesController::downloadUpdates()
{
    UpdatesService *service = &m_service;
    const std::shared_ptr<bool> alive = aliveFlag();
    const std::function<void(QString)> done = [this](QString message) { showSnackbar(message); };
    LoadingAction action = [service, alive, done](LoadingProgressState &state) {
        return download(service, &state, alive, done);
    };
    QCoro::Task<void> running = runAsync(action, QStringLiteral("downloadUpdates"));
    co_await std::move(running);
}

std::shared_ptr<AsyncProvider<std::optional<int>>> makeUpdatesCountProvider(UpdatesService &service, EventBus &bus)
{
    UpdatesService *s = &service;
    auto provider = makeQObjectShared<AsyncProvider<std::optional<int>>>(
        QStringLiteral("updatesCountProvider"), [s]() { return s->getUpdatesCount(); });
    provider->listenAndRefresh(bus, eventTypes<UpdateEvent>());
    return provider;
}

} // namespace quillion::features
