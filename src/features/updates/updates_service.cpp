#include "features/updates/updates_service.h"
#include "features/annotations/annotation_html.h"
#include "shared/services/local_db_sqflite_impl.h"
#include "shared/services/sqlite_exception.h"
#include "utils/exception.h"
#include "utils/logger.h"

#include <QCoreApplication>
#include <QCoro/QCoroFuture>
#include <QSet>
#include <QtConcurrent/QtConcurrentRun>
#include <sqlite3.h>
#include <stdexcept>

namespace quillion::features {

namespace {

const QString kUpdateKeyName = QStringLiteral("updatekey");

// Skips white space and SQL comments from at; answers the first position after them.
qsizetype skipBlank(const QString &text, qsizetype at)
{
    while (at < text.size()) {
        if (text.at(at).isSpace()) {
            ++at;
        } else if (text.mid(at, 2) == QLatin1String("--")) {
            const qsizetype end = text.indexOf(QLatin1Char('\n'), at);
            at = end < 0 ? text.size() : end + 1;
        } else if (text.mid(at, 2) == QLatin1String("/*")) {
            const qsizetype end = text.indexOf(QLatin1String("*/"), at + 2);
            at = end < 0 ? text.size() : end + 2;
        } else {
            break;
        }
    }
    return at;
}

QString firstKeyword(const QString &statement)
{
    qsizetype at = skipBlank(statement, 0);
    const qsizetype start = at;
    while (at < statement.size() && (statement.at(at).isLetter() || statement.at(at) == QLatin1Char('_')))
        ++at;
    return statement.mid(start, at - start).toUpper();
}

// The reader's own tables: a content update never writes them.
bool isReaderTable(const char *name)
{
    if (!name)
        return false;
    return sqlite3_stricmp(name, "xenon_bookmark") == 0 || sqlite3_stricmp(name, "xenon_note") == 0
           || sqlite3_stricmp(name, "xenon_annotation2") == 0;
}

// Refuses, for the batch only, what no content update needs and what reaches
// beyond the content: other database files, extensions, the reader's tables,
// transaction control, objects that outlive the batch on this connection.
int batchAuthorizer(void *, int action, const char *arg1, const char *arg2, const char *, const char *)
{
    switch (action) {
    case SQLITE_ATTACH:
    case SQLITE_DETACH:
    case SQLITE_TRANSACTION:
    case SQLITE_SAVEPOINT:
    case SQLITE_CREATE_TEMP_TRIGGER:
    case SQLITE_CREATE_TEMP_VIEW:
    case SQLITE_CREATE_TEMP_TABLE:
    case SQLITE_CREATE_TEMP_INDEX:
        return SQLITE_DENY;
    case SQLITE_FUNCTION:
        return arg2 && sqlite3_stricmp(arg2, "load_extension") == 0 ? SQLITE_DENY : SQLITE_OK;
    case SQLITE_PRAGMA:
        // Reading pragmas is harmless; these change how the file is kept.
        return arg1 && (sqlite3_stricmp(arg1, "writable_schema") == 0 || sqlite3_stricmp(arg1, "journal_mode") == 0)
                   ? SQLITE_DENY
                   : SQLITE_OK;
    case SQLITE_INSERT:
    case SQLITE_UPDATE:
    case SQLITE_DELETE:
    case SQLITE_DROP_TABLE:
        return isReaderTable(arg1) ? SQLITE_DENY : SQLITE_OK;
    case SQLITE_ALTER_TABLE:
    case SQLITE_CREATE_TRIGGER:
    case SQLITE_DROP_TRIGGER:
        return isReaderTable(arg2) ? SQLITE_DENY : SQLITE_OK;
    default:
        return SQLITE_OK;
    }
}

struct AuthorizerScope {
    sqlite3 *db;
    explicit AuthorizerScope(sqlite3 *d) : db(d) { sqlite3_set_authorizer(db, batchAuthorizer, nullptr); }
    ~AuthorizerScope() { sqlite3_set_authorizer(db, nullptr, nullptr); }
};

const QString kRefused = QStringLiteral("The update contains a statement that is not allowed");

void ensureAlive(const std::shared_ptr<bool> &alive)
{
    if (!*alive)
        throw AppException(QStringLiteral("The application is closing"));
}

QHash<int, QString> annotatedBodies(sqlite3 *db)
{
    QHash<int, QString> bodies;
    const DbRows rows = executeSql(
        db, QStringLiteral("SELECT d.id AS id, d.body AS body FROM xenon_data d WHERE d.id IN (SELECT data_id FROM xenon_annotation2)"),
        {});
    for (const DbRow &row : rows)
        bodies.insert(row.value(QStringLiteral("id")).toInt(), row.value(QStringLiteral("body")).toString());
    return bodies;
}

// A batch may leave triggers that write the reader's tables when a topic
// changes later (adding a mark writes a body): refused as well.
void refuseTriggersOnReaderTables(sqlite3 *db)
{
    const DbRows rows = executeSql(db,
                                   QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'trigger' AND "
                                                  "(sql LIKE '%xenon_bookmark%' OR sql LIKE '%xenon_note%' OR "
                                                  "sql LIKE '%xenon_annotation2%')"),
                                   {});
    if (!rows.isEmpty()) {
        logWarning(QStringLiteral("Update refused: trigger ") + rows.first().value(QStringLiteral("name")).toString()
                   + QStringLiteral(" writes the reader's tables"));
        throw AppException(kRefused);
    }
}

} // namespace

QString transactionControlIn(const QString &text)
{
    static const QSet<QString> control{QStringLiteral("BEGIN"),    QStringLiteral("COMMIT"),    QStringLiteral("END"),
                                       QStringLiteral("ROLLBACK"), QStringLiteral("SAVEPOINT"), QStringLiteral("RELEASE")};
    const QByteArray bytes = text.toUtf8();
    qsizetype start = 0;
    auto check = [&](qsizetype end) -> QString {
        const QString piece = QString::fromUtf8(bytes.mid(start, end - start));
        return control.contains(firstKeyword(piece)) ? piece.trimmed() : QString();
    };
    for (qsizetype at = 0; at < bytes.size(); ++at) {
        if (bytes.at(at) != ';')
            continue;
        // Complete only where SQLite would end the statement: not inside a
        // string, a comment or a trigger body.
        if (!sqlite3_complete(bytes.mid(start, at - start + 1).constData()))
            continue;
        if (const QString found = check(at + 1); !found.isEmpty())
            return found;
        start = at + 1;
    }
    return check(bytes.size());
}

int reapplyAnnotations(::sqlite3 *db, const QHash<int, QString> &bodiesBefore)
{
    int unplaced = 0;
    for (auto it = bodiesBefore.cbegin(); it != bodiesBefore.cend(); ++it) {
        const int topicId = it.key();
        const DbRows now = executeSql(db, QStringLiteral("SELECT body FROM xenon_data WHERE id = ?"), {topicId});
        const DbRows marks = executeSql(
            db, QStringLiteral("SELECT text, type FROM xenon_annotation2 WHERE data_id = ? ORDER BY id"), {topicId});
        if (now.isEmpty()) {
            unplaced += int(marks.size());
            continue;
        }
        const QString newBody = now.first().value(QStringLiteral("body")).toString();
        if (newBody == it.value())
            continue; // untouched by the batch: its marks are still there
        QString body = newBody;
        for (const DbRow &mark : marks) {
            const QString text = mark.value(QStringLiteral("text")).toString();
            const QString type = mark.value(QStringLiteral("type")).toString();
            const std::optional<QString> without = removeAnnotationFromBody(body, text, type);
            if (without && *without != body)
                continue; // the new text already carries this mark
            if (const std::optional<QString> marked = addAnnotationToBody(body, text, type))
                body = *marked;
            else
                ++unplaced; // the row stays: the passage may come back
        }
        if (body != newBody)
            executeSql(db, QStringLiteral("UPDATE xenon_data SET body = ? WHERE id = ?"), {body, topicId});
    }
    return unplaced;
}

QCoro::Task<QString> UpdatesServiceImpl::updateKey()
{
    QCoro::Task<DbRows> reading =
        m_db.rawQuery(QStringLiteral("SELECT val FROM xenon_config WHERE key = ? LIMIT 1"), {kUpdateKeyName});
    const DbRows rows = co_await std::move(reading);
    if (rows.isEmpty())
        throw std::runtime_error("No update key is stored");
    co_return rows.first().value(QStringLiteral("val")).toString();
}

QCoro::Task<std::optional<int>> UpdatesServiceImpl::getUpdatesCount()
{
    const std::shared_ptr<bool> alive = m_alive;
    const QString key = co_await updateKey();
    ensureAlive(alive);
    QCoro::Task<utils::HttpResponse> asking = m_dio.get(QStringLiteral("/updates/count/"), {{QStringLiteral("r_key"), key}});
    const utils::HttpResponse response = co_await std::move(asking);
    const QVariantMap answer = response.data.toMap();
    const QVariant msg = answer.value(QStringLiteral("msg"));
    if (msg.typeId() != QMetaType::Bool || !msg.toBool())
        co_return std::nullopt;
    co_return answer.value(QStringLiteral("count")).toInt();
}

QCoro::Task<UpdateBatch> UpdatesServiceImpl::downloadUpdates()
{
    const std::shared_ptr<bool> alive = m_alive;
    const QString key = co_await updateKey();
    ensureAlive(alive);
    QCoro::Task<utils::HttpResponse> asking =
        m_dio.get(QStringLiteral("/updates/download/"), {{QStringLiteral("r_key"), key}});
    const utils::HttpResponse response = co_await std::move(asking);
    const QVariantMap answer = response.data.toMap();
    const QVariant newKey = answer.value(QStringLiteral("key"));
    if (newKey.typeId() != QMetaType::QString)
        throw std::runtime_error("The update answer has no text \"key\"");
    // A batch can be long: its list is taken apart off the UI thread.
    const QVariant data = answer.value(QStringLiteral("data"));
    QFuture<std::optional<QStringList>> extracting = QtConcurrent::run([data]() -> std::optional<QStringList> {
        if (data.typeId() != QMetaType::QVariantList)
            return std::nullopt;
        const QVariantList items = data.toList();
        QStringList statements;
        statements.reserve(items.size());
        for (const QVariant &item : items) {
            if (item.typeId() != QMetaType::QString)
                return std::nullopt;
            statements << item.toString();
        }
        return statements;
    });
    const std::optional<QStringList> statements = co_await extracting;
    if (!statements)
        throw std::runtime_error("The update answer's \"data\" is not a list of texts");
    co_return UpdateBatch{newKey.toString(), *statements};
}

QCoro::Task<UpdateOutcome> UpdatesServiceImpl::applyUpdates(UpdateBatch batch, UpdateProgress onProgress)
{
    for (const QString &statement : std::as_const(batch.statements)) {
        if (const QString control = transactionControlIn(statement); !control.isEmpty()) {
            logWarning(QStringLiteral("Update refused: transaction control in a statement: ") + control.left(200));
            throw AppException(kRefused);
        }
    }

    // Progress goes from the worker to this thread through a relay object
    // that is deleted on this thread once nobody holds it.
    std::shared_ptr<QObject> relay(new QObject, [](QObject *o) { o->deleteLater(); });
    auto unplaced = std::make_shared<int>(0);
    const QStringList statements = batch.statements;
    const QString key = batch.key;
    const UpdateProgress progress = onProgress;
    const std::function<void(LocalDbExecutor &)> work = [statements, key, progress, relay, unplaced](LocalDbExecutor &executor) {
        // The authorizer needs the connection itself.
        auto *sqlite = dynamic_cast<SqliteExecutor *>(&executor);
        if (!sqlite)
            throw std::runtime_error("Updates need the SQLite gateway");
        sqlite3 *db = sqlite->connection();
        QHash<QString, int> firstIndex;
        // Walked backwards so the first of equal statements wins.
        for (int i = int(statements.size()) - 1; i >= 0; --i)
            firstIndex[statements.at(i)] = i;
        const QHash<int, QString> before = annotatedBodies(db);
        {
            AuthorizerScope authorizer(db);
            const int n = int(statements.size());
            for (int i = 0; i < n; ++i) {
                try {
                    executeSql(db, statements.at(i), {});
                } catch (const SqliteException &e) {
                    // Refused actions fail with SQLITE_AUTH; refused functions
                    // with a plain error saying so.
                    if ((e.code() & 0xff) == SQLITE_AUTH || e.message().startsWith(QLatin1String("not authorized"))) {
                        logWarning(QStringLiteral("Update refused: ") + e.message() + QStringLiteral(": ")
                                   + statements.at(i).left(200));
                        throw AppException(kRefused);
                    }
                    throw;
                }
                const int index = firstIndex.value(statements.at(i));
                if (progress)
                    QMetaObject::invokeMethod(relay.get(), [progress, index, n] { progress(index, n); }, Qt::QueuedConnection);
            }
        }
        refuseTriggersOnReaderTables(db);
        *unplaced = reapplyAnnotations(db, before);
        executeSql(db, QStringLiteral("UPDATE xenon_config SET val = ? WHERE key = ?"), {key, kUpdateKeyName});
        if (sqlite3_changes(db) == 0)
            throw std::runtime_error("No update key is stored");
    };
    const std::shared_ptr<bool> alive = m_alive;
    QCoro::Task<void> applying = m_db.transaction(work);
    co_await std::move(applying);
    ensureAlive(alive);
    // Progress posted by the worker comes before the news that it is done.
    QCoreApplication::sendPostedEvents(relay.get(), QEvent::MetaCall);
    m_bus.emitNew<UpdateEvent>();
    co_return UpdateOutcome{*unplaced};
}

} // namespace quillion::features
