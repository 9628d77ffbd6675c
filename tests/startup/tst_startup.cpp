#include "test_runner.h"
#include "app/ui/app.h"
#include "app/ui/root_window.h"
#include "test_support.h"
#include "utils/theme.h"
#include "features/home/home_controller.h"
#include "features/search/search_service.h"
#include "shared/services/local_db_sqflite_impl.h"
#include "utils/run_async.h"

#include <QSemaphore>
#include <sqlite3.h>

#include <QAbstractButton>
#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QFile>
#include <QHttpServer>
#include <QHttpServerResponder>
#include <QLabel>
#include <QLineEdit>
#include <QtTest>

using namespace quillion;

namespace {
// A publisher on loopback with no pending updates: the home screen asks it for
// the updates count, and a start must not depend on reaching the real one.
struct QuietPublisher {
    QHttpServer http;
    quint16 port = 0;
    QuietPublisher()
    {
        http.setMissingHandler([](const QHttpServerRequest &, QHttpServerResponder &&responder) {
            responder.write(QByteArrayLiteral(R"({"msg": true, "count": 0})"), "application/json");
        });
        port = http.listen(QHostAddress(QHostAddress::LocalHost), 0);
    }
    Registry::Options options(const TestApp &app) const
    {
        Registry::Options o = app.options();
        o.apiBaseUrl = QStringLiteral("http://127.0.0.1:%1/api/").arg(port);
        return o;
    }
};
}

class StartupTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        App::prepareToolkit();
        QDir().mkpath("/tmp/shots");
    }
    void first_start_shows_splash_then_app();
    void broken_database_shows_error_screen_only();
    void missing_print_template_is_a_startup_failure();
    void tap_on_empty_area_clears_focus();
    void quitting_while_a_topic_loads_and_a_search_runs();
};

// As App::run ends: the window goes first, then deferred deletions, then the
// registry, while a topic page is still loading and a search still runs on
// the database worker. Events processed afterwards must find nothing freed
// that they touch.
void StartupTest::quitting_while_a_topic_loads_and_a_search_runs()
{
    TestApp app;
    QuietPublisher publisher;
    std::unique_ptr<Registry> registry;
    QList<int> searched;
    {
        RootWindow window;
        window.resize(900, 600);
        window.show();
        App::start(&window, publisher.options(app), registry);
        QTRY_VERIFY_WITH_TIMEOUT(registry != nullptr, 10000);
        LocalDbSqfliteImpl &db = static_cast<LocalDbSqfliteImpl &>(registry->localDb());
        // Keep the worker busy so the work below is surely still in flight.
        auto gate = std::make_shared<QSemaphore>();
        runDetached(db.runOnWorker([gate](sqlite3 *) { gate->tryAcquire(1, 300); }, QStringLiteral("busy")));
        registry->homeController()->openTopicOnNewTab(12);
        SearchService *search = &registry->searchService();
        runDetached([search, &searched]() -> QCoro::Task<void> {
            QCoro::Task<QList<RawTopic>> running = search->search(QStringLiteral("a"));
            const QList<RawTopic> rows = co_await std::move(running);
            searched << int(rows.size());
        });
        QTest::qWait(20);
        QVERIFY(searched.isEmpty());
    }
    App::shutdown(registry);
    QVERIFY(!registry);
    // Whatever was still waiting may now resume: it must find its owners gone and stop.
    QTest::qWait(400);
}

void StartupTest::first_start_shows_splash_then_app()
{
    TestApp app;
    QuietPublisher publisher;
    LogCapture log;
    RootWindow window;
    window.resize(900, 600);
    window.show();
    std::unique_ptr<Registry> registry;
    QElapsedTimer clock;
    clock.start();
    App::start(&window, publisher.options(app), registry);
    QTRY_VERIFY(qobject_cast<SplashView *>(window.currentRoot()));
    auto *logo = window.currentRoot()->findChild<QLabel *>("splashLogo");
    QVERIFY(logo);
    QVERIFY(!logo->pixmap().isNull());
    window.grab().save("/tmp/shots/splash.png");
    QTRY_VERIFY_WITH_TIMEOUT(registry != nullptr, 5000);
    QVERIFY(clock.elapsed() >= 1000);
    QVERIFY(!qobject_cast<SplashView *>(window.currentRoot()));
    QVERIFY(QFile::exists(app.databasePath()));
    QTest::qWait(800);
    window.grab().save("/tmp/shots/startup_home.png");
    QVERIFY2(log.lines.isEmpty(), qPrintable(log.lines.join('\n')));
}

void StartupTest::broken_database_shows_error_screen_only()
{
    TestApp app;
    QDir().mkpath(QFileInfo(app.databasePath()).absolutePath());
    QFile f(app.databasePath());
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(2048, '\x01'));
    f.close();

    LogCapture log;
    RootWindow window;
    window.resize(900, 600);
    window.show();
    std::unique_ptr<Registry> registry;
    App::start(&window, app.options(), registry);
    QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<AppInitErrorView *>(window.currentRoot()), 5000);
    QVERIFY(!registry);
    auto *message = window.currentRoot()->findChild<QLabel *>("initErrorMessage");
    QVERIFY(message);
    // Plain words and the file's place, not the SQLite error text.
    QVERIFY2(message->text().contains("The content file is damaged"), qPrintable(message->text()));
    QVERIFY(message->text().contains(QDir::toNativeSeparators(app.databasePath())));
    QVERIFY(!message->text().contains("SqliteException"));
    QVERIFY(window.currentRoot()->findChildren<QAbstractButton *>().isEmpty());
    QVERIFY(window.currentRoot()->findChildren<QLineEdit *>().isEmpty());
    QVERIFY(log.contains("Error on zone"));
    window.grab().save("/tmp/shots/init_error.png");
}

void StartupTest::missing_print_template_is_a_startup_failure()
{
    TestApp app;
    QFile::remove(app.assetsRoot() + "/assets/template.html");
    LogCapture log;
    RootWindow window;
    std::unique_ptr<Registry> registry;
    App::start(&window, app.options(), registry);
    QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<AppInitErrorView *>(window.currentRoot()), 5000);
    auto *message = window.currentRoot()->findChild<QLabel *>("initErrorMessage");
    QVERIFY(message->text().contains("assets/template.html"));
}

void StartupTest::tap_on_empty_area_clears_focus()
{
    RootWindow window;
    auto *page = new QWidget;
    auto *edit = new QLineEdit(page);
    edit->setGeometry(10, 10, 200, 30);
    auto *empty = new QWidget(page);
    empty->setGeometry(10, 100, 200, 200);
    window.setHomeFactory([page](Registry &, QWidget *) { return page; });
    Registry registry;
    window.mountApp(registry);
    window.resize(400, 400);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    edit->setFocus();
    QTRY_VERIFY(edit->hasFocus());
    QTest::mouseClick(empty, Qt::LeftButton, {}, QPoint(50, 50));
    QTRY_VERIFY(!edit->hasFocus());
    RootWindow::setHomeFactory({});
}

QUILLION_TEST_MAIN(widgets, StartupTest)
#include "tst_startup.moc"
