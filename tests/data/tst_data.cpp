/*
 * Runs the SQLite gateway, the settings store, the topic service and the registry on real files in
 * a folder owned by TestApp. A gateway answers statements only after its init() has been awaited,
 * and callbacks or a replacement copier are set before that. There are two ways to start: with the
 * seed handed over as bytes, the database is in place when init() ends, while with a seed path the
 * gateway reads the shipped file and copies it in the background. waitTask turns the asynchronous
 * results into plain values and exceptions. Expected counts, such as nine topics, come from the
 * fixture database.
 */
#include "test_runner.h"
#include "app/registry.h"
#include "features/topic/topic_service.h"
#include "shared/services/local_db_sqflite_impl.h"
#include "shared/services/local_storage.h"
#include "shared/services/sqlite_exception.h"
#include "test_support.h"
#include "utils/exception.h"
#include "shared/models/content_events.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QSemaphore>
#include <QtTest>
#include <sqlite3.h>

using namespace quillion;

namespace {
// A file that cannot be opened reads as empty, just like a file without content.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Hands the seed over as a function that reads the whole file when called. The build number ends
// up as the database's user_version, 12 unless a test asks for another.
LocalDbSqfliteImpl::Options dbOptions(const TestApp &app, QString build = QStringLiteral("12"))
{
    // Copied into a local so that the function below owns its path and does not depend on the
    // TestApp reference.
    const QString seed = app.seedPath();
    return {app.databasePath(), [seed] {
                QFile f(seed);
                if (!f.open(QIODevice::ReadOnly))
                    throw AppException(QStringLiteral("Unable to load asset: \"assets/radon0.12\""));
                return f.readAll();
            },
            build};
}

// Runs a statement on the gateway and answers the AppException message it failed with.
QString failureOf(LocalDb &db, const QString &sql, const QVariantList &args = {})
{
    try {
        waitTask(db.rawQuery(sql, args));
    } catch (const AppException &e) {
        return e.message();
    }
    // Equal to none of the messages the tests expect, so a statement that unexpectedly succeeds
    // shows up as a mismatch. Exceptions of other types pass through to the test.
    return QStringLiteral("<no failure>");
}

// Stands in for the tab list and records the ids it is asked to close, in order and with repeats.
struct TabSpy : TopicTabRemover {
    QList<int> removed;
    void removeTopicTabById(int id) override { removed << id; }
};

// Naming the seed's path as well is what lets the gateway answer from the shipped file while the
// copy is still being made.
LocalDbSqfliteImpl::Options inPlaceOptions(const TestApp &app, QString build = QStringLiteral("12"))
{
    LocalDbSqfliteImpl::Options o = dbOptions(app, std::move(build));
    o.seedPath = app.seedPath();
    return o;
}

// The real copy, held back until the test releases it (or the gateway stops it).
LocalDbSqfliteImpl::SeedCopier heldCopier(std::shared_ptr<QSemaphore> release, std::shared_ptr<QSemaphore> started = {})
{
    // The semaphores are captured as shared pointers by value, so they stay alive for as long as
    // the copier does, whichever side finishes first.
    return [release, started](const QString &seed, const QString &path, const std::function<bool()> &cancelled) {
        if (started)
            started->release();
        // Waits in slices of 10 ms so that a cancelled copy is noticed while it is held back. A
        // plain acquire() would never look at cancelled().
        while (!release->tryAcquire(1, 10)) {
            if (cancelled())
                throw AppException(QStringLiteral("stopped"));
        }
        LocalDbSqfliteImpl::copySeedFile(seed, path, cancelled);
    };
}

// Reads the file through its own read-only connection, so the result is what is on disk and not
// what a gateway reports. The answer is -1 when there is no row, and also when opening or
// preparing failed, since stepping a null statement is an error. Opening read-only does not create
// a missing file.
int countIn(const QString &path, const char *sql)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
    const int n = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int(st, 0) : -1;
    // Must come before the close, because SQLite refuses to close a connection that still has a
    // statement.
    sqlite3_finalize(st);
    sqlite3_close(db);
    return n;
}

// Hidden files are listed too, so a partial copy under a dotted name counts as a leftover. A
// folder that does not exist gives an empty list.
QStringList filesIn(const QString &folder) { return QDir(folder).entryList(QDir::Files | QDir::Hidden); }

// The number is kept in the database file's header and is 0 until something sets it. The gateway
// writes the build number there, which is how these tests see which build opened the file last.
int userVersion(const QString &path)
{
    sqlite3 *db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &st, nullptr);
    sqlite3_step(st);
    const int v = sqlite3_column_int(st, 0);
    sqlite3_finalize(st);
    sqlite3_close(db);
    return v;
}
}

class DataTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this once before the first test. The empty sink keeps the failures that tests
    // provoke out of the output.
    void initTestCase() { AppLogger::root().setSink([](const LogRecord &, const QString &) {}); }
    void init_copies_seed_byte_for_byte_then_reopens_without_copying();
    void init_without_seed_leaves_no_file();
    void first_start_reads_the_shipped_file_while_it_is_copied();
    void a_failed_first_copy_keeps_reading_and_leaves_no_file();
    void an_interrupted_copy_leaves_nothing_behind();
    void init_sets_user_version_and_keeps_rows();
    void init_rejects_a_file_that_is_not_a_database();
    void init_rejects_non_integer_build_number();
    void failures_are_mapped_by_rule_data();
    void failures_are_mapped_by_rule();
    void closed_database_is_reported();
    void generic_operations_round_trip();
    void bound_values_are_never_sql();
    void localStorage_keeps_values_and_refuses_other_types();
    void topicService_reads_topics_children_and_references();
    void topicService_missing_topic_closes_its_tab();
    void topicService_update_keeps_apostrophes();
    void registry_families_follow_update_events();
};

void DataTest::init_copies_seed_byte_for_byte_then_reopens_without_copying()
{
    TestApp app;
    QVERIFY(!QFile::exists(app.databasePath()));
    {
        // The block destroys the gateway before the files are compared, so nothing holds the
        // database open by then.
        LocalDbSqfliteImpl db(dbOptions(app, QStringLiteral("0")));
        waitTask(db.init());
    }
    // build 0 matches the fixture's user_version, so nothing was written after the copy
    QCOMPARE(readAll(app.databasePath()), readAll(app.seedPath()));
    QVERIFY(QDir(app.dir.path() + "/data/QLN").exists());
    // One file and nothing beside it: neither a journal nor a partial copy remains.
    QCOMPARE(QDir(app.dir.path() + "/data/QLN").entryList(QDir::Files), QStringList{"radon0.12"});

    // Second start: a different seed must not be copied over the user's file.
    {
        LocalDbSqfliteImpl db(dbOptions(app));
        waitTask(db.init());
        waitTask(db.rawQuery(QStringLiteral("INSERT INTO xenon_bookmark (data_id, created) VALUES (?, date('now'))"),
                                   QVariantList{12}));
    }
    // Rewrites the seed with one more row, so that it differs from the user's file and a repeated
    // copy would be noticed.
    createFixtureDatabase(app.seedPath(), QStringLiteral("INSERT INTO xenon_config VALUES ('updatekey','99');"));
    LocalDbSqfliteImpl db(dbOptions(app));
    waitTask(db.init());
    const DbRows rows = waitTask(db.rawQuery(QStringLiteral("SELECT count(*) AS n FROM xenon_bookmark")));
    // The fixture has no bookmarks, so a fresh copy would answer 0. The 1 is the row inserted in
    // the second start.
    QCOMPARE(rows.first().value("n").toInt(), 1);
}

void DataTest::init_without_seed_leaves_no_file()
{
    TestApp app;
    // Makes the loader in the options throw; its message has to come out of init() unchanged
    // enough to name the asset.
    QFile::remove(app.seedPath());
    LocalDbSqfliteImpl db(dbOptions(app));
    bool failed = false;
    try {
        waitTask(db.init());
    } catch (const AppException &e) {
        failed = e.message().contains("assets/radon0.12");
    }
    QVERIFY(failed);
    QVERIFY(!QFile::exists(app.databasePath()));
    const QStringList leftovers = QDir(app.dir.path() + "/data/QLN").entryList(QDir::Files);
    // Checks for files under any name, since a half-written copy need not carry the database's
    // own.
    QVERIFY2(leftovers.isEmpty(), qPrintable(leftovers.join(',')));
}

// First start: the gateway answers from the shipped file at once; the first
// write waits for the copy and lands in the user's file; the shipped file
// stays as it was.
void DataTest::first_start_reads_the_shipped_file_while_it_is_copied()
{
    TestApp app;
    const QByteArray shipped = readAll(app.seedPath());
    const QString folder = QFileInfo(app.databasePath()).absolutePath();
    auto release = std::make_shared<QSemaphore>();
    // Declared outside the block so that it outlives the gateway whose callback refers to it.
    int opened = 0;
    {
        LocalDbSqfliteImpl db(inPlaceOptions(app));
        db.setOnOpened([&opened] { ++opened; });
        // Has to be set before init(), which starts the copy. From here the copy stands still
        // until release is raised.
        db.setSeedCopierForTests(heldCopier(release));
        waitTask(db.init());
        QVERIFY(db.readsShippedFile());
        QVERIFY(!QFile::exists(app.databasePath()));
        QCOMPARE(waitTask(db.rawQuery(QStringLiteral("SELECT count(*) AS n FROM xenon_data"))).first().value("n").toInt(), 9);
        const DbRows topic = waitTask(db.rawQuery(QStringLiteral("SELECT title FROM xenon_data WHERE id = ?"), {12}));
        QCOMPARE(topic.size(), 1);
        // A write inside a transaction too: it starts over on the copy.
        QCoro::Task<qint64> bookmark = db.insert(LocalDbTableNames::bookmark, QVariantMap{{"data_id", 12}, {"created", "2026-01-01"}});
        // Neither write is awaited yet. Both wait for the copy, which waits for the semaphore, so
        // awaiting one before release() would hang the test.
        QCoro::Task<void> note = db.transaction([](LocalDbExecutor &e) {
            e.rawQuery(QStringLiteral("INSERT INTO xenon_note (text, date, data_id) VALUES ('n', 1, 12)"));
        });
        // With two writes waiting, the database has still not been reported as opened and the
        // user's file does not exist.
        QCOMPARE(opened, 0);
        QVERIFY(!QFile::exists(app.databasePath()));
        release->release();
        // Insert answers the new row id, so a positive number means the row was written.
        QVERIFY(waitTask(std::move(bookmark)) > 0);
        waitTask(std::move(note));
        QVERIFY(!db.readsShippedFile());
        QTRY_COMPARE(opened, 1);
        QCOMPARE(waitTask(db.rawQuery(QStringLiteral("SELECT count(*) AS n FROM xenon_bookmark"))).first().value("n").toInt(), 1);
    }
    QCOMPARE(readAll(app.seedPath()), shipped);
    // Counted after the gateway is gone and through a separate connection, so the rows are known
    // to have reached the user's file.
    QCOMPARE(countIn(app.databasePath(), "SELECT count(*) FROM xenon_bookmark"), 1);
    QCOMPARE(countIn(app.databasePath(), "SELECT count(*) FROM xenon_note"), 1);
    QCOMPARE(countIn(app.databasePath(), "SELECT count(*) FROM xenon_data"), 9);
    // The copy was stamped with the build number; the shipped file, compared byte for byte above,
    // was not.
    QCOMPARE(userVersion(app.databasePath()), 12);
    QCOMPARE(filesIn(folder), QStringList{"radon0.12"});

    // Without a write, reads move to the copy once it is there.
    TestApp second;
    // Build 0 equals the fixture's user_version, so no stamp is written and the finished copy can
    // be compared byte for byte.
    LocalDbSqfliteImpl db(inPlaceOptions(second, QStringLiteral("0")));
    waitTask(db.init());
    QTRY_VERIFY(!db.readsShippedFile());
    QCOMPARE(readAll(second.databasePath()), readAll(second.seedPath()));
}

void DataTest::a_failed_first_copy_keeps_reading_and_leaves_no_file()
{
    TestApp app;
    const QString folder = QFileInfo(app.databasePath()).absolutePath();
    LogCapture log;
    {
        LocalDbSqfliteImpl db(inPlaceOptions(app));
        // Fails after creating the folder, as a full disk would, so the later check for leftovers
        // looks at a folder that exists.
        db.setSeedCopierForTests([](const QString &, const QString &path, const std::function<bool()> &) {
            QDir().mkpath(QFileInfo(path).absolutePath());
            throw AppException(QStringLiteral("No space left on device"));
        });
        waitTask(db.init());
        QCOMPARE(waitTask(db.rawQuery(QStringLiteral("SELECT count(*) AS n FROM xenon_data"))).first().value("n").toInt(), 9);
        // The write is what has to report the failed copy, together with its cause; init() and the
        // read before it succeed.
        const QString failure = failureOf(db, QStringLiteral("INSERT INTO xenon_bookmark (data_id, created) VALUES (12, 'x')"));
        QVERIFY2(failure.contains("could not be copied") && failure.contains("No space left on device"), qPrintable(failure));
        // Reading goes on from the shipped file.
        QVERIFY(db.readsShippedFile());
        // A count gives one row whatever its value, so a size of 1 shows that the statement still
        // runs after the failed write.
        QCOMPARE(waitTask(db.rawQuery(QStringLiteral("SELECT count(*) AS n FROM xenon_index"))).size(), 1);
        QVERIFY(!QFile::exists(app.databasePath()));
    }
    QVERIFY(log.contains("The content could not be copied"));
    QVERIFY2(filesIn(folder).isEmpty(), qPrintable(filesIn(folder).join(',')));
    // The next start copies again.
    LocalDbSqfliteImpl db(inPlaceOptions(app, QStringLiteral("0")));
    // This gateway has no replacement copier and makes the real copy. The failure before is not
    // remembered: the missing file is enough to start again.
    waitTask(db.init());
    QTRY_VERIFY(!db.readsShippedFile());
    QCOMPARE(readAll(app.databasePath()), readAll(app.seedPath()));
}

// A copy stopped half-way (the reader closes during its first start) never
// becomes the user's database.
void DataTest::an_interrupted_copy_leaves_nothing_behind()
{
    TestApp app;
    const QString folder = QFileInfo(app.databasePath()).absolutePath();
    // Stopped at its second check, after the first chunk was written.
    int checks = 0;
    // The counter gives 1 at the first check, which lets the copy go on, and 2 at the second,
    // which stops it with an AppException.
    QVERIFY_THROWS_EXCEPTION(AppException,
                             LocalDbSqfliteImpl::copySeedFile(app.seedPath(), app.databasePath(), [&checks] { return ++checks >= 2; }));
    QVERIFY(checks >= 2);
    QVERIFY(!QFile::exists(app.databasePath()));
    QVERIFY2(filesIn(folder).isEmpty(), qPrintable(filesIn(folder).join(',')));

    // The gateway goes while its copy runs.
    auto release = std::make_shared<QSemaphore>();
    auto started = std::make_shared<QSemaphore>();
    {
        LocalDbSqfliteImpl db(inPlaceOptions(app));
        db.setSeedCopierForTests(heldCopier(release, started));
        waitTask(db.init());
        // Waits up to ten seconds for the copier to report that it is running. Without this the
        // gateway could be gone before the copy began, and the case would not be tested. The
        // release semaphore is never raised here, so cancellation is the copier's way out.
        QVERIFY(started->tryAcquire(1, 10000));
    }
    QVERIFY(!QFile::exists(app.databasePath()));
    QVERIFY2(filesIn(folder).isEmpty(), qPrintable(filesIn(folder).join(',')));

    // Complete, it is the shipped file byte for byte.
    LocalDbSqfliteImpl::copySeedFile(app.seedPath(), app.databasePath());
    // The two stopped attempts do not stand in the way of a full copy to the same path.
    QCOMPARE(readAll(app.databasePath()), readAll(app.seedPath()));
}

void DataTest::init_sets_user_version_and_keeps_rows()
{
    TestApp app;
    {
        // The first start stamps build 5 and the second one 12. The raised number must not bring a
        // new copy or lose rows, hence the count of nine.
        LocalDbSqfliteImpl db(dbOptions(app, QStringLiteral("5")));
        waitTask(db.init());
    }
    QCOMPARE(userVersion(app.databasePath()), 5);
    LocalDbSqfliteImpl db(dbOptions(app, QStringLiteral("12")));
    waitTask(db.init());
    const DbRows rows = waitTask(db.rawQuery(QStringLiteral("SELECT count(*) AS n FROM xenon_data")));
    QCOMPARE(rows.first().value("n").toInt(), 9);
    QCOMPARE(userVersion(app.databasePath()), 12);
}

void DataTest::init_rejects_a_file_that_is_not_a_database()
{
    // Garbage, an empty file and an SQLite file of some other program: refused in
    // plain words, and left exactly as they were (no version stamp).
    QTemporaryDir scratch;
    // Built outside the database folder, then read as bytes, so that it can be laid down like the
    // other two bad files.
    const QString foreign = scratch.filePath(QStringLiteral("foreign.db"));
    {
        sqlite3 *db = nullptr;
        QCOMPARE(sqlite3_open(foreign.toUtf8().constData(), &db), SQLITE_OK);
        QCOMPARE(sqlite3_exec(db, "CREATE TABLE songs (id INTEGER, title TEXT)", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }
    QFile foreignFile(foreign);
    QVERIFY(foreignFile.open(QIODevice::ReadOnly));
    // The label names the case when a check fails, and says is the part of the message that must
    // appear.
    struct Case {
        const char *what;
        QByteArray bytes;
        const char *says;
    };
    // The garbage lacks SQLite's file header. An empty file, however, is a valid empty database to
    // SQLite, so it has to be refused for its missing tables, like the file with a foreign schema.
    const Case cases[] = {
        {"garbage", QByteArray(4096, 'x'), "not a database"},
        {"empty", QByteArray(), "none of the encyclopedia's tables"},
        {"foreign schema", foreignFile.readAll(), "none of the encyclopedia's tables"},
    };
    for (const Case &c : cases) {
        TestApp app;
        // The gateway has not run yet, so the folder is made here; opening the file for writing
        // would fail without it.
        QDir().mkpath(QFileInfo(app.databasePath()).absolutePath());
        QFile f(app.databasePath());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(c.bytes);
        f.close();
        LocalDbSqfliteImpl db(dbOptions(app));
        // Both strings stay empty if init() does not throw, which makes the checks below fail. An
        // exception of another type leaves the test.
        QString text;
        QString path;
        try {
            waitTask(db.init());
        } catch (const ContentFileInvalid &e) {
            text = e.message();
            path = e.path();
        }
        QVERIFY2(text.contains(QLatin1String(c.says)), c.what);
        // The message shows the path in the platform's own notation, while path() gives it back
        // exactly as it was passed in.
        QVERIFY2(text.contains(QDir::toNativeSeparators(app.databasePath())), c.what);
        QCOMPARE(path, app.databasePath());
        QVERIFY(f.open(QIODevice::ReadOnly));
        // A version stamp changes bytes in the header, so equal content shows that none was
        // written.
        QVERIFY2(f.readAll() == c.bytes, c.what);
    }
}

void DataTest::init_rejects_non_integer_build_number()
{
    TestApp app;
    // The build number must be an integer as a whole: "12a" is refused and not read as 12.
    LocalDbSqfliteImpl db(dbOptions(app, QStringLiteral("12a")));
    QVERIFY_THROWS_EXCEPTION(AppException, waitTask(db.init()));
}

void DataTest::failures_are_mapped_by_rule_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QVariantList>("args");
    QTest::addColumn<QString>("message");
    // The table already has a column of this name, so adding it again fails.
    QTest::newRow("duplicate column") << "ALTER TABLE xenon_note ADD COLUMN text TEXT" << QVariantList{} << "Duplicate column";
    QTest::newRow("missing table") << "SELECT * FROM nothing_here" << QVariantList{} << "No such table";
    QTest::newRow("not null") << "INSERT INTO xenon_note (text, date, data_id) VALUES (NULL, 1, 1)" << QVariantList{}
                              << "Not null constraint";
    QTest::newRow("syntax") << "SELEC id FROM xenon_data" << QVariantList{} << "Syntax error";
    // Id 12 is in the fixture, so the row breaks the uniqueness of the key.
    QTest::newRow("unique") << "INSERT INTO xenon_data (id, title) VALUES (?, 'x')" << QVariantList{12} << "Data already exists";
    // An unknown column has no message of its own, unlike an unknown table, and falls through to
    // the general one.
    QTest::newRow("other") << "SELECT nosuchcolumn FROM xenon_data" << QVariantList{} << "Unknown error";
    // One placeholder and no values: the count has to match, and a mismatch is reported as a
    // failure instead of running with null.
    QTest::newRow("wrong number of values") << "SELECT * FROM xenon_data WHERE id = ?" << QVariantList{} << "Unknown error";
}

void DataTest::failures_are_mapped_by_rule()
{
    QFETCH(QString, sql);
    QFETCH(QVariantList, args);
    QFETCH(QString, message);
    TestApp app;
    LocalDbSqfliteImpl db(dbOptions(app));
    waitTask(db.init());
    // Started after init(), so the lines it holds come from the failing statement.
    LogCapture log;
    QCOMPARE(failureOf(db, sql, args), message);
    QVERIFY(log.contains("Error in LocalDbSqfliteImpl.rawQuery"));
    QVERIFY(log.contains("code: "));
}

void DataTest::closed_database_is_reported()
{
    TestApp app;
    LocalDbSqfliteImpl db(dbOptions(app));
    waitTask(db.init());
    waitTask(db.close());
    // Even a statement that touches no table is refused, with a message that differs from the
    // SQLite failures.
    QCOMPARE(failureOf(db, QStringLiteral("SELECT 1")), QStringLiteral("Database is closed"));
}

void DataTest::generic_operations_round_trip()
{
    TestApp app;
    LocalDbSqfliteImpl db(dbOptions(app));
    waitTask(db.init());
    // The null id lets SQLite assign one. The time in milliseconds is far above 2147483647, the
    // largest 32-bit integer, so it has to be passed as a 64-bit value.
    QVariantMap row{{"id", QVariant()}, {"text", "iron"}, {"type", "highlight"}, {"data_id", 12}, {"created", 1700000000000LL}};
    const qint64 first = waitTask(db.insert(LocalDbTableNames::annotation, row));
    // The same map is inserted twice without a conflict because the id is left open; the second
    // row gets the next number.
    const qint64 second = waitTask(db.insert(LocalDbTableNames::annotation, row));
    QVERIFY(first > 0);
    QCOMPARE(second, first + 1);
    // The function turns each row into a value of the requested type. The condition comes without
    // the word WHERE, and its values are passed separately in the order of the placeholders.
    const QList<QString> texts = waitTask(db.get<QString>(
        LocalDbTableNames::annotation, [](const DbRow &r) { return r.value("text").toString(); }, QStringLiteral("data_id = ?"),
        QVariantList{12}));
    QCOMPARE(texts, (QList<QString>{"iron", "iron"}));
    // The answer is the number of rows deleted. A condition that matches nothing, as in the next
    // call, gives 0 and is not a failure.
    QCOMPARE(waitTask(db.remove(LocalDbTableNames::annotation, QStringLiteral("id = ?"), QVariantList{first})), 1);
    QCOMPARE(waitTask(db.remove(LocalDbTableNames::annotation, QStringLiteral("id = ?"), QVariantList{999})), 0);
}

void DataTest::bound_values_are_never_sql()
{
    TestApp app;
    LocalDbSqfliteImpl db(dbOptions(app));
    waitTask(db.init());
    // Pasted into a statement, this text would end the string and drop the table. As a bound value
    // it is a pattern that matches no title.
    const QString hostile = QStringLiteral("x'); DROP TABLE xenon_data; --");
    const DbRows rows = waitTask(
        db.rawQuery(QStringLiteral("SELECT id FROM xenon_data WHERE title LIKE ?"), QVariantList{hostile}));
    QVERIFY(rows.isEmpty());
    const DbRows still = waitTask(db.rawQuery(QStringLiteral("SELECT count(*) AS n FROM xenon_data")));
    QCOMPARE(still.first().value("n").toInt(), 9);
}

void DataTest::localStorage_keeps_values_and_refuses_other_types()
{
    TestApp app;
    {
        LocalStorageSharedPrefImpl store(app.settingsPath());
        waitTask(store.init());
        QCOMPARE(waitTask(store.get(LocalStorageKeys::sawTutorial, QVariant(false))), QVariant(false));
        // The default given in the call before was returned but not stored, so asking without one
        // gives null.
        QVERIFY(waitTask(store.get(LocalStorageKeys::sawTutorial)).isNull());
        waitTask(store.set(LocalStorageKeys::sawTutorial, true));
        bool refused = false;
        try {
            // A whole number is not among the types the store accepts. The refused call also
            // leaves the stored value alone, which the later run shows by reading true.
            waitTask(store.set(LocalStorageKeys::sawTutorial, 42));
        } catch (const AppException &e) {
            refused = e.message() == QLatin1String("Unsupported type");
        }
        QVERIFY(refused);
    }
    LocalStorageSharedPrefImpl later(app.settingsPath()); // a later run
    waitTask(later.init());
    QCOMPARE(waitTask(later.get(LocalStorageKeys::sawTutorial, QVariant(false))), QVariant(true));

    waitTask(later.set(LocalStorageKeys::sawTutorial, QJsonObject{{"name", "x"}}));
    // No default is given, so nullopt fills its place before the decoder. An object is stored
    // under the key, and the decoder turns it into the value the caller wants.
    const QVariant decoded = waitTask(later.get(LocalStorageKeys::sawTutorial, std::nullopt,
                                                      [](const QJsonObject &o) { return QVariant(o.value("name").toString()); }));
    QCOMPARE(decoded, QVariant(QStringLiteral("x")));
    waitTask(later.remove(LocalStorageKeys::sawTutorial));
    QCOMPARE(waitTask(later.get(LocalStorageKeys::sawTutorial, QVariant(false))), QVariant(false));
}

void DataTest::topicService_reads_topics_children_and_references()
{
    TestApp app;
    LocalDbSqfliteImpl db(dbOptions(app));
    waitTask(db.init());
    // The empty second argument leaves the service without a tab list; the topics read by byId in
    // this test exist, so none is needed.
    LocalDbTopicServiceImpl service(db, {});
    const Topic iron = waitTask(service.byId(12));
    QCOMPARE(iron.title, QStringLiteral("Iron"));
    QVERIFY(iron.body.contains("reference:7"));
    const QList<Topic> kids = waitTask(service.byParent(830));
    QCOMPARE(kids.size(), 2);
    QCOMPARE(kids.first().id, 12);
    // Topic 12 has a body, as byId has just shown, but lists of children leave it out.
    QVERIFY(kids.first().body.isEmpty());
    QVERIFY(waitTask(service.haveChildren(830)));
    QVERIFY(!waitTask(service.haveChildren(12)));
    // A topic without children gives an empty list, not an exception.
    QVERIFY(waitTask(service.byParent(12)).isEmpty());
    // The pathways come from the fixed list even though the database has only one child row.
    const QList<Topic> pathways = waitTask(service.byParent(6309));
    QCOMPARE(pathways.size(), 23);
    QCOMPARE(pathways.first().id, 30299);
    QCOMPARE(pathways.at(8).title, QStringLiteral("Biochemical Reactions of the Krebs Cycle"));
    QCOMPARE(pathways.last().title, QStringLiteral("Nitric Oxide Synthesis"));
    QVERIFY(waitTask(service.isTopic(13)));
    // Id 7 belongs to a reference, and references are not topics even though both are looked up by
    // number.
    QVERIFY(!waitTask(service.isTopic(7)));
    QCOMPARE(waitTask(service.referenceById(7)).title, QStringLiteral("Sources"));
    // A missing title is allowed and comes out as an empty string, while an unknown id in the next
    // call throws.
    QCOMPARE(waitTask(service.referenceById(8)).title, QString());
    QVERIFY_THROWS_EXCEPTION(AppException, waitTask(service.referenceById(999)));
    // An update may lay the table out anew without NOT NULL: a reference
    // whose body is null is refused rather than read as empty text.
    waitTask(db.rawQuery(QStringLiteral("ALTER TABLE xenon_reference RENAME TO old_reference")));
    waitTask(db.rawQuery(QStringLiteral("CREATE TABLE xenon_reference (id INTEGER PRIMARY KEY, title TEXT, body TEXT)")));
    // The two rows tell the cases apart: 7 has a null body and is refused, 8 has an empty one and
    // is accepted although its title is null.
    waitTask(db.rawQuery(QStringLiteral("INSERT INTO xenon_reference VALUES (7, 'Sources', NULL), (8, NULL, '')")));
    QVERIFY_THROWS_EXCEPTION(AppException, waitTask(service.referenceById(7)));
    QCOMPARE(waitTask(service.referenceById(8)).body, QString());
}

void DataTest::topicService_missing_topic_closes_its_tab()
{
    TestApp app;
    LocalDbSqfliteImpl db(dbOptions(app));
    waitTask(db.init());
    TabSpy spy;
    // The service gets a function that returns the tab list, not the list itself.
    LocalDbTopicServiceImpl service(db, [&]() -> TopicTabRemover * { return &spy; });
    QString message;
    try {
        waitTask(service.byId(4242));
    } catch (const AppException &e) {
        message = e.message();
    }
    QCOMPARE(message, QStringLiteral("Selected topic not found"));
    // A topic that is not in the table both throws and closes the tab that was showing it, once.
    QCOMPARE(spy.removed, QList<int>{4242});

    // A failing statement closes nothing.
    waitTask(db.rawQuery(QStringLiteral("DROP TABLE xenon_data")));
    try {
        waitTask(service.byId(12));
    } catch (const AppException &e) {
        message = e.message();
    }
    QCOMPARE(message, QStringLiteral("No such table"));
    // Still one entry: failing to read says nothing about whether topic 12 exists, so its tab
    // stays open.
    QCOMPARE(spy.removed, QList<int>{4242});
}

void DataTest::topicService_update_keeps_apostrophes()
{
    TestApp app;
    LocalDbSqfliteImpl db(dbOptions(app));
    waitTask(db.init());
    LocalDbTopicServiceImpl service(db, {});
    // Mixes both kinds of quotes with a comment marker and a question mark, which would break or
    // change a statement if the text were not bound as a value.
    const QString body = QStringLiteral("<p>St John's wort isn't \"safe\" with ' quotes; -- and ? marks</p>");
    const Topic updated = waitTask(service.updateTopicContent(13, body));
    QCOMPARE(updated.body, body);
    // Read again by a separate call, so the text is known to be stored and not merely handed back
    // by the update.
    QCOMPARE(waitTask(service.byId(13)).body, body);
}

void DataTest::registry_families_follow_update_events()
{
    TestApp app;
    Registry registry(app.options());
    waitTask(registry.localDb().init());
    auto kids = registry.topicsByParent(830);
    auto same = registry.topicsByParent(830);
    // Two watchers of the same parent share one provider, so a single refresh serves both.
    QCOMPARE(kids.get(), same.get());
    QTRY_VERIFY(kids->value().hasData());
    QCOMPARE(kids->value().value().size(), 2);
    // A row written through the gateway directly does not refresh the provider; the event that
    // follows does, and the list grows from 2 to 3.
    waitTask(registry.localDb().rawQuery(QStringLiteral("INSERT INTO xenon_data (id, parent, title) VALUES (15, 830, 'Zinc')")));
    registry.eventBus().emitNew<UpdateEvent>();
    QTRY_COMPARE(kids->value().value().size(), 3);
    QObject *raw = kids.get();
    // The guard turns null when the object is destroyed and holds no share of it, so it can watch
    // the disposal without delaying it.
    QPointer<QObject> guard(raw);
    kids.reset();
    same.reset();
    QTRY_VERIFY(!guard); // disposed once the last watcher let go
    // No event this time: only a new instance can see the new row.
    waitTask(registry.localDb().rawQuery(QStringLiteral("INSERT INTO xenon_data (id, parent, title) VALUES (16, 830, 'Copper')")));
    auto fresh = registry.topicsByParent(830);
    QTRY_VERIFY(fresh->value().hasData());
    // The two original children plus Zinc and Copper. A provider kept from before would have
    // stayed at 3, as no event was sent for the last row.
    QCOMPARE(fresh->value().value().size(), 4);
}

QUILLION_TEST_MAIN(core, DataTest)
#include "tst_data.moc"
