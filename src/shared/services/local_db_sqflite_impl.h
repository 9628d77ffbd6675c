#pragma once

#include "shared/services/local_db.h"
#include "utils/exception.h"
#include "utils/worker.h"

#include <QString>
#include <atomic>
#include <future>
#include <QThreadPool>
#include <memory>
#include <exception>
#include <functional>

#include <QFuture>

struct sqlite3;
struct sqlite3_stmt;

namespace quillion::shared {

template <class R>
using DbOutcome = WorkerOutcome<R>;

// LocalDb over the SQLite C API: one connection, used only from one worker thread.
// The content file is there but unusable: empty, not a database, or without the
// content tables. Nothing in it was changed. The message says so in plain words.
class ContentFileInvalid : public AppException {
public:
    ContentFileInvalid(const QString &message, QString path) : AppException(message), m_path(std::move(path)) {}
    const QString &path() const { return m_path; }

private:
    QString m_path;
};

// Another program holds the content file locked: nothing is wrong with it,
// and trying again later may succeed.
class ContentFileInUse : public AppException {
public:
    ContentFileInUse(const QString &message, QString path) : AppException(message), m_path(std::move(path)) {}
    const QString &path() const { return m_path; }

private:
    QString m_path;
};

class LocalDbSqfliteImpl : public LocalDb {
public:
    struct Options {
        QString databasePath;              // <app data>/QLN/radon0.12
        std::function<QByteArray()> loadSeed; // the seed asset's bytes; throws when missing
        QString buildNumber;               // becomes the file's user_version
        // The shipped file itself. When set, a first start reads it directly
        // while a worker copies it; the first write waits for the copy.
        QString seedPath = {};
    };

    explicit LocalDbSqfliteImpl(Options options);
    ~LocalDbSqfliteImpl() override;

    static QString defaultDatabasePath();
    // Renames a content file that failed its checks (and its journal files)
    // so the shipped one can be copied anew; returns the name it is kept under.
    static QString moveAside(const QString &path);

    QCoro::Task<void> init() override;
    QCoro::Task<DbRows> rawQuery(QString sql, QVariantList arguments = {}) override;
    QCoro::Task<DbRows> getRows(LocalDbTableNames table, QString where, QVariantList whereArgs) override;
    QCoro::Task<qint64> insert(LocalDbTableNames table, QVariantMap json) override;
    QCoro::Task<int> remove(LocalDbTableNames table, QString where, QVariantList whereArgs) override;
    QCoro::Task<void> transaction(std::function<void(LocalDbExecutor &)> work) override;

    // Ends the connection; later operations fail with "Database is closed".
    QCoro::Task<void> close();

    const QString &path() const { return m_options.databasePath; }
    // True when the content file could only be opened for reading.
    bool isReadOnly() const override { return m_connection->cannotWrite; }
    // For work that must run beside the gateway's statements on its thread
    // (the search index); never call from the UI thread.
    sqlite3 *connectionOnWorker() const { return m_connection->db; }
    // True while a first start still reads the shipped file: until the UI
    // thread has been told that the copy is open (onOpened has run).
    bool readsShippedFile() const { return m_readingShipped; }
    QThreadPool &worker() { return m_pool; }
    // Runs work on the worker with the connection (null when closed); failures
    // are mapped and logged as for rawQuery.
    QCoro::Task<void> runOnWorker(std::function<void(sqlite3 *)> work, QString label);
    // Called on the caller's thread each time init has opened the connection.
    void setOnOpened(std::function<void()> callback) { m_onOpened = std::move(callback); }

    // Copies the seed to path through a temporary file that is renamed into
    // place only once complete.
    static void copySeed(const QString &path, const QByteArray &bytes);
    // The same from the shipped file, streamed by the kernel (never the whole
    // file in memory); stops with an exception, leaving nothing at path, once
    // cancelled() answers true.
    static void copySeedFile(const QString &seedPath, const QString &path, const std::function<bool()> &cancelled = {});
    // Replaces the copy on first start (tests hold it back or make it fail).
    using SeedCopier = std::function<void(const QString &seedPath, const QString &path, const std::function<bool()> &cancelled)>;
    void setSeedCopierForTests(SeedCopier copier) { m_copier = std::move(copier); }

private:
    // Runs work on the worker; unwrap re-raises its failure mapped to an
    // AppException. Not coroutines themselves: GCC 12 mishandles moved-from
    // coroutine parameters. unwrap and rethrowMapped are static: a statement
    // may finish after the gateway is gone, and its coroutine then resumes
    // without a gateway to touch.
    template <class R>
    QFuture<DbOutcome<R>> submit(std::function<R(sqlite3 *)> work);
    template <class R>
    static R unwrap(DbOutcome<R> outcome, const QString &label);
    [[noreturn]] static void rethrowMapped(std::exception_ptr failure, const QString &label);

    // The connection as the worker sees it; touched on the worker only (and
    // by the destructor once the worker is idle).
    struct Connection {
        sqlite3 *db = nullptr;
        // db reads the shipped file read-only while copy runs.
        std::atomic<bool> shipped = false;
        std::shared_future<void> copyDone;
        std::exception_ptr copyFailure;
        std::atomic<bool> cancelled = false;
        std::atomic<bool> cannotWrite = false; // the user's file opened for reading only
        QString path;
        int version = 0;
        std::function<void()> opened; // posted to the UI thread once the copy is open
    };
    template <class R>
    static R runOn(Connection &connection, const std::function<R(sqlite3 *)> &work);
    static void useCopy(Connection &connection);
    QCoro::Task<bool> openShipped(int version);

    Options m_options;
    QThreadPool m_pool;
    QThreadPool m_copyPool;
    std::shared_ptr<Connection> m_connection = std::make_shared<Connection>();
    SeedCopier m_copier;
    std::function<void()> m_onOpened;
    bool m_readingShipped = false;
    // Cleared by the destructor; init checks it after its last wait.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

// The gateway's statements on one connection, on the calling (worker) thread.
class SqliteExecutor : public LocalDbExecutor {
public:
    explicit SqliteExecutor(sqlite3 *db) : m_db(db) {}
    DbRows rawQuery(const QString &sql, const QVariantList &arguments = {}) override;
    DbRows getRows(LocalDbTableNames table, const QString &where, const QVariantList &whereArgs) override;
    qint64 insert(LocalDbTableNames table, const QVariantMap &json) override;
    int remove(LocalDbTableNames table, const QString &where, const QVariantList &whereArgs) override;
    // For work that needs the connection itself (an authorizer).
    sqlite3 *connection() const { return m_db; }

private:
    sqlite3 *m_db;
};

// Runs every statement of sql on db with the arguments bound to the first one.
DbRows executeSql(sqlite3 *db, const QString &sql, const QVariantList &arguments);

// Prepares the statements of sql one after another, in one linear pass, and
// hands each to run. Fails where one does not prepare, and where the text stops
// advancing (a NUL ends what SQLite reads).
void forEachStatement(sqlite3 *db, const QByteArray &sql, const std::function<void(sqlite3_stmt *)> &run);

// The standard defences on a connection: defensive mode (no writable schema,
// no journal tricks), untrusted schema, no extension loading, no FTS3
// tokenizer pointers. Applied at every open; safe to apply again.
void hardenConnection(sqlite3 *db);

} // namespace quillion::shared

namespace quillion {
using namespace shared;
}
