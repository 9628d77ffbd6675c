/*
 * Serves the content database through SQLite, with statements queued to a pool of one thread so
 * that they run one after another. When there is no user file yet but a seed path is given, init
 * opens the shipped file for reading while a second pool copies it; the connection moves to the
 * copy when that is done, or earlier waits for it when a statement wants to write. The public
 * operations submit a closure, await its outcome and let rethrowMapped turn a failure into an
 * AppException, whereas init passes failures on as they are. Worker jobs share the Connection by
 * shared_ptr, and m_alive tells late callbacks whether the object still exists.
 */
#include "shared/services/local_db_sqflite_impl.h"
#include "shared/services/sqlite_exception.h"
#include "utils/exception.h"
#include "utils/logger.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QCoro/QCoroFuture>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>
#include <climits>
#include <future>
#include <sqlite3.h>

#if defined(Q_OS_LINUX)
#include <cerrno>
#include <unistd.h>
#endif

namespace quillion::shared {

QString tableName(LocalDbTableNames table)
{
    switch (table) {
    case LocalDbTableNames::annotation: return QStringLiteral("xenon_annotation2");
    case LocalDbTableNames::bookmark: return QStringLiteral("xenon_bookmark");
    case LocalDbTableNames::note: return QStringLiteral("xenon_note");
    }
    // Reached only with a value outside the enumeration. The switch has no default, so a compiler
    // can warn when a new table is left out.
    return {};
}

// The first match wins, so the order counts: an open failure whose text holds "no such table: " is
// reported as a missing table, not as a failed opening. The texts compared are SQLite's own
// English messages; "UNIQUE constraint failed: xenon_note.id", for example, becomes "Data already
// exists".
QString messageForDatabaseFailure(const SqliteException &e)
{
    const QString &t = e.message();
    if (e.kind() == SqliteException::Kind::closed)
        return QCoreApplication::translate("LocalDbSqfliteImpl", "Database is closed");
    if (t.contains(QLatin1String("duplicate column name: ")))
        return QCoreApplication::translate("LocalDbSqfliteImpl", "Duplicate column");
    if (t.contains(QLatin1String("no such table: ")))
        return QCoreApplication::translate("LocalDbSqfliteImpl", "No such table");
    if (t.contains(QLatin1String("NOT NULL constraint failed: "), Qt::CaseInsensitive))
        return QCoreApplication::translate("LocalDbSqfliteImpl", "Not null constraint");
    if (e.kind() == SqliteException::Kind::open)
        return QCoreApplication::translate("LocalDbSqfliteImpl", "Open failed");
    if (t.contains(QLatin1String("readonly")))
        return QCoreApplication::translate("LocalDbSqfliteImpl", "Read only");
    if (t.contains(QLatin1String("syntax error")))
        return QCoreApplication::translate("LocalDbSqfliteImpl", "Syntax error");
    if (t.contains(QLatin1String("UNIQUE constraint failed: "), Qt::CaseInsensitive))
        return QCoreApplication::translate("LocalDbSqfliteImpl", "Data already exists");
    return QCoreApplication::translate("LocalDbSqfliteImpl", "Unknown error");
}

namespace {

// Call this straight after the failing SQLite call: code and message are read from the connection,
// and the next call on it may replace them.
[[noreturn]] void throwSqlite(sqlite3 *db, SqliteException::Kind kind = SqliteException::Kind::statement)
{
    const int code = db ? sqlite3_extended_errcode(db) : SQLITE_MISUSE;
    const QString msg = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("out of memory");
    throw SqliteException(kind, code, msg);
}

// index counts from 1, as SQLite does. Whole numbers and booleans are stored as 64-bit integers,
// and a type not listed here, a QString for example, as the UTF-8 form of its toString().
void bindValue(sqlite3 *db, sqlite3_stmt *stmt, int index, const QVariant &v)
{
    int rc;
    // In Qt 6 isNull() does not ask the held value: a null QString is bound as empty text, while a
    // QVariant without a value becomes SQL NULL.
    if (!v.isValid() || v.isNull()) {
        rc = sqlite3_bind_null(stmt, index);
    } else {
        switch (v.typeId()) {
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Long:
        case QMetaType::ULong:
        case QMetaType::Short:
        case QMetaType::UShort:
            rc = sqlite3_bind_int64(stmt, index, v.toLongLong());
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            rc = sqlite3_bind_double(stmt, index, v.toDouble());
            break;
        case QMetaType::QByteArray: {
            const QByteArray b = v.toByteArray();
            // SQLITE_TRANSIENT makes SQLite take its own copy; b is destroyed at the end of this
            // case, before the statement is stepped.
            rc = sqlite3_bind_blob64(stmt, index, b.constData(), sqlite3_uint64(b.size()), SQLITE_TRANSIENT);
            break;
        }
        default: {
            const QByteArray s = v.toString().toUtf8();
            rc = sqlite3_bind_text64(stmt, index, s.constData(), sqlite3_uint64(s.size()), SQLITE_TRANSIENT, SQLITE_UTF8);
            break;
        }
        }
    }
    if (rc != SQLITE_OK)
        throwSqlite(db);
}

// Copies the value out, because SQLite's pointers hold only until the next step. Taking the length
// from sqlite3_column_bytes keeps text with a NUL inside it whole, and SQL NULL comes back as an
// invalid QVariant.
QVariant columnValue(sqlite3_stmt *stmt, int i)
{
    switch (sqlite3_column_type(stmt, i)) {
    case SQLITE_INTEGER: return QVariant(qint64(sqlite3_column_int64(stmt, i)));
    case SQLITE_FLOAT: return QVariant(sqlite3_column_double(stmt, i));
    case SQLITE_TEXT:
        return QVariant(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, i)),
                                          sqlite3_column_bytes(stmt, i)));
    case SQLITE_BLOB:
        return QVariant(QByteArray(static_cast<const char *>(sqlite3_column_blob(stmt, i)), sqlite3_column_bytes(stmt, i)));
    default: return QVariant();
    }
}

// Finalizes the statement on each way out, a throw from binding or stepping included.
// sqlite3_finalize does nothing with a null pointer, so a statement that was not compiled needs no
// test.
struct StatementGuard {
    sqlite3_stmt *stmt = nullptr;
    ~StatementGuard() { sqlite3_finalize(stmt); }
};

// A quote inside the name is doubled, so the name cannot end early: a"b becomes "a""b".
QString quoteIdentifier(const QString &name)
{
    QString q = name;
    q.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

// After close() the pointer is null; this turns it into the kind that messageForDatabaseFailure
// reports as a closed database.
void ensureOpen(sqlite3 *db)
{
    if (!db)
        throw SqliteException(SqliteException::Kind::closed, SQLITE_MISUSE, QStringLiteral("database is closed"));
}

// The low byte of an extended code is the primary code: SQLITE_BUSY_RECOVERY is 261, and 261 &
// 0xff is 5, SQLITE_BUSY.
bool isBusy(int code) { return (code & 0xff) == SQLITE_BUSY || (code & 0xff) == SQLITE_LOCKED; }

[[noreturn]] void throwInUse(const QString &path)
{
    throw ContentFileInUse(QCoreApplication::translate("LocalDbSqfliteImpl",
                                                       "Another program is using the content file. Close it and try again.\n%1")
                               .arg(QDir::toNativeSeparators(path)),
                           path);
}

// Opens the content file and checks that it holds the reader's tables before
// anything is written to it; read-write also stamps the version. A file that
// cannot be written is opened for reading only and says so in cannotWrite.
sqlite3 *openContent(const QString &path, int version, bool readOnly, std::atomic<bool> *cannotWrite = nullptr)
{
    // Checked first because SQLite's own error for a folder would not tell the user what is in the
    // way.
    if (QFileInfo(path).isDir())
        throw AppException(QCoreApplication::translate("LocalDbSqfliteImpl",
                                                       "The content file cannot be opened: %1 is a folder, not a file. "
                                                       "Move that folder away and start the reader again.")
                               .arg(QDir::toNativeSeparators(path)));
    sqlite3 *db = nullptr;
    // The shipped file never changes under us: immutable skips locking.
    const QByteArray name = readOnly ? QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded).toUtf8()
                                           + QByteArrayLiteral("?immutable=1")
                                     : path.toUtf8();
    // Without SQLITE_OPEN_CREATE a missing file is an error and no empty database is left behind.
    // SQLITE_OPEN_URI makes SQLite read the shipped file's name as a URI, which the immutable
    // parameter needs.
    const int flags = readOnly ? SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_FULLMUTEX
                               : SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX;
    const int rc = sqlite3_open_v2(name.constData(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        const QString msg = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
        const int code = db ? sqlite3_extended_errcode(db) : rc;
        // SQLite usually hands out a connection even when opening fails. It is closed only after
        // message and code have been read from it.
        sqlite3_close_v2(db);
        throw SqliteException(SqliteException::Kind::open, code, msg);
    }
    // From here on errors carry extended codes, which is why isBusy and isReadOnlyFailure compare
    // the low byte.
    sqlite3_extended_result_codes(db, 1);
    hardenConnection(db);
    // Another connection's short lock makes writes wait instead of failing.
    sqlite3_busy_timeout(db, 5000);
    // The tables the reader needs; an empty or foreign file is refused before
    // anything (the version stamp included) is written to it.
    static const QStringList contentTables = {
        QStringLiteral("xenon_data"),     QStringLiteral("xenon_reference"), QStringLiteral("xenon_index"),
        QStringLiteral("xenon_bookmark"), QStringLiteral("xenon_note"),      QStringLiteral("xenon_annotation2"),
        QStringLiteral("xenon_config")};
    // Starts with the full list and loses each table that is found; what is left is missing.
    QStringList missing = contentTables;
    // Opening does not yet read the content, so a file that is no database usually comes to light
    // at this first query.
    try {
        for (const DbRow &row : executeSql(db, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'"), {}))
            missing.removeAll(row.value(QStringLiteral("name")).toString());
    } catch (const SqliteException &e) {
        // The handle has no owner until it is returned, so each failing path has to close it. The
        // exception holds its own code and can still be asked afterwards.
        sqlite3_close_v2(db);
        // Locked by another program past the busy time-out: in use, not damaged.
        if (isBusy(e.code()))
            throwInUse(path);
        throw ContentFileInvalid(
            QCoreApplication::translate("LocalDbSqfliteImpl",
                                        "The content file is damaged: it is not a database the reader can open.\n%1")
                .arg(QDir::toNativeSeparators(path)),
            path);
    }
    if (!missing.isEmpty()) {
        sqlite3_close_v2(db);
        // All seven names left means that none of the tables exists. With only xenon_note absent,
        // one name is left and the message for an incomplete file lists it.
        const bool empty = missing.size() == contentTables.size();
        throw ContentFileInvalid(
            (empty ? QCoreApplication::translate("LocalDbSqfliteImpl",
                                                 "The content file is empty or holds something else: none of the "
                                                 "encyclopedia's tables are in it.\n%1")
                   : QCoreApplication::translate("LocalDbSqfliteImpl",
                                                 "The content file is incomplete: the tables %1 are missing.\n%2")
                         .arg(missing.join(QStringLiteral(", "))))
                .arg(QDir::toNativeSeparators(path)),
            path);
    }
    // SQLite opens a file it may not write for reading only.
    const bool writable = readOnly || sqlite3_db_readonly(db, "main") != 1;
    // Only init's direct opening passes this flag; openShipped and useCopy leave it null.
    if (cannotWrite)
        *cannotWrite = !writable;
    try {
        // Reading the header also proves the file is a database at all.
        const DbRows current = executeSql(db, QStringLiteral("PRAGMA user_version"), {});
        if (!readOnly && writable
            && (current.isEmpty() || current.first().value(QStringLiteral("user_version")).toInt() != version))
            executeSql(db, QStringLiteral("PRAGMA user_version = %1").arg(version), {});
    } catch (const SqliteException &e) {
        sqlite3_close_v2(db);
        if (isBusy(e.code()))
            throwInUse(path);
        throw SqliteException(SqliteException::Kind::open, e.code(), e.message());
    }
    return db;
}

// runOn takes this failure as the sign that a statement wanted to write to the shipped file.
bool isReadOnlyFailure(const SqliteException &e) { return (e.code() & 0xff) == SQLITE_READONLY; }

} // namespace

void hardenConnection(sqlite3 *db)
{
    for (const int option : {SQLITE_DBCONFIG_DEFENSIVE, SQLITE_DBCONFIG_TRUSTED_SCHEMA, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION,
                             SQLITE_DBCONFIG_ENABLE_FTS3_TOKENIZER}) {
        const int on = option == SQLITE_DBCONFIG_DEFENSIVE ? 1 : 0;
        sqlite3_db_config(db, option, on, nullptr);
    }
}

// Compiles and runs one statement at a time, moving cursor to the tail SQLite reports. A statement
// is compiled only after the one before it has run, so it may use a table which that one created.
// An exception from run ends the loop; statements already run are not undone here.
void forEachStatement(sqlite3 *db, const QByteArray &sql, const std::function<void(sqlite3_stmt *)> &run)
{
    ensureOpen(db);
    const char *cursor = sql.constData();
    const char *end = cursor + sql.size();
    while (cursor < end) {
        StatementGuard g;
        const char *tail = nullptr;
        // The length parameter is an int, so a longer remainder is capped at INT_MAX.
        if (sqlite3_prepare_v2(db, cursor, int(std::min<qsizetype>(end - cursor, INT_MAX)), &g.stmt, &tail) != SQLITE_OK)
            throwSqlite(db);
        // SQLite stops at a NUL. If tail has not moved past cursor, the loop would compile the
        // same spot for ever.
        if (!tail || tail <= cursor)
            throw SqliteException(SqliteException::Kind::statement, SQLITE_ERROR,
                                  QStringLiteral("unrecognized token: a NUL character in the statement"));
        cursor = tail;
        if (g.stmt) // else only white space or a comment was left
            run(g.stmt);
    }
}

// Runs each statement in sql and gathers the rows of them all into one list. The arguments are
// bound to the first statement alone, so placeholders belong there.
DbRows executeSql(sqlite3 *db, const QString &sql, const QVariantList &arguments)
{
    DbRows rows;
    bool first = true;
    forEachStatement(db, sql.toUtf8(), [&](sqlite3_stmt *stmt) {
        if (first) {
            // The counts must agree before anything is stepped: two values for a single "?" throw
            // "expected 1 bound values, got 2", and that statement does not run.
            const int expected = sqlite3_bind_parameter_count(stmt);
            if (expected != arguments.size())
                throw SqliteException(SqliteException::Kind::statement, SQLITE_RANGE,
                                      QStringLiteral("expected %1 bound values, got %2").arg(expected).arg(arguments.size()));
            for (int i = 0; i < arguments.size(); ++i)
                bindValue(db, stmt, i + 1, arguments.at(i));
            first = false;
        }
        const int columns = sqlite3_column_count(stmt);
        for (;;) {
            const int rc = sqlite3_step(stmt);
            if (rc == SQLITE_DONE)
                break;
            if (rc != SQLITE_ROW)
                throwSqlite(db);
            DbRow row;
            // A row is a map keyed by column name. When a join yields two columns of the same name
            // the later one replaces the earlier, so such queries need AS.
            for (int i = 0; i < columns; ++i)
                row.insert(QString::fromUtf8(sqlite3_column_name(stmt, i)), columnValue(stmt, i));
            rows.append(std::move(row));
        }
    });
    return rows;
}

// One thread makes m_pool a queue: jobs run in the order they were submitted, and -1 keeps that
// thread from expiring. The copy has a pool of its own so that reads go on beside it.
LocalDbSqfliteImpl::LocalDbSqfliteImpl(Options options) : m_options(std::move(options))
{
    m_pool.setMaxThreadCount(1);
    m_pool.setExpiryTimeout(-1);
    m_copyPool.setMaxThreadCount(1);
}

// The order matters. Callbacks are disarmed and the copy is cancelled first; the copy pool is then
// awaited before m_pool, because its job ends by queuing one more there. Only when both are idle
// is the connection closed, as no thread can be using it any more.
LocalDbSqfliteImpl::~LocalDbSqfliteImpl()
{
    *m_alive = false;
    // A first-start copy still running stops; its temporary file goes with it.
    m_connection->cancelled = true;
    m_copyPool.waitForDone();
    m_pool.waitForDone();
    if (m_connection->db)
        sqlite3_close_v2(m_connection->db);
    m_connection->db = nullptr;
}

// On Linux this is usually ~/.local/share/QLN/radon0.12. On Windows the base folder includes the
// organization and application names, so changing either of them changes where the file is looked
// for.
QString LocalDbSqfliteImpl::defaultDatabasePath()
{
#if defined(Q_OS_WIN)
    const QString base = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
#elif defined(Q_OS_MACOS)
    const QString base = QDir::homePath() + QStringLiteral("/Library");
#else
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
#endif
    return base + QStringLiteral("/QLN/radon0.12");
}

// Returns the name the file was given. A name already taken gets a counter: after
// ".damaged-<stamp>" come ".damaged-<stamp>-2" and "-3", so an earlier kept file is not replaced.
QString LocalDbSqfliteImpl::moveAside(const QString &path)
{
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString kept = path + QStringLiteral(".damaged-") + stamp;
    for (int n = 2; QFileInfo::exists(kept); ++n)
        kept = path + QStringLiteral(".damaged-%1-%2").arg(stamp).arg(n);
    // A journal left beside the bad file would otherwise be played into the
    // fresh copy at its first open.
    for (const QString &suffix : {QStringLiteral("-journal"), QStringLiteral("-wal"), QStringLiteral("-shm")}) {
        if (QFileInfo::exists(path + suffix) && !QFile::rename(path + suffix, kept + suffix))
            throw AppException(QCoreApplication::translate("LocalDbSqfliteImpl", "Cannot move %1 aside")
                                   .arg(QDir::toNativeSeparators(path + suffix)));
    }
    // The database goes last: if a journal cannot be moved, the exception leaves the database
    // under its own name.
    if (QFileInfo::exists(path) && !QFile::rename(path, kept))
        throw AppException(
            QCoreApplication::translate("LocalDbSqfliteImpl", "Cannot move %1 aside").arg(QDir::toNativeSeparators(path)));
    return kept;
}

namespace {

// QSaveFile writes a temporary file beside the target, syncs it and renames
// it into place on commit: a copy broken off half-way leaves no database.
void openCopyTarget(QSaveFile &file)
{
    const QString path = file.fileName();
    const QFileInfo info(path);
    // mkpath creates the missing parents as well, and succeeds when the folder is already there.
    if (!QDir().mkpath(info.absolutePath()))
        throw AppException(QCoreApplication::translate("LocalDbSqfliteImpl", "Cannot create the folder %1").arg(info.absolutePath()));
    if (!file.open(QIODevice::WriteOnly))
        throw AppException(QCoreApplication::translate("LocalDbSqfliteImpl", "Cannot create %1: %2").arg(path, file.errorString()));
}

} // namespace

// On a short write the throw comes before commit, so the QSaveFile is destroyed uncommitted and
// nothing appears at path.
void LocalDbSqfliteImpl::copySeed(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    openCopyTarget(file);
    if (file.write(bytes) != bytes.size() || !file.commit())
        throw AppException(QCoreApplication::translate("LocalDbSqfliteImpl", "Cannot write %1: %2").arg(path, file.errorString()));
}

// Copies in two stages: on Linux the kernel does as much as it can, and the buffered loop, the
// whole copy elsewhere, does the rest. done carries the position from one to the other. An empty
// cancelled function means the copy cannot be stopped.
void LocalDbSqfliteImpl::copySeedFile(const QString &seedPath, const QString &path, const std::function<bool()> &cancelled)
{
    QFile source(seedPath);
    if (!source.open(QIODevice::ReadOnly))
        throw AppException(QStringLiteral("Unable to load asset: \"%1\"").arg(QStringLiteral("assets/radon0.12")));
    QSaveFile file(path);
    openCopyTarget(file);
    // Returns the exception instead of throwing it, so each place of use reads as a throw. The
    // reason is evaluated before cancelWriting runs, which may change the file's own error.
    const auto failed = [&](const QString &why) {
        file.cancelWriting();
        return AppException(QCoreApplication::translate("LocalDbSqfliteImpl", "Cannot write %1: %2").arg(path, why));
    };
    const auto stop = [&] {
        if (cancelled && cancelled()) {
            file.cancelWriting();
            throw AppException(QCoreApplication::translate("LocalDbSqfliteImpl", "The copy of the content was stopped"));
        }
    };
    const qint64 size = source.size();
    qint64 done = 0;
#if defined(Q_OS_LINUX)
    // The kernel copies (or shares the blocks, where the file system can);
    // chunks keep a cancel prompt.
    constexpr qint64 chunk = 16 << 20;
    // Each round asks for at most 16 << 20 = 16777216 bytes. The null offsets make the kernel read
    // and move the positions of the two descriptors themselves.
    for (;;) {
        stop();
        const ssize_t n = ::copy_file_range(source.handle(), nullptr, file.handle(), nullptr, size_t(chunk), 0);
        if (n > 0) {
            done += n;
            continue;
        }
        // Zero normally means the end of the source. Should done still be short of size, the
        // buffered loop carries on.
        if (n == 0)
            break;
        if (errno == EINTR)
            continue;
        // Not supported between these two files: the plain copy below goes on
        // from where this one ended.
        if (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP || errno == EPERM)
            break;
        throw failed(QString::fromLocal8Bit(strerror(errno)));
    }
    // The kernel moved the descriptors without Qt knowing, so both files are set to the same
    // place: after two full chunks that is byte 33554432.
    if (done > 0 && (!source.seek(done) || !file.seek(done)))
        throw failed(file.errorString());
#endif
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    // Going by atEnd() as well as size also copies what was added to the source after its size was
    // read.
    while (done < size || !source.atEnd()) {
        stop();
        const qint64 n = source.read(buffer.data(), buffer.size());
        if (n < 0)
            throw failed(source.errorString());
        // A source that became shorter never reaches size; without this the loop would not end.
        if (n == 0)
            break;
        if (file.write(buffer.constData(), n) != n)
            throw failed(file.errorString());
        done += n;
    }
    // A cancel that came during the last block still counts: past this point the file appears
    // under its final name.
    stop();
    if (!file.commit())
        throw AppException(QCoreApplication::translate("LocalDbSqfliteImpl", "Cannot write %1: %2").arg(path, file.errorString()));
}

// Runs on the worker thread. While the shipped file is in use, work can run twice: an insert fails
// as read-only, useCopy waits for the copy, and the insert is run again there. Work must therefore
// be repeatable and leave nothing behind outside the database when it fails.
template <class R>
R LocalDbSqfliteImpl::runOn(Connection &connection, const std::function<R(sqlite3 *)> &work)
{
    if (!connection.shipped)
        return work(connection.db);
    try {
        return work(connection.db);
    } catch (const SqliteException &e) {
        if (!isReadOnlyFailure(e))
            throw;
    }
    // It wanted to write: nothing was written (the shipped file is read-only),
    // so it runs again on the user's copy once that is there.
    useCopy(connection);
    return work(connection.db);
}

// Moves the connection from the shipped file to the user's copy. It runs on the worker thread,
// called by runOn or by the job queued after the copy; whichever comes second finds shipped
// already false and returns. A failure is kept, so later writes get the same error at once while
// reads stay with the shipped file.
void LocalDbSqfliteImpl::useCopy(Connection &connection)
{
    if (!connection.shipped)
        return;
    if (connection.copyFailure)
        std::rethrow_exception(connection.copyFailure);
    try {
        // Blocks the worker until the copy has ended, and rethrows the copier's exception if it
        // failed.
        connection.copyDone.get();
        sqlite3 *db = openContent(connection.path, connection.version, false);
        // Opened before the shipped file's connection closes: the new one
        // never has the old one's address.
        sqlite3_close_v2(connection.db);
        connection.db = db;
        connection.shipped = false;
    } catch (...) {
        // Stopped because the reader closes: nothing to report.
        if (!connection.cancelled)
            logError(QStringLiteral("The content could not be copied; reading the shipped file"), std::current_exception());
        // Kept as an AppException because rethrowMapped passes that type on unchanged, so the
        // caller sees this text.
        QString why = describeException(std::current_exception());
        connection.copyFailure = std::make_exception_ptr(AppException(
            QCoreApplication::translate("LocalDbSqfliteImpl", "The content could not be copied, so nothing can be saved until the next start: %1")
                .arg(why)));
        std::rethrow_exception(connection.copyFailure);
    }
    // Still on the worker thread; the callback itself posts to the application's thread.
    if (connection.opened)
        connection.opened();
}

// The job owns copies of the Connection pointer and of work and does not capture this, so it can
// finish without the object.
template <class R>
QFuture<DbOutcome<R>> LocalDbSqfliteImpl::submit(std::function<R(sqlite3 *)> work)
{
    const std::shared_ptr<Connection> connection = m_connection;
    return submitToWorker(&m_pool, [connection, work]() { return runOn<R>(*connection, work); });
}

// Returns false when the shipped file cannot be opened in place, and init then copies before it
// opens. On true, reads can start at once while the copy runs behind them.
QCoro::Task<bool> LocalDbSqfliteImpl::openShipped(int version)
{
    const std::shared_ptr<Connection> connection = m_connection;
    const QString seed = m_options.seedPath;
    // The version is passed as 0 because opening for reading neither compares nor writes the
    // stamp.
    QFuture<WorkerOutcome<void>> opening = submitToWorker(&m_pool, [connection, seed] {
        connection->db = openContent(seed, 0, true);
        connection->shipped = true;
    });
    WorkerOutcome<void> opened = co_await opening;
    if (opened.failure) {
        logError(QStringLiteral("The shipped content cannot be read in place; copying it first"), opened.failure);
        co_return false;
    }
    // path, version, opened and copyDone are all set before the copy job starts, since useCopy
    // reads them on the worker thread.
    connection->path = m_options.databasePath;
    connection->version = version;
    const std::shared_ptr<bool> alive = m_alive;
    LocalDbSqfliteImpl *self = this;
    // Called on the worker, it only posts to the application's thread. alive is tested when the
    // posted call arrives, because the object may be destroyed in between.
    connection->opened = [alive, self] {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [alive, self] {
                if (!*alive)
                    return;
                self->m_readingShipped = false;
                if (self->m_onOpened)
                    self->m_onOpened();
            },
            Qt::QueuedConnection);
    };
    m_readingShipped = true;
    auto promise = std::make_shared<std::promise<void>>();
    connection->copyDone = promise->get_future().share();
    const SeedCopier copier = m_copier ? m_copier : SeedCopier(&LocalDbSqfliteImpl::copySeedFile);
    const QString path = m_options.databasePath;
    // The plain pointer stays valid for the copy job: the destructor waits for the copy pool
    // before m_pool is destroyed.
    QThreadPool *worker = &m_pool;
    m_copyPool.start([connection, promise, copier, seed, path, worker] {
        // Both outcomes settle the promise, so a write waiting in useCopy wakes up whether the
        // copy succeeded or not.
        try {
            copier(seed, path, [connection] { return connection->cancelled.load(); });
            promise->set_value();
        } catch (...) {
            promise->set_exception(std::current_exception());
        }
        // Reads move to the copy as soon as it is there, not at the first write.
        worker->start([connection] {
            // useCopy has already stored the failure for the next write. It must not leave the
            // job, as an exception escaping a pool thread would end the program.
            try {
                useCopy(*connection);
            } catch (...) {
            }
        });
    });
    co_return true;
}

// label names the operation in the log. The value is only taken when there is no failure.
template <class R>
R LocalDbSqfliteImpl::unwrap(DbOutcome<R> outcome, const QString &label)
{
    if (outcome.failure)
        rethrowMapped(outcome.failure, label);
    return std::move(outcome.value);
}

// Takes one of three ways. An existing file is opened for reading and writing; without one, the
// shipped file is read in place if there is a seed path; failing that, the seed is copied to the
// path first and then opened. After waiting, m_alive is checked, since the object may have been
// destroyed meanwhile.
QCoro::Task<void> LocalDbSqfliteImpl::init()
{
    const QString path = m_options.databasePath;
    const bool exists = QFileInfo::exists(path);
    const std::shared_ptr<bool> alive = m_alive;
    const auto closedWhileOpening = [] {
        return AppException(QCoreApplication::translate("LocalDbSqfliteImpl", "The database was closed while opening"));
    };

    bool ok = false;
    // Checked before any file is opened or copied. " 12 " is accepted as 12, while "1.2", "12a"
    // and an empty text are refused.
    const int version = m_options.buildNumber.trimmed().toInt(&ok, 10);
    if (!ok)
        throw AppException(QCoreApplication::translate("LocalDbSqfliteImpl", "Build number \"%1\" is not an integer").arg(m_options.buildNumber));

    if (exists) {
        logInfo(QStringLiteral("---Opening existing db---"));
    } else {
        logInfo(QStringLiteral("---Creating new db from asset---"));
        if (!m_options.seedPath.isEmpty()) {
            // The shipped file answers at once while the copy runs.
            QCoro::Task<bool> shipped = openShipped(version);
            const bool reading = co_await std::move(shipped);
            if (!*alive)
                throw closedWhileOpening();
            // m_onOpened is not called on this way out; it follows through connection->opened once
            // the copy is in use.
            if (reading)
                co_return;
        }
        // Futures are named: GCC 12 destroys temporaries of a co_await
        // expression twice, and these lambdas own copies of the seed and path.
        QFuture<DbOutcome<bool>> copying;
        if (!m_options.seedPath.isEmpty()) {
            const QString seedPath = m_options.seedPath;
            copying = submitToWorker(&m_pool, [seedPath, path] {
                copySeedFile(seedPath, path);
                return true;
            });
        } else {
            // loadSeed runs here, on the calling thread; only the writing goes to the worker.
            const QByteArray seed = m_options.loadSeed();
            copying = submitToWorker(&m_pool, [path, seed] {
                copySeed(path, seed);
                return true;
            });
        }
        DbOutcome<bool> copied = co_await copying;
        if (copied.failure)
            std::rethrow_exception(copied.failure);
        if (!*alive)
            throw closedWhileOpening();
    }

    // Failures of init reach start-up as they are, not mapped.
    const std::shared_ptr<Connection> connection = m_connection;
    QFuture<DbOutcome<bool>> opening = submitToWorker(&m_pool, [connection, path, version] {
        connection->db = openContent(path, version, false, &connection->cannotWrite);
        return true;
    });
    DbOutcome<bool> opened = co_await opening;
    if (opened.failure)
        std::rethrow_exception(opened.failure);
    // The gateway went while the file opened: its destructor closed it.
    if (!*alive)
        throw closedWhileOpening();
    if (m_onOpened)
        m_onOpened();
}

// Closing is queued like any other job, so statements submitted earlier still finish. Those
// submitted later find a null pointer and fail as closed. A second close does nothing, since
// sqlite3_close_v2 accepts null.
QCoro::Task<void> LocalDbSqfliteImpl::close()
{
    const std::shared_ptr<Connection> connection = m_connection;
    QFuture<void> closed = QtConcurrent::run(&m_pool, [connection] {
        sqlite3_close_v2(connection->db);
        connection->db = nullptr;
        // A copy that ends later is not opened.
        connection->shipped = false;
    });
    co_await closed;
}

// Ends by throwing an AppException in each case. SQLite failures get a translated text,
// AppExceptions pass unchanged, programming errors become "Unknown error" and the rest keep their
// description. The original is logged before it is replaced, because the new exception carries
// only a message.
void LocalDbSqfliteImpl::rethrowMapped(std::exception_ptr failure, const QString &label)
{
    try {
        std::rethrow_exception(failure);
    } catch (const SqliteException &e) {
        logError(QStringLiteral("Error in LocalDbSqfliteImpl.") + label, failure);
        const QString message = messageForDatabaseFailure(e);
        logWarning(QStringLiteral("code: %1").arg(e.code()));
        throw AppException(message);
    } catch (const AppException &) {
        throw;
    } catch (...) {
        if (isProgrammingError(failure)) {
            logError(QStringLiteral("Unknown error in LocalDbSqfliteImpl.") + label, failure);
            throw AppException(QCoreApplication::translate("LocalDbSqfliteImpl", "Unknown error"));
        }
        logError(QStringLiteral("Exception in LocalDbSqfliteImpl.") + label, failure);
        throw AppException(describeException(failure));
    }
}

// The counterpart of submit for work without a result; it takes the same way through runOn, so it
// too may be repeated on the copy.
QCoro::Task<void> LocalDbSqfliteImpl::runOnWorker(std::function<void(sqlite3 *)> work, QString label)
{
    const std::shared_ptr<Connection> connection = m_connection;
    // A named future and a copied function: GCC 12 destroys temporaries of a
    // co_await expression twice.
    QFuture<WorkerOutcome<void>> done = submitToWorker(&m_pool, [connection, work] { runOn<void>(*connection, work); });
    WorkerOutcome<void> outcome = co_await done;
    if (outcome.failure)
        rethrowMapped(outcome.failure, label);
}

// The closure holds its own copies of the statement and its values, as it runs later on another
// thread.
QCoro::Task<DbRows> LocalDbSqfliteImpl::rawQuery(QString sql, QVariantList arguments)
{
    QFuture<DbOutcome<DbRows>> future = submit<DbRows>([sql, arguments](sqlite3 *db) { return executeSql(db, sql, arguments); });
    DbOutcome<DbRows> outcome = co_await future;
    co_return unwrap(std::move(outcome), QStringLiteral("rawQuery"));
}

// The log calls this operation "get", and remove is logged as "delete".
QCoro::Task<DbRows> LocalDbSqfliteImpl::getRows(LocalDbTableNames table, QString where, QVariantList whereArgs)
{
    QFuture<DbOutcome<DbRows>> future = submit<DbRows>(
        [table, where, whereArgs](sqlite3 *db) { return SqliteExecutor(db).getRows(table, where, whereArgs); });
    DbOutcome<DbRows> outcome = co_await future;
    co_return unwrap(std::move(outcome), QStringLiteral("get"));
}

QCoro::Task<qint64> LocalDbSqfliteImpl::insert(LocalDbTableNames table, QVariantMap json)
{
    QFuture<DbOutcome<qint64>> future =
        submit<qint64>([table, json](sqlite3 *db) { return SqliteExecutor(db).insert(table, json); });
    DbOutcome<qint64> outcome = co_await future;
    co_return unwrap(std::move(outcome), QStringLiteral("insert"));
}

QCoro::Task<int> LocalDbSqfliteImpl::remove(LocalDbTableNames table, QString where, QVariantList whereArgs)
{
    QFuture<DbOutcome<int>> future = submit<int>(
        [table, where, whereArgs](sqlite3 *db) { return SqliteExecutor(db).remove(table, where, whereArgs); });
    DbOutcome<int> outcome = co_await future;
    co_return unwrap(std::move(outcome), QStringLiteral("delete"));
}

// The whole transaction is a single job, so no other statement of this object can come in between.
// work must keep to the executor it is given: a call back into this object would queue behind this
// very job, and waiting for it would never end.
QCoro::Task<void> LocalDbSqfliteImpl::transaction(std::function<void(LocalDbExecutor &)> work)
{
    QFuture<DbOutcome<bool>> future = submit<bool>([work](sqlite3 *db) {
        // IMMEDIATE: the write lock is taken up front, so a reader elsewhere
        // makes us wait (busy time-out) rather than fail half-way.
        executeSql(db, QStringLiteral("BEGIN IMMEDIATE"), {});
        try {
            SqliteExecutor executor(db);
            work(executor);
            // COMMIT stands inside the try block, so a commit that fails is rolled back as well.
            executeSql(db, QStringLiteral("COMMIT"), {});
        } catch (...) {
            // After some errors, a full disk for instance, SQLite has already rolled back by
            // itself; autocommit is then on again and a second ROLLBACK would only fail.
            if (!sqlite3_get_autocommit(db))
                sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }
        return true;
    });
    DbOutcome<bool> outcome = co_await future;
    unwrap(std::move(outcome), QStringLiteral("transaction"));
}

DbRows SqliteExecutor::rawQuery(const QString &sql, const QVariantList &arguments)
{
    return executeSql(m_db, sql, arguments);
}

// where is put into the statement as it stands, so values belong in whereArgs: "id = ?" with 7
// runs SELECT * FROM "xenon_note" WHERE id = ?. It must not be empty, because a bare WHERE is an
// error.
DbRows SqliteExecutor::getRows(LocalDbTableNames table, const QString &where, const QVariantList &whereArgs)
{
    const QString sql = QStringLiteral("SELECT * FROM ") + quoteIdentifier(tableName(table)) + QStringLiteral(" WHERE ") + where;
    return executeSql(m_db, sql, whereArgs);
}

// One loop fills all three lists, so column, mark and value stay in step, in the map's key order:
// id and text give ("id","text") VALUES (?,?). An empty map gives empty brackets, which SQLite
// rejects.
qint64 SqliteExecutor::insert(LocalDbTableNames table, const QVariantMap &json)
{
    QStringList columns;
    QStringList marks;
    QVariantList values;
    for (auto it = json.cbegin(); it != json.cend(); ++it) {
        columns << quoteIdentifier(it.key());
        marks << QStringLiteral("?");
        values << it.value();
    }
    // The arg() overload with several texts replaces all marks in one pass, so a "%2" inside a
    // column name is not taken for a mark.
    const QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                            .arg(quoteIdentifier(tableName(table)), columns.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
    executeSql(m_db, sql, values);
    // The row id belongs to the connection's latest insert, so it has to be read before another
    // one runs; the single worker thread sees to that.
    return qint64(sqlite3_last_insert_rowid(m_db));
}

// Returns the number of rows deleted, 0 when none matched. The where text follows the same rule as
// in getRows.
int SqliteExecutor::remove(LocalDbTableNames table, const QString &where, const QVariantList &whereArgs)
{
    const QString sql = QStringLiteral("DELETE FROM ") + quoteIdentifier(tableName(table)) + QStringLiteral(" WHERE ") + where;
    executeSql(m_db, sql, whereArgs);
    return sqlite3_changes(m_db);
}

} // namespace quillion::shared
