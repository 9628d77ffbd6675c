/*
 * Runs an application on a scratch copy of the seed database, for tests that query the file, show
 * the home window and simulate a restart. The constructor copies the database once and open()
 * builds the registry on it; restart() goes through open() again without copying, so rows a test
 * has written are still there. The window is closed while its registry still exists.
 */
#include "collections_fixture.h"
#include "test_support.h"
#include "home_window.h"
#include "utils/navigation_events.h"
#include "shared/services/local_storage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

using namespace quillion;

CollectionsApp::CollectionsApp()
{
    // QFile::copy creates no folders, so the target folder has to exist first.
    QDir().mkpath(QFileInfo(app.databasePath()).absolutePath());
    QFile::copy(app.seedPath(), app.databasePath());
    open();
}

CollectionsApp::~CollectionsApp()
{
    closeHome();
}

void CollectionsApp::open()
{
    m_snackbarSubscription.cancel();
    registry = std::make_unique<Registry>(app.options());
    waitTask(registry->localStorage().init());
    waitTask(registry->localStorage().set(LocalStorageKeys::sawTutorial, QVariant(true)));
    waitTask(registry->localDb().init());
    m_snackbarSubscription = registry->eventBus().on<SnackBarEvent>(
        [this](const SnackBarEvent &e) {
            snackbars << (e.snackbar.type == AppSnackbarType::error ? QStringLiteral("error: ") : QString()) + e.snackbar.text;
        });
}

void CollectionsApp::restart()
{
    closeHome();
    registry.reset();
    runDeferredDeletions(); // deferred deletions of the old registry's values
    open();
}

DbRows CollectionsApp::sql(const QString &statement, const QVariantList &arguments)
{
    return waitTask(registry->localDb().rawQuery(statement, arguments));
}

int CollectionsApp::count(const QString &statement, const QVariantList &arguments)
{
    // -1 stands for a result with no row or no column, which keeps it apart from a real count of
    // 0.
    const DbRows rows = sql(statement, arguments);
    return rows.isEmpty() || rows.first().isEmpty() ? -1 : rows.first().first().toInt();
}

HomeView &CollectionsApp::showHome(int width, int height)
{
    home = showHomeWindow(*registry, width, height, true);
    return *home;
}

void CollectionsApp::closeHome() { closeHomeWindow(home); }
