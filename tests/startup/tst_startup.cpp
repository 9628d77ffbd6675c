#include "test_runner.h"
#include "app/ui/app.h"
#include "app/ui/root_window.h"
#include "app/single_instance.h"
#include "shared/widgets/app_snackbar_view.h"
#include "test_support.h"
#include "utils/theme.h"
#include "features/home/home_controller.h"
#include "features/search/search_service.h"
#include "shared/services/local_db_sqflite_impl.h"
#include "utils/run_async.h"

#include <QScopeGuard>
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
#include <QProcess>
#include <QSignalSpy>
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
    void initTestCase() { App::prepareToolkit(); }
    void first_start_shows_splash_then_app();
    void broken_database_shows_error_screen_only();
    void missing_print_template_is_a_startup_failure();
    void tap_on_empty_area_clears_focus();
    void quitting_while_a_topic_loads_and_a_search_runs();
    void bad_content_file_is_restored_on_request_data();
    void bad_content_file_is_restored_on_request();
    void moving_aside_takes_the_journal_along();
    void second_instance_hands_over_to_the_first();
    void content_file_in_use_is_not_called_damaged();
    void restore_carries_over_the_readers_rows();
    void unusable_data_folder_is_said_and_exits_1();
    void read_only_content_opens_for_reading();
    void two_starts_together_leave_one_reader();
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
        QCoreApplication::processEvents();
        QVERIFY(searched.isEmpty());
    }
    App::shutdown(registry);
    QVERIFY(!registry);
    // Whatever was still waiting may now resume: it must find its owners gone
    // and stop. The worker ended with the registry, so what it posted is
    // queued; timers armed meanwhile (the page's, the memory release) come due
    // within this.
    runTimersDueWithin(400);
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
    saveScreenshot(&window, QStringLiteral("splash"));
    QTRY_VERIFY_WITH_TIMEOUT(registry != nullptr, 5000);
    QVERIFY(clock.elapsed() >= 1000);
    QVERIFY(!qobject_cast<SplashView *>(window.currentRoot()));
    // The copy of the content ends in the background.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(app.databasePath()), 10000);
    settleForScreenshot(800);
    saveScreenshot(&window, QStringLiteral("startup_home"));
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
    // The one way out is to restore the shipped content.
    const auto buttons = window.currentRoot()->findChildren<QAbstractButton *>();
    QCOMPARE(buttons.size(), 1);
    QCOMPARE(buttons.first()->text(), QStringLiteral("Restore the original content"));
    QVERIFY(window.currentRoot()->findChildren<QLineEdit *>().isEmpty());
    QVERIFY(log.contains("Error on zone"));
    saveScreenshot(&window, QStringLiteral("init_error"));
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
    // Not a content fault: replacing the content file would not help.
    QVERIFY(window.currentRoot()->findChildren<QAbstractButton *>().isEmpty());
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

void StartupTest::bad_content_file_is_restored_on_request_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("expected");
    QTest::newRow("garbage") << "garbage" << "not a database the reader can open";
    QTest::newRow("empty file") << "empty" << "none of the encyclopedia's tables";
    QTest::newRow("foreign database") << "foreign" << "none of the encyclopedia's tables";
    // SQLite itself refuses a file shorter than the pages its header counts.
    QTest::newRow("truncated copy") << "truncated" << "not a database the reader can open";
}

// Each bad file: the screen says what is wrong, the button keeps the bad file
// under a new name, copies the shipped content and starts the reader.
void StartupTest::bad_content_file_is_restored_on_request()
{
    QFETCH(QString, kind);
    QFETCH(QString, expected);
    TestApp app;
    QuietPublisher publisher;
    QDir().mkpath(QFileInfo(app.databasePath()).absolutePath());
    if (kind == "garbage") {
        QFile f(app.databasePath());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(4096, '\x5a'));
    } else if (kind == "empty") {
        QFile f(app.databasePath());
        QVERIFY(f.open(QIODevice::WriteOnly));
    } else if (kind == "foreign") {
        sqlite3 *db = nullptr;
        QCOMPARE(sqlite3_open(app.databasePath().toUtf8().constData(), &db), SQLITE_OK);
        QCOMPARE(sqlite3_exec(db, "CREATE TABLE photos(id INTEGER, path TEXT); INSERT INTO photos VALUES (1, 'x');",
                              nullptr, nullptr, nullptr),
                 SQLITE_OK);
        sqlite3_close(db);
    } else {
        // The shipped file grown by a large row at its end, then cut inside that row.
        QVERIFY(QFile::copy(app.seedPath(), app.databasePath()));
        sqlite3 *db = nullptr;
        QCOMPARE(sqlite3_open(app.databasePath().toUtf8().constData(), &db), SQLITE_OK);
        QCOMPARE(sqlite3_exec(db, "CREATE TABLE filler(b BLOB); INSERT INTO filler VALUES (zeroblob(400000));",
                              nullptr, nullptr, nullptr),
                 SQLITE_OK);
        sqlite3_close(db);
        QFile f(app.databasePath());
        QVERIFY(f.resize(f.size() - 200000));
    }
    QFile badFile(app.databasePath());
    QVERIFY(badFile.open(QIODevice::ReadOnly));
    const QByteArray badBytes = badFile.readAll();
    badFile.close();

    LogCapture log;
    RootWindow window;
    window.resize(900, 600);
    window.show();
    std::unique_ptr<Registry> registry;
    App::start(&window, publisher.options(app), registry);
    QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<AppInitErrorView *>(window.currentRoot()), 10000);
    auto *message = window.currentRoot()->findChild<QLabel *>("initErrorMessage");
    QVERIFY(message);
    QVERIFY2(message->text().contains(expected), qPrintable(message->text()));
    // The bad file is left exactly as it was until the reader chooses.
    QFile unchanged(app.databasePath());
    QVERIFY(unchanged.open(QIODevice::ReadOnly));
    QCOMPARE(unchanged.readAll(), badBytes);
    unchanged.close();
    if (kind == "garbage")
        saveScreenshot(&window, "init_error_restore");

    auto *restore = window.currentRoot()->findChild<QAbstractButton *>("restoreContent");
    QVERIFY(restore);
    QTest::mouseClick(restore, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(registry != nullptr, 15000);

    const QStringList kept = QDir(QFileInfo(app.databasePath()).absolutePath())
                                 .entryList({QFileInfo(app.databasePath()).fileName() + ".damaged-*"}, QDir::Files);
    QCOMPARE(kept.size(), 1);
    const QString keptPath = QFileInfo(app.databasePath()).absolutePath() + "/" + kept.first();
    QFile keptFile(keptPath);
    QVERIFY(keptFile.open(QIODevice::ReadOnly));
    QCOMPARE(keptFile.readAll(), badBytes);

    // The fresh copy is the shipped content and the reader runs on it.
    const DbRows topics = waitTask(registry->localDb().rawQuery("SELECT COUNT(*) AS n FROM xenon_data"));
    QVERIFY(topics.first().value("n").toInt() > 0);
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            for (AppSnackbarView *bar : window.findChildren<AppSnackbarView *>())
                if (bar->text().contains("The original content was restored")
                    && bar->text().contains(QDir::toNativeSeparators(keptPath)))
                    return true;
            return false;
        }(),
        10000);
    if (kind == "garbage")
        saveScreenshot(&window, "init_error_restored");
}

// A journal left beside the bad file would be played into the fresh copy;
// it goes with the file, and a second damaged file gets a name of its own.
void StartupTest::moving_aside_takes_the_journal_along()
{
    QTemporaryDir dir;
    const QString path = dir.path() + "/radon0.12";
    const auto write = [](const QString &name, const QByteArray &bytes) {
        QFile f(name);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    write(path, "bad");
    write(path + "-journal", "journal");
    const QString first = LocalDbSqfliteImpl::moveAside(path);
    QVERIFY(first.startsWith(path + ".damaged-"));
    QVERIFY(!QFile::exists(path));
    QVERIFY(!QFile::exists(path + "-journal"));
    QVERIFY(QFile::exists(first));
    QVERIFY(QFile::exists(first + "-journal"));

    write(path, "bad again");
    const QString second = LocalDbSqfliteImpl::moveAside(path);
    QVERIFY(second != first);
    QFile again(second);
    QVERIFY(again.open(QIODevice::ReadOnly));
    QCOMPARE(again.readAll(), QByteArray("bad again"));
}

// The first reader of a data folder holds it; a second start finds it taken
// and its call brings the first one forward.
void StartupTest::second_instance_hands_over_to_the_first()
{
    QTemporaryDir folder;
    SingleInstance first(folder.path());
    QVERIFY(first.claim());
    QSignalSpy raised(&first, &SingleInstance::activationRequested);

    SingleInstance second(folder.path());
    QVERIFY(!second.claim());
    QVERIFY(second.activateRunning(5000));
    QTRY_COMPARE_WITH_TIMEOUT(raised.size(), 1, 10000);

    // Another folder (another user) is not affected.
    QTemporaryDir other;
    SingleInstance elsewhere(other.path());
    QVERIFY(elsewhere.claim());
}

// Two real starts at the same moment on an empty data folder: one hands over
// and exits, the other copies the content once and keeps running on it.
void StartupTest::two_starts_together_leave_one_reader()
{
    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_DATA_HOME", home.path() + "/data");
    env.insert("XDG_CONFIG_HOME", home.path() + "/config");
    env.insert("QT_QPA_PLATFORM", "offscreen");
    QProcess a, b;
    for (QProcess *p : {&a, &b}) {
        p->setProcessEnvironment(env);
        p->setProcessChannelMode(QProcess::SeparateChannels);
    }
    a.start(QUILLION_APP_BINARY, {});
    b.start(QUILLION_APP_BINARY, {});
    QVERIFY(a.waitForStarted(10000));
    QVERIFY(b.waitForStarted(10000));
    // Exactly one leaves, on its own and without an error.
    QTRY_VERIFY_WITH_TIMEOUT(a.state() == QProcess::NotRunning || b.state() == QProcess::NotRunning, 30000);
    QProcess &left = a.state() == QProcess::NotRunning ? a : b;
    QProcess &running = &left == &a ? b : a;
    QCOMPARE(left.exitStatus(), QProcess::NormalExit);
    QCOMPARE(left.exitCode(), 0);
    const QString database = home.path() + "/data/QLN/radon0.12";
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(database), 30000);
    // The runner has the content open and usable; give it its start-up time.
    QTest::qWait(3000);
    QCOMPARE(running.state(), QProcess::Running);
    sqlite3 *db = nullptr;
    QCOMPARE(sqlite3_open_v2(database.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    // The runner may be writing its search index: wait for its lock, as the reader does.
    sqlite3_busy_timeout(db, 30000);
    sqlite3_stmt *stmt = nullptr;
    QCOMPARE(sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM xenon_data", -1, &stmt, nullptr), SQLITE_OK);
    QCOMPARE(sqlite3_step(stmt), SQLITE_ROW);
    QVERIFY(sqlite3_column_int(stmt, 0) > 0);
    sqlite3_finalize(stmt);
    sqlite3_close(db);

    // A third start while it runs also hands over at once.
    QProcess c;
    c.setProcessEnvironment(env);
    c.start(QUILLION_APP_BINARY, {});
    QVERIFY(c.waitForFinished(30000));
    QCOMPARE(c.exitCode(), 0);
    QCOMPARE(running.state(), QProcess::Running);

    running.terminate();
    if (!running.waitForFinished(10000))
        running.kill();
    const QByteArray errors = a.readAllStandardError() + b.readAllStandardError() + c.readAllStandardError();
    for (const char *symptom : {"readonly database", "disk I/O error", "database is locked", "not a database"})
        QVERIFY2(!errors.contains(symptom), errors.constData());
}

namespace {

// The text of the snack bars the window shows.
QString snackbarTexts(const RootWindow &window)
{
    QStringList texts;
    for (AppSnackbarView *bar : window.findChildren<AppSnackbarView *>())
        texts << bar->text();
    return texts.join(QLatin1Char('|'));
}

int countOf(LocalDb &db, const QString &table)
{
    return waitTask(db.rawQuery(QStringLiteral("SELECT COUNT(*) AS n FROM ") + table)).first().value("n").toInt();
}

bool exec(const QString &path, const char *sql)
{
    sqlite3 *db = nullptr;
    bool ok = sqlite3_open(path.toUtf8().constData(), &db) == SQLITE_OK
              && sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

} // namespace

// Another program holding the file locked past the busy time-out: "in use",
// a way to try again, and never the restore that would set the file aside.
void StartupTest::content_file_in_use_is_not_called_damaged()
{
    TestApp app;
    QuietPublisher publisher;
    QDir().mkpath(QFileInfo(app.databasePath()).absolutePath());
    QVERIFY(QFile::copy(app.seedPath(), app.databasePath()));
    QVERIFY(exec(app.databasePath(), "INSERT INTO xenon_bookmark (data_id, created) VALUES (12, 'mine');"));
    sqlite3 *other = nullptr;
    QCOMPARE(sqlite3_open(app.databasePath().toUtf8().constData(), &other), SQLITE_OK);
    QCOMPARE(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    const auto release = qScopeGuard([&] { sqlite3_close(other); });

    LogCapture log;
    RootWindow window;
    window.resize(900, 600);
    window.show();
    std::unique_ptr<Registry> registry;
    App::start(&window, publisher.options(app), registry);
    QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<AppInitErrorView *>(window.currentRoot()), 20000);
    auto *message = window.currentRoot()->findChild<QLabel *>("initErrorMessage");
    QVERIFY(message);
    QVERIFY2(message->text().contains("Another program is using the content file"), qPrintable(message->text()));
    QVERIFY(!message->text().contains("damaged"));
    QVERIFY(!window.currentRoot()->findChild<QAbstractButton *>("restoreContent"));
    auto *retry = window.currentRoot()->findChild<QAbstractButton *>("retryStart");
    QVERIFY(retry);
    QCOMPARE(retry->text(), QStringLiteral("Try again"));
    saveScreenshot(&window, "init_error_in_use");

    // The other program lets go: the same file opens with the reader's rows.
    QCOMPARE(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    QTest::mouseClick(retry, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(registry != nullptr, 20000);
    QCOMPARE(countOf(registry->localDb(), "xenon_bookmark"), 1);
    QVERIFY(QDir(QFileInfo(app.databasePath()).absolutePath()).entryList({"*.damaged-*"}).isEmpty());
}

// A file that fails its checks still gives up the reader's rows: Restore
// carries them into the fresh copy, marks back in their texts, and says so.
void StartupTest::restore_carries_over_the_readers_rows()
{
    TestApp app;
    QuietPublisher publisher;
    QDir().mkpath(QFileInfo(app.databasePath()).absolutePath());
    QVERIFY(QFile::copy(app.seedPath(), app.databasePath()));
    QVERIFY(exec(app.databasePath(),
                 "INSERT INTO xenon_bookmark (id, data_id, created) VALUES (5, 12, 'a'), (6, 13, 'b');"
                 "INSERT INTO xenon_note (id, text, date, data_id) VALUES (7, 'first note', 1, 12), (8, 'second', 2, 14);"
                 "INSERT INTO xenon_annotation2 (id, text, type, data_id, created) VALUES (9, 'elements', 'highlight', 13, 0);"
                 "DROP TABLE xenon_index;"));

    RootWindow window;
    window.resize(900, 600);
    window.show();
    std::unique_ptr<Registry> registry;
    App::start(&window, publisher.options(app), registry);
    QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<AppInitErrorView *>(window.currentRoot()), 10000);
    auto *restore = window.currentRoot()->findChild<QAbstractButton *>("restoreContent");
    QVERIFY(restore);
    QTest::mouseClick(restore, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(registry != nullptr, 15000);

    LocalDb &db = registry->localDb();
    QCOMPARE(countOf(db, "xenon_index") > 0, true); // the shipped content
    const DbRows notes = waitTask(db.rawQuery("SELECT id, text FROM xenon_note ORDER BY id"));
    QCOMPARE(notes.size(), 2);
    QCOMPARE(notes.at(0).value("text").toString(), QStringLiteral("first note"));
    QCOMPARE(notes.at(1).value("id").toInt(), 8);
    QCOMPARE(countOf(db, "xenon_bookmark"), 2);
    QCOMPARE(countOf(db, "xenon_annotation2"), 1);
    const QString body = waitTask(db.rawQuery("SELECT body FROM xenon_data WHERE id = 13")).first().value("body").toString();
    QVERIFY2(body.contains("<span class=\"highlight\">elements</span>"), qPrintable(body));
    QTRY_VERIFY_WITH_TIMEOUT(snackbarTexts(window).contains("Kept from it: 2 bookmarks, 2 notes and 1 mark."), 10000);
    QVERIFY(snackbarTexts(window).contains("The original content was restored"));
    saveScreenshot(&window, "restored_with_rows");
}

// A data folder that cannot be made: plain words and exit 1, also when the
// start is only a check.
void StartupTest::unusable_data_folder_is_said_and_exits_1()
{
    QTemporaryDir home;
    QFile blocker(home.path() + "/data");
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_DATA_HOME", home.path() + "/data"); // a file where the folder should be
    env.insert("XDG_CONFIG_HOME", home.path() + "/config");
    env.insert("QT_QPA_PLATFORM", "offscreen");
    for (const QStringList &arguments : {QStringList{"--exit-when-ready"}}) {
        QProcess reader;
        reader.setProcessEnvironment(env);
        reader.start(QUILLION_APP_BINARY, arguments);
        QVERIFY(reader.waitForFinished(30000));
        QCOMPARE(reader.exitStatus(), QProcess::NormalExit);
        QCOMPARE(reader.exitCode(), 1);
        const QByteArray errors = reader.readAllStandardError();
        QVERIFY2(errors.contains("The reader cannot keep its data in"), errors.constData());
        QVERIFY2(errors.contains("the folder cannot be created"), errors.constData());
    }
}

// A content file the reader may not write: it opens for reading, says that
// nothing can be saved, and a save fails where the user sees it. A folder in
// its place is said in plain words.
void StartupTest::read_only_content_opens_for_reading()
{
    TestApp app;
    QuietPublisher publisher;
    QDir().mkpath(QFileInfo(app.databasePath()).absolutePath());
    QVERIFY(QFile::copy(app.seedPath(), app.databasePath()));
    QVERIFY(exec(app.databasePath(), "INSERT INTO xenon_note (text, date, data_id) VALUES ('kept', 1, 12);"));
    // Root writes through permissions; an immutable file it cannot.
    QFile::setPermissions(app.databasePath(), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    bool immutable = false;
    if (QFile(app.databasePath()).open(QIODevice::ReadWrite))
        immutable = QProcess::execute("chattr", {"+i", app.databasePath()}) == 0;
    const auto mutableAgain = qScopeGuard([&] {
        if (immutable)
            QProcess::execute("chattr", {"-i", app.databasePath()});
        QFile::setPermissions(app.databasePath(), QFile::ReadOwner | QFile::WriteOwner);
    });
    if (QFile(app.databasePath()).open(QIODevice::ReadWrite))
        QSKIP("no way to make a file read-only for this user here");

    {
        RootWindow window;
        window.resize(900, 600);
        window.show();
        std::unique_ptr<Registry> registry;
        App::start(&window, publisher.options(app), registry);
        QTRY_VERIFY_WITH_TIMEOUT(registry != nullptr, 15000);
        QVERIFY(registry->localDb().isReadOnly());
        QCOMPARE(countOf(registry->localDb(), "xenon_note"), 1);
        QTRY_VERIFY_WITH_TIMEOUT(snackbarTexts(window).contains("bookmarks, notes and marks cannot be saved"), 10000);
        QString failure;
        try {
            waitTask(registry->localDb().rawQuery("INSERT INTO xenon_bookmark (data_id, created) VALUES (12, 'x')"));
        } catch (const AppException &e) {
            failure = e.message();
        }
        QCOMPARE(failure, QStringLiteral("Read only"));
        saveScreenshot(&window, "read_only_content");
        App::shutdown(registry);
    }

    TestApp folder;
    QVERIFY(QDir().mkpath(folder.databasePath()));
    RootWindow window;
    window.show();
    std::unique_ptr<Registry> registry;
    App::start(&window, folder.options(), registry);
    QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<AppInitErrorView *>(window.currentRoot()), 10000);
    auto *message = window.currentRoot()->findChild<QLabel *>("initErrorMessage");
    QVERIFY(message);
    QVERIFY2(message->text().contains("is a folder, not a file"), qPrintable(message->text()));
    QVERIFY(!message->text().contains("Sqlite"));
}

QUILLION_TEST_MAIN(widgets, StartupTest)
#include "tst_startup.moc"
