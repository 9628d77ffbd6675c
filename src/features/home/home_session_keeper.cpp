/*
 * Loads the stored tabs once, drops topics that fail the check, hands the rest to the home
 * controller and from then on writes changes back. The work of restoring runs in a detached
 * coroutine that can outlive the keeper, so a shared flag tells it when to stop. Saving stays off
 * until restoring has finished.
 */
#include "features/home/home_session_keeper.h"
#include "features/home/home_controller.h"
#include "features/home/home_plugins.h"
#include "shared/services/local_storage.h"
#include "utils/logger.h"
#include "utils/run_async.h"

#include <QCoreApplication>
#include <QJsonObject>
#include <QPointer>

namespace quillion::features {

namespace {
// A free function with by-value parameters, so the coroutine keeps its own copies and holds the
// controller alive across each suspension.
QCoro::Task<void> restoreInto(QPointer<HomeSessionKeeper> keeper, std::shared_ptr<HomeController> home,
                              LocalStorage *storage, HomePlugins::TopicCheck check, std::shared_ptr<bool> alive)
{
    HomeSession session;
    try {
        QCoro::Task<QVariant> reading = storage->get(LocalStorageKeys::openedTabs, std::nullopt,
                                                     [](const QJsonObject &json) { return QVariant::fromValue(json); });
        const QVariant stored = co_await std::move(reading);
        if (stored.typeId() == QMetaType::QJsonObject)
            session = HomeSession::fromJson(stored.toJsonObject());
    } catch (const std::exception &e) {
        // A damaged entry costs the last run's tabs, nothing more.
        logWarning(QStringLiteral("Stored tabs not read: ") + QString::fromUtf8(e.what()));
    }
    QSet<int> vanished;
    // Without a check no topic counts as vanished and the session is restored whole.
    if (check) {
        for (int id : session.topics()) {
            bool exists = true;
            try {
                QCoro::Task<bool> checking = check(id);
                exists = co_await std::move(checking);
            } catch (const std::exception &) {
                // A check that throws counts as a missing topic, so its entries are left out.
                exists = false;
            }
            // The keeper may have been destroyed during the wait; its destructor clears the flag.
            if (!*alive)
                co_return;
            if (!exists)
                vanished.insert(id);
        }
    }
    if (!*alive || !keeper)
        co_return;
    // This comes before restoredNow(), while m_restored is still false, so change signals raised
    // by filling in the tabs do not start the save timer.
    home->restoreSession(session.without(vanished));
    keeper->restoredNow();
}
} // namespace

HomeSessionKeeper::HomeSessionKeeper(std::shared_ptr<HomeController> home, LocalStorage &storage,
                                     const HomePlugins &plugins, QObject *parent)
    : QObject(parent), m_home(std::move(home)), m_storage(storage), m_plugins(plugins)
{
    m_saveTimer.setSingleShot(true);
    m_saveTimer.setInterval(saveDelayMs);
    connect(&m_saveTimer, &QTimer::timeout, this, &HomeSessionKeeper::saveNow);
    // Each change restarts the timer, so a burst is written once: changes at 0 and 200 ms lead to
    // one save at 500 ms.
    const auto later = [this] {
        if (m_restored)
            m_saveTimer.start();
    };
    connect(m_home.get(), &HomeController::stateChanged, this, later);
    connect(m_home.get(), &HomeController::currentTabChanged, this, later);
    if (QCoreApplication::instance())
        connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, &HomeSessionKeeper::saveNow);
}

HomeSessionKeeper::~HomeSessionKeeper()
{
    // No last save here: the store may already be gone with the registry.
    // Every change was saved a moment after it, and quitting saves the places.
    *m_alive = false;
}

void HomeSessionKeeper::restore()
{
    // Later calls do nothing, whether the first is still running or done.
    if (m_restoring || m_restored)
        return;
    m_restoring = true;
    runDetached(restoreInto(QPointer<HomeSessionKeeper>(this), m_home, &m_storage, m_plugins.topicCheck(), m_alive));
}

void HomeSessionKeeper::restoredNow()
{
    m_restoring = false;
    m_restored = true;
    Q_EMIT restored();
    // Written at once, so that topics dropped while restoring also leave the store.
    saveNow();
}

void HomeSessionKeeper::saveNow()
{
    // Saving earlier would overwrite the last run's tabs before they were read.
    if (!m_restored)
        return;
    m_saveTimer.stop();
    try {
        runDetached(m_storage.set(LocalStorageKeys::openedTabs, QVariant::fromValue(m_home->session().toJson())));
    } catch (const std::exception &e) {
        logWarning(QStringLiteral("Open tabs not stored: ") + QString::fromUtf8(e.what()));
    }
}

} // namespace quillion::features
