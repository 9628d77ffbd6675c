/*
 * Asks how many content updates are waiting, then downloads and applies them one batch at a time,
 * keeping the last check and the last report for whoever listens to statusChanged. downloadUpdates
 * lets one run through at a time and passes downloadAll to runAsync as the action. downloadAll
 * calls checkCount before the first batch and again after a batch is applied, so the total follows
 * what the server still has. The controller can be destroyed while a coroutine is suspended, so
 * after an await its members are touched only once the alive flag or a QPointer has been tested.
 */
#include "features/updates/updates_controller.h"
#include "utils/http_client.h"
#include "shared/models/content_events.h"

#include <QCoreApplication>
#include <QSet>
#include <algorithm>

namespace quillion::features {

namespace {

QString tr(const char *text) { return QCoreApplication::translate("UpdatesController", text); }

// Rethrowing is the way to look inside an exception_ptr, and it must not be null; callers test
// that first. Only an AppException's message is shown to the reader.
QString failureText(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const AppException &e) {
        return e.message();
    } catch (...) {
        return tr("Unknown error occured");
    }
}

// "Downloading updates... (2 of 3)" while several wait; the plain text for one.
QString ofTotal(const QString &message, int number, int total)
{
    return total > 1 ? message + QStringLiteral(" (%1 of %2)").arg(number).arg(total) : message;
}

// Needs at least one applied update. With applied 1, failedUpdate 2 and expected 3 it starts
// "Update 2 of 3 failed"; with expected 2 the total is left out and it says "Update 2 failed".
QString partlyAppliedMessage(const DownloadReport &report, int expected)
{
    const QString which = expected > report.failedUpdate
                              ? tr("Update %1 of %2").arg(report.failedUpdate).arg(expected)
                              : tr("Update %1").arg(report.failedUpdate);
    const QString kept = report.applied == 1 ? tr("The update before it was applied and is kept.")
                                             : tr("The %1 updates before it were applied and are kept.").arg(report.applied);
    // Both values go into one arg call, so a "%1" inside the failure text is not taken for a
    // placeholder.
    return tr("%1 failed: %2").arg(which, report.failure) + QLatin1Char('\n') + kept;
}

} // namespace

QString updatesDownloadedMessage(int unplacedAnnotations)
{
    QString text = tr("Updates have been downloaded successfully");
    if (unplacedAnnotations == 1)
        text += QLatin1Char('\n') + tr("1 annotation could not be placed in the new text; it is kept.");
    else if (unplacedAnnotations > 1)
        text += QLatin1Char('\n')
                + tr("%1 annotations could not be placed in the new text; they are kept.").arg(unplacedAnnotations);
    return text;
}

// True only for an HTTP failure of the kinds listed, unknown included. A database error while
// applying, for example, gives false.
bool UpdatesController::isUnreachable(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const AppDioException &e) {
        switch (e.failure().kind()) {
        case HttpFailureKind::connectionTimeout:
        case HttpFailureKind::sendTimeout:
        case HttpFailureKind::receiveTimeout:
        case HttpFailureKind::connectionError:
        case HttpFailureKind::unknown:
            return true;
        default:
            return false;
        }
    } catch (...) {
        return false;
    }
}

void UpdatesController::recordCheck(UpdatesCheck check)
{
    // Stored before the signal, so that a slot reading the last check sees the new one.
    m_lastCheck = std::move(check);
    Q_EMIT statusChanged();
}

void UpdatesController::recordReport(DownloadReport report)
{
    m_lastReport = std::move(report);
    Q_EMIT statusChanged();
}

// The outcome is recorded whether the request succeeds or fails, and only then is a failure
// rethrown, so callers still see it.
QCoro::Task<std::optional<int>> UpdatesController::checkCount()
{
    const QPointer<UpdatesController> self(this);
    std::optional<int> count;
    std::exception_ptr failure;
    try {
        QCoro::Task<std::optional<int>> asking = m_service.getUpdatesCount();
        count = co_await std::move(asking);
    } catch (...) {
        failure = std::current_exception();
    }
    if (self) {
        UpdatesCheck check;
        check.at = QDateTime::currentDateTime();
        check.count = count;
        if (failure) {
            check.failure = failureText(failure);
            check.unreachable = isUnreachable(failure);
        }
        self->recordCheck(std::move(check));
    }
    if (failure)
        std::rethrow_exception(failure);
    co_return count;
}

QCoro::Task<void> UpdatesController::downloadAll(LoadingProgressState &state)
{
    // These copies live in the coroutine's own frame, so the flag can still be read after the
    // controller is gone.
    const std::shared_ptr<bool> alive = aliveFlag();
    UpdatesService &service = m_service;
    LoadingProgressState *overlay = &state;
    DownloadReport report;
    int unplaced = 0;
    int expected = 1;
    std::exception_ptr failure;
    try {
        state.setMessage(tr("Downloading updates..."));
        QCoro::Task<std::optional<int>> counting = checkCount();
        std::optional<int> total = co_await std::move(counting);
        if (!*alive)
            co_return;
        // Only a definite zero skips the download. An unknown count goes on and lets the first
        // batch tell.
        if (total && *total == 0)
            report.nothingWaiting = true;
        QSet<QString> seen;
        for (int b = 0; !report.nothingWaiting; ++b) {
            // Never below the number of the current batch: an unknown total gives 1 for the first,
            // and the message then shows no count.
            expected = std::max(total.value_or(1), b + 1);
            overlay->setMessage(ofTotal(tr("Downloading updates..."), b + 1, expected));
            QCoro::Task<UpdateBatch> downloading = service.downloadUpdates();
            UpdateBatch batch = co_await std::move(downloading);
            if (!*alive)
                co_return;
            // An empty batch after others were applied is a normal end; only as the first one does
            // it mean nothing was waiting.
            if (batch.isNothing()) {
                report.nothingWaiting = report.applied == 0;
                break;
            }
            overlay->setMessage(ofTotal(tr("Applying updates..."), b + 1, expected));
            // One overlay across the batches: each fills its share of the bar.
            const UpdateProgress onProgress = [overlay, b, expected](int index, int count) {
                // The second of four batches at index 5 of 10 gives (1 + 0.5) / 4 = 0.375. A count
                // of 0 leaves the bar at the batch's start instead of dividing by zero.
                const double within = count > 0 ? double(index) / double(count) : 0.0;
                const double value = (double(b) + within) / double(expected);
                overlay->setProgress(value);
                logInfo(QStringLiteral("Progress: ") + QString::number(value));
            };
            // Both keys are taken before the batch is moved away. If one batch leads from A to B
            // and the next from B to A, the second is still applied, and the loop then stops
            // because A has been seen.
            seen.insert(batch.fromKey);
            const QString reached = batch.key;
            QCoro::Task<UpdateOutcome> applying = service.applyUpdates(std::move(batch), onProgress);
            const UpdateOutcome outcome = co_await std::move(applying);
            if (!*alive)
                co_return;
            ++report.applied;
            report.changes.append(outcome.changes);
            unplaced += outcome.unplacedAnnotations;
            // A publisher whose keys lead back to one already passed would
            // keep this going for ever.
            if (seen.contains(reached))
                break;
            // If this check throws, the batches so far stay applied and the failure is reported
            // under the next number.
            QCoro::Task<std::optional<int>> recounting = checkCount();
            const std::optional<int> remaining = co_await std::move(recounting);
            if (!*alive)
                co_return;
            // An unknown count ends the run as a success, unlike before the first batch.
            if (!remaining || *remaining <= 0)
                break;
            // With 1 applied and 2 remaining the total is 3, even if the first check said
            // otherwise.
            total = report.applied + *remaining;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!*alive)
        co_return;
    report.at = QDateTime::currentDateTime();
    if (failure) {
        report.failedUpdate = report.applied + 1;
        report.failure = failureText(failure);
        report.unreachable = isUnreachable(failure);
        // Recorded before either throw below, so the status shows the failure in both cases.
        recordReport(report);
        // Nothing applied: the failure is reported as it always was.
        if (report.applied == 0)
            std::rethrow_exception(failure);
        // The exception thrown below replaces this one, so an unexpected type is logged here
        // before its details are lost; an AppException's text is already in the message.
        try {
            std::rethrow_exception(failure);
        } catch (const AppException &) {
        } catch (...) {
            logError(QStringLiteral("Error while executing UpdatesController.downloadUpdates"), failure);
        }
        throw AppException(partlyAppliedMessage(report, std::max(expected, report.failedUpdate)));
    }
    recordReport(report);
    if (report.nothingWaiting)
        showSnackbar(tr("No updates were waiting: the content is already up to date."));
    else
        showSnackbar(updatesDownloadedMessage(unplaced));
}

QCoro::Task<void> UpdatesController::downloadUpdates()
{
    // The overlay blocks the button; a second start from elsewhere waits for nothing.
    if (m_downloading)
        co_return;
    // Set before the first suspension, so a second call made while this one waits returns at once.
    m_downloading = true;
    Q_EMIT statusChanged();
    const QPointer<UpdatesController> self(this);
    LoadingAction action = [this](LoadingProgressState &state) { return downloadAll(state); };
    // Clears the flag through the QPointer, as the controller may be gone by the time this is
    // called.
    QCoro::Task<void> running = runAsync(action, QStringLiteral("downloadUpdates"), true, [self] {
        if (self) {
            self->m_downloading = false;
            Q_EMIT self->statusChanged();
        }
    });
    co_await std::move(running);
}

// The fetch keeps a plain pointer, so the controller must outlive the provider's use of it. A
// fetch goes through checkCount and therefore also updates the last check; an UpdateEvent on the
// bus triggers a new one.
std::shared_ptr<AsyncProvider<std::optional<int>>> makeUpdatesCountProvider(UpdatesController &controller, EventBus &bus)
{
    UpdatesController *c = &controller;
    auto provider = makeQObjectShared<AsyncProvider<std::optional<int>>>(
        QStringLiteral("updatesCountProvider"), [c]() { return c->checkCount(); });
    provider->listenAndRefresh(bus, eventTypes<UpdateEvent>());
    return provider;
}

} // namespace quillion::features
