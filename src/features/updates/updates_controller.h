#pragma once

#include "features/updates/updates_service.h"
#include "utils/navigation.h"
#include "utils/provider.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <exception>
#include <memory>
#include <optional>

namespace quillion::features {

// The last answer to "how many updates wait": when it came and what it said.
struct UpdatesCheck {
    QDateTime at;
    std::optional<int> count; // none: not confirmed by the publisher, or failed
    QString failure;          // the failure's message; empty when it answered
    bool unreachable = false; // the publisher could not be reached at all
};

// What the last press of "Download Updates" did.
struct DownloadReport {
    QDateTime at;
    int applied = 0;             // batches applied, in order
    bool nothingWaiting = false; // the publisher had nothing after the stored key
    TopicChanges changes;
    int failedUpdate = 0;  // 1-based number of the batch that failed; 0: none did
    QString failure;       // its message
    bool unreachable = false;
};

class UpdatesController : public QObject, public NavigationController {
    Q_OBJECT
public:
    UpdatesController(QPointer<EventBus> bus, UpdatesService &service)
        : NavigationController(std::move(bus)), m_service(service) {}

    // Applies the pending batches in turn under one progress overlay until
    // the count says none are left or one fails; each batch is all or
    // nothing. The outcome is told in a snack bar and kept as lastReport.
    QCoro::Task<void> downloadUpdates();

    const std::optional<UpdatesCheck> &lastCheck() const { return m_lastCheck; }
    const std::optional<DownloadReport> &lastReport() const { return m_lastReport; }
    bool isDownloading() const { return m_downloading; }
    // Asks for the count and keeps the answer (the badge's provider runs
    // through this).
    QCoro::Task<std::optional<int>> checkCount();

    // Whether a failure means the publisher could not be reached (no
    // connection, a time-out), as opposed to an answer it gave.
    static bool isUnreachable(std::exception_ptr failure);

Q_SIGNALS:
    void statusChanged();

protected:
    QString controllerName() const override { return QStringLiteral("UpdatesController"); }

private:
    QCoro::Task<void> downloadAll(LoadingProgressState &state);
    void recordCheck(UpdatesCheck check);
    void recordReport(DownloadReport report);

    UpdatesService &m_service;
    std::optional<UpdatesCheck> m_lastCheck;
    std::optional<DownloadReport> m_lastReport;
    bool m_downloading = false;
};

// The success text, with how many marks could not be placed in new texts.
QString updatesDownloadedMessage(int unplacedAnnotations);

// updatesCountProvider: the number of pending updates, fetched again on every
// UpdateEvent; each answer is kept as the controller's lastCheck.
std::shared_ptr<AsyncProvider<std::optional<int>>> makeUpdatesCountProvider(UpdatesController &controller, EventBus &bus);

} // namespace quillion::features

namespace quillion {
using namespace features;
}
