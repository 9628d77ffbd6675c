/*
 * Runs an application with copied assets, a fixed device identity and options a test can adjust,
 * and records the snack bars and loading overlays its event bus announces. The constructor fills
 * the asset folder once; open() then builds the registry, readies its storage and database, and
 * subscribes. restart() repeats only open(), so the files stay and the recorded texts and counts
 * go on growing.
 */
#include "online_fixture.h"
#include "test_support.h"
#include "home_window.h"
#include "features/device/device_service.h"
#include "shared/services/local_storage.h"
#include "utils/navigation_events.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

using namespace quillion;

namespace {
// Copies a folder by calling itself for each subfolder. Hidden entries are left out, since the
// filter does not ask for them, and a file already at the target is kept, since QFile::copy does
// not overwrite.
void copyTree(const QString &from, const QString &to)
{
    QDir().mkpath(to);
    const QDir source(from);
    for (const QFileInfo &entry : source.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (entry.isDir())
            copyTree(entry.absoluteFilePath(), to + QLatin1Char('/') + entry.fileName());
        else
            QFile::copy(entry.absoluteFilePath(), to + QLatin1Char('/') + entry.fileName());
    }
}
}

OnlineApp::OnlineApp(Configure configure) : configure(std::move(configure))
{
    const QString shipped = QStringLiteral(QUILLION_SOURCE_DIR "/assets/");
    const QString assets = app.assetsRoot() + QStringLiteral("/assets/");
    QFile::copy(shipped + QStringLiteral("language.csv"), assets + QStringLiteral("language.csv"));
    copyTree(shipped + QStringLiteral("LICENSES"), assets + QStringLiteral("LICENSES"));
    copyTree(shipped + QStringLiteral("fonts/LICENSES"), assets + QStringLiteral("fonts/LICENSES"));
    copyTree(shipped + QStringLiteral("user_manual"), assets + QStringLiteral("user_manual"));
    open();
}

OnlineApp::~OnlineApp() { closeHome(); }

void OnlineApp::open()
{
    m_navigation.cancel();
    Registry::Options options = app.options();
    options.deviceService = std::make_shared<device::DeviceServiceLinuxImpl>(
        device::DeviceServiceLinuxImpl::Options{"test-machine-id", "test-application-key", QStringLiteral("testhost")});
    // Runs after the defaults are set, so a test can replace any of them, the device service
    // included. It is called again on each restart and must be fit to run more than once.
    if (configure)
        configure(options);
    registry = std::make_unique<Registry>(options);
    waitTask(registry->localStorage().init());
    waitTask(registry->localStorage().set(LocalStorageKeys::sawTutorial, QVariant(true)));
    waitTask(registry->localDb().init());
    // One subscription to the base event keeps snack bars and overlays in a single handler; the
    // casts tell them apart, and other navigation events are ignored.
    m_navigation = registry->eventBus().on<NavigationEvent>([this](const NavigationEvent &e) {
        if (auto *bar = dynamic_cast<const SnackBarEvent *>(&e))
            snackbars << (bar->snackbar.type == AppSnackbarType::error ? QStringLiteral("error: ") : QString())
                             + bar->snackbar.text;
        else if (dynamic_cast<const ShowLoadingEvent *>(&e))
            ++overlaysShown;
        else if (dynamic_cast<const HideLoadingEvent *>(&e))
            ++overlaysHidden;
    });
}

void OnlineApp::restart()
{
    // The view was built on this registry, so it has to be gone before the registry is.
    closeHome();
    registry.reset();
    runDeferredDeletions(); // deferred deletions of the old registry's values
    open();
}

HomeView &OnlineApp::showHome(int width, int height)
{
    home = showHomeWindow(*registry, width, height, false);
    return *home;
}

void OnlineApp::closeHome() { closeHomeWindow(home); }
