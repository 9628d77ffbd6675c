/*
 * Turns two SQLite content databases into an ordered list of SQL statements, stores such lists as
 * JSON batch files, and serves them over HTTP. A batch leads from one update key to another, so
 * the files in a folder form chains that a client follows one download at a time. The diff reads
 * both schemas, drops what is gone or changed, then creates objects and writes rows; its
 * statements must run in the order given. The update and contact routes share a wrapper that
 * checks headers, turns exceptions into error answers and records the request. The batch folder is
 * read again for each update query that carries a key, so new files count without a restart.
 */
#include "publisher_server.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QHttpServerResponse>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QSet>
#include <QUrlQuery>
#include <sqlite3.h>
#include <stdexcept>

namespace quillion::tools {

namespace {

using Status = QHttpServerResponder::StatusCode;

std::runtime_error failure(const QString &text) { return std::runtime_error(text.toStdString()); }

// The same message goes in twice, as "message" and as "error.detail"; keep both in step when
// changing the shape.
QHttpServerResponse errorAnswer(Status status, const QString &message)
{
    // The envelope the client rejects, with the detail it shows to the user.
    const QJsonObject body{{QStringLiteral("status"), QStringLiteral("error")},
                           {QStringLiteral("message"), message},
                           {QStringLiteral("error"), QJsonObject{{QStringLiteral("detail"), message}}}};
    return QHttpServerResponse(body, status);
}

// Header names are compared without regard to case, as HTTP requires. The first match wins, and a
// missing header looks the same as an empty one.
QByteArray header(const QHttpServerRequest &request, const QByteArray &name)
{
    for (const auto &[key, value] : request.headers()) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

// ---- content database diff ----

struct Db {
    sqlite3 *handle = nullptr;
    explicit Db(const QString &path)
    {
        if (sqlite3_open_v2(path.toUtf8().constData(), &handle, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
            // The text is copied before the close, since SQLite owns the buffer behind
            // sqlite3_errmsg. The handle is null only when SQLite could not allocate it.
            const QString message = handle ? QString::fromUtf8(sqlite3_errmsg(handle)) : QStringLiteral("out of memory");
            // A constructor that throws never gets its destructor run, so the handle has to be
            // closed here.
            sqlite3_close_v2(handle);
            throw failure(QStringLiteral("Cannot open %1: %2").arg(path, message));
        }
    }
    ~Db() { sqlite3_close_v2(handle); }
    Db(const Db &) = delete;
    Db &operator=(const Db &) = delete;
};

// Owns one prepared statement. Declare it after the connection it uses, so that it is finalized
// first.
struct Stmt {
    sqlite3_stmt *handle = nullptr;
    Stmt(sqlite3 *db, const QString &sql)
    {
        if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &handle, nullptr) != SQLITE_OK)
            throw failure(QStringLiteral("%1: %2").arg(sql, QString::fromUtf8(sqlite3_errmsg(db))));
    }
    ~Stmt() { sqlite3_finalize(handle); }
    // True while a row is available; the column readers are valid only after a true result and
    // until the next step.
    bool step() { return sqlite3_step(handle) == SQLITE_ROW; }
    QString text(int i) const { return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(handle, i))); }
};

// Makes a name usable as an SQL identifier whatever characters it holds, by doubling inner quotes:
// a"b becomes "a""b".
QString quoted(const QString &name)
{
    QString q = name;
    q.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

// Writes column i of the current row as SQL source text. diffRows also compares rows by these
// texts, so a change of format here changes what counts as a difference.
QString literal(sqlite3_stmt *stmt, int i)
{
    switch (sqlite3_column_type(stmt, i)) {
    case SQLITE_NULL: return QStringLiteral("NULL");
    case SQLITE_INTEGER: return QString::number(sqlite3_column_int64(stmt, i));
    // 17 significant digits are enough to restore any finite double exactly; 0.1 is written as
    // 0.10000000000000001.
    case SQLITE_FLOAT: return QString::number(sqlite3_column_double(stmt, i), 'g', 17);
    case SQLITE_BLOB: {
        // The length is passed explicitly because a blob may contain zero bytes. Bytes 0A FF
        // become X'0aff'.
        const QByteArray bytes(static_cast<const char *>(sqlite3_column_blob(stmt, i)), sqlite3_column_bytes(stmt, i));
        return QStringLiteral("X'") + QString::fromLatin1(bytes.toHex()) + QLatin1Char('\'');
    }
    default: {
        QString text = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, i)),
                                          sqlite3_column_bytes(stmt, i));
        // A single quote inside an SQL string is written twice: it's becomes 'it''s'.
        text.replace(QLatin1Char('\''), QLatin1String("''"));
        return QLatin1Char('\'') + text + QLatin1Char('\'');
    }
    }
}

// One row of sqlite_master. The table field is the owning table for an index or trigger, and the
// object's own name for a table or view.
struct SchemaObject {
    QString type;
    QString table;
    QString sql;
};

// Tables and indexes by name, without SQLite's own, virtual tables and their
// shadow tables, and the reader's tables.
QMap<QString, SchemaObject> schemaOf(sqlite3 *db)
{
    static const QSet<QString> reader{QStringLiteral("xenon_bookmark"), QStringLiteral("xenon_note"),
                                      QStringLiteral("xenon_annotation2")};
    QMap<QString, SchemaObject> objects;
    QStringList virtualTables;
    // Indexes that SQLite makes by itself for UNIQUE or PRIMARY KEY have no SQL text; they come
    // back with their table, so the NULL filter leaves them out.
    Stmt s(db, QStringLiteral("SELECT type, name, tbl_name, sql FROM sqlite_master WHERE sql IS NOT NULL "
                              "AND type IN ('table', 'index', 'trigger', 'view') ORDER BY rowid"));
    while (s.step()) {
        const QString name = s.text(1);
        const SchemaObject o{s.text(0), s.text(2), s.text(3)};
        // Testing the owning table rather than the name also skips indexes and triggers that
        // belong to the reader's tables.
        if (name.startsWith(QLatin1String("sqlite_")) || reader.contains(o.table))
            continue;
        if (o.type == QLatin1String("table") && o.sql.startsWith(QLatin1String("CREATE VIRTUAL"), Qt::CaseInsensitive)) {
            virtualTables << name;
            continue;
        }
        objects.insert(name, o);
    }
    // A second pass, so it does not matter whether a shadow table was listed before or after its
    // virtual table. For a virtual table docs, this removes docs_content, and also indexes on it,
    // because the owning table is compared.
    for (const QString &v : std::as_const(virtualTables)) {
        for (auto it = objects.begin(); it != objects.end();) {
            // erase() already returns the next entry, so the iterator moves on by itself only in
            // the other branch.
            if (it.value().table.startsWith(v + QLatin1Char('_')))
                it = objects.erase(it);
            else
                ++it;
        }
    }
    return objects;
}

QStringList columnsOf(sqlite3 *db, const QString &table)
{
    QStringList columns;
    Stmt s(db, QStringLiteral("SELECT name FROM pragma_table_info(?)"));
    const QByteArray name = table.toUtf8();
    sqlite3_bind_text(s.handle, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
    while (s.step())
        columns << s.text(0);
    return columns;
}

// Rows of a table by rowid, each as its SQL literals; the update key row is left out.
QMap<qint64, QStringList> rowsOf(sqlite3 *db, const QString &table, const QStringList &columns)
{
    QStringList selected;
    for (const QString &c : columns)
        selected << quoted(c);
    // The rowid identifies a row across both databases, so the table must have one; a table
    // without it makes the prepare throw. All rows are held in memory, and the map keeps them
    // sorted by rowid, which makes the output order repeatable.
    QString sql = QStringLiteral("SELECT rowid, %1 FROM %2").arg(selected.join(QLatin1Char(',')), quoted(table));
    // The key travels beside the statements, as the batch's "to" value, so a changed key alone
    // yields no statement. IS NOT keeps rows whose key is NULL, where <> would drop them.
    if (table == QLatin1String("xenon_config"))
        sql += QStringLiteral(" WHERE key IS NOT 'updatekey'");
    QMap<qint64, QStringList> rows;
    Stmt s(db, sql);
    while (s.step()) {
        QStringList values;
        // Result column 0 is the rowid, so table column i is found at i + 1.
        for (int i = 0; i < columns.size(); ++i)
            values << literal(s.handle, i + 1);
        rows.insert(sqlite3_column_int64(s.handle, 0), values);
    }
    return rows;
}

// The values must already be SQL literals in the order of the columns. The rowid is written
// explicitly, so that later batches can address the same row by it.
QString insertRow(const QString &table, const QStringList &columns, qint64 rowid, const QStringList &values)
{
    QStringList names{QStringLiteral("rowid")};
    for (const QString &c : columns)
        names << quoted(c);
    // All three parts go in with a single arg() call, so a value that contains text like %1 is not
    // taken for a placeholder.
    return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
        .arg(quoted(table), names.join(QLatin1Char(',')), (QStringList{QString::number(rowid)} + values).join(QLatin1Char(',')));
}

// Appends the statements that turn the old rows into the new ones. With old rows 1:'a', 2:'b' and
// new rows 2:'c', 3:'d' it gives a DELETE for 1, an UPDATE for 2 and an INSERT for 3.
void diffRows(sqlite3 *oldDb, sqlite3 *newDb, const QString &table, QStringList &out)
{
    // The new database's columns serve for both sides. That holds because the caller comes here
    // only when both CREATE texts are equal; otherwise the old table might lack a column.
    const QStringList columns = columnsOf(newDb, table);
    const QMap<qint64, QStringList> before = rowsOf(oldDb, table, columns);
    const QMap<qint64, QStringList> after = rowsOf(newDb, table, columns);
    // Deletes come first, so a unique value held by a removed row is free before another row takes
    // it.
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        if (!after.contains(it.key()))
            out << QStringLiteral("DELETE FROM %1 WHERE rowid = %2").arg(quoted(table)).arg(it.key());
    }
    for (auto it = after.cbegin(); it != after.cend(); ++it) {
        const auto old = before.constFind(it.key());
        if (old == before.cend()) {
            out << insertRow(table, columns, it.key(), it.value());
            continue;
        }
        QStringList sets;
        for (int i = 0; i < columns.size(); ++i) {
            // Both lists were built from the same columns, so position i means the same column in
            // each. Only changed columns enter the SET list, and an unchanged row gives no
            // statement.
            if (old.value().at(i) != it.value().at(i))
                sets << quoted(columns.at(i)) + QStringLiteral(" = ") + it.value().at(i);
        }
        if (!sets.isEmpty())
            out << QStringLiteral("UPDATE %1 SET %2 WHERE rowid = %3").arg(quoted(table), sets.join(QStringLiteral(", "))).arg(it.key());
    }
}

// Fills a table that the batch has just created, so there are no old rows to compare.
void allRows(sqlite3 *db, const QString &table, QStringList &out)
{
    const QStringList columns = columnsOf(db, table);
    const QMap<qint64, QStringList> rows = rowsOf(db, table, columns);
    for (auto it = rows.cbegin(); it != rows.cend(); ++it)
        out << insertRow(table, columns, it.key(), it.value());
}

} // namespace

// Accepts a file only as a whole: a parse error, a missing field or a single statement that is not
// a string throws. Other members are ignored.
UpdateBatchFile readBatchFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw failure(QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()));
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    // For broken JSON or a top-level array this is an empty object, so reading fields from it is
    // harmless and the check below refuses the file.
    const QJsonObject o = doc.object();
    if (error.error != QJsonParseError::NoError || !o.value(QStringLiteral("from")).isString()
        || !o.value(QStringLiteral("to")).isString() || !o.value(QStringLiteral("statements")).isArray())
        throw failure(QStringLiteral("%1 is not a batch file (from, to, statements)").arg(path));
    UpdateBatchFile batch{o.value(QStringLiteral("from")).toString(), o.value(QStringLiteral("to")).toString(), {}};
    for (const QJsonValue &v : o.value(QStringLiteral("statements")).toArray()) {
        if (!v.isString())
            throw failure(QStringLiteral("%1: every statement must be a text").arg(path));
        batch.statements << v.toString();
    }
    return batch;
}

void writeBatchFile(const QString &path, const UpdateBatchFile &batch)
{
    const QJsonObject o{{QStringLiteral("from"), batch.from},
                        {QStringLiteral("to"), batch.to},
                        {QStringLiteral("statements"), QJsonArray::fromStringList(batch.statements)}};
    // QSaveFile writes to a temporary file and puts it in place in commit(). A failed write keeps
    // the old batch, and a server reading the folder meanwhile does not see half a file.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(o).toJson()) < 0 || !file.commit())
        throw failure(QStringLiteral("Cannot write %1: %2").arg(path, file.errorString()));
}

// Name order fixes which batch is found first when two share the same "from" key. A missing folder
// gives an empty list, while one bad file throws and so fails the whole read.
QList<UpdateBatchFile> readBatchFolder(const QString &folder)
{
    QList<UpdateBatchFile> batches;
    const QDir dir(folder);
    for (const QString &name : dir.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name))
        batches << readBatchFile(dir.filePath(name));
    return batches;
}

// Builds the statements in two passes, drops and then creations. Schema objects are matched by
// name and compared by exact SQL text, so even a changed space in a CREATE TABLE means the table
// is dropped, created again and refilled. A table with equal text gets a row diff instead.
QStringList diffContentDatabases(const QString &oldPath, const QString &newPath)
{
    Db oldDb(oldPath);
    Db newDb(newPath);
    const QMap<QString, SchemaObject> before = schemaOf(oldDb.handle);
    const QMap<QString, SchemaObject> after = schemaOf(newDb.handle);
    QStringList out;
    // Gone or changed objects first (indexes and triggers before their tables).
    for (const QString &kind : {QStringLiteral("trigger"), QStringLiteral("view"), QStringLiteral("index"), QStringLiteral("table")}) {
        for (auto it = before.cbegin(); it != before.cend(); ++it) {
            if (it.value().type != kind)
                continue;
            const auto now = after.constFind(it.key());
            // A changed object is dropped here and created again below from its new text. IF
            // EXISTS lets the statement pass when the object is already gone.
            if (now == after.cend() || now.value().sql != it.value().sql)
                out << QStringLiteral("DROP %1 IF EXISTS %2").arg(kind.toUpper(), quoted(it.key()));
        }
    }
    // The reverse order of the drops: an index needs its table first. A new trigger comes after
    // all row changes, so it does not fire on them, and a new unique index is built over the final
    // rows.
    for (const QString &kind : {QStringLiteral("table"), QStringLiteral("index"), QStringLiteral("view"), QStringLiteral("trigger")}) {
        for (auto it = after.cbegin(); it != after.cend(); ++it) {
            if (it.value().type != kind)
                continue;
            const auto old = before.constFind(it.key());
            // Also false for an object missing from the old database, so new and changed objects
            // take the same path.
            const bool same = old != before.cend() && old.value().sql == it.value().sql;
            if (kind == QLatin1String("table")) {
                if (same) {
                    diffRows(oldDb.handle, newDb.handle, it.key(), out);
                } else {
                    out << it.value().sql;
                    allRows(newDb.handle, it.key(), out);
                }
            } else if (!same) {
                out << it.value().sql;
            }
        }
    }
    return out;
}

// Only registers the routes; nothing is reachable until listen() is called.
PublisherServer::PublisherServer(Options options, QObject *parent)
    : QObject(parent), m_options(std::move(options)), m_server(std::make_unique<QHttpServer>())
{
    setUpRoutes();
}

// Defined where the full QHttpServer type is included, which the unique_ptr needs to delete it.
PublisherServer::~PublisherServer() = default;

// Stores the port really bound, which differs from the option when that is 0. Throws when the
// server reports port 0, its sign of failure.
quint16 PublisherServer::listen()
{
    m_port = m_server->listen(m_options.address, m_options.port);
    if (m_port == 0)
        throw failure(QStringLiteral("Cannot listen on %1:%2").arg(m_options.address.toString()).arg(m_options.port));
    return m_port;
}

// Call after listen(), since it uses the bound port and not the requested one.
QString PublisherServer::baseUrl() const
{
    return QStringLiteral("http://%1:%2/api/").arg(m_options.address.toString()).arg(m_port);
}

void PublisherServer::setUpRoutes()
{
    // Every answer goes through here: headers checked, the request recorded.
    auto guarded = [this](const QHttpServerRequest &request, auto answer) -> QHttpServerResponse {
        // Only GET and POST routes use the wrapper, so anything but POST is recorded as GET. The
        // status stays 0 until the answer is known.
        Received r{request.method() == QHttpServerRequest::Method::Post ? QByteArrayLiteral("POST") : QByteArrayLiteral("GET"),
                   request.url().path(), request.url().query(), header(request, "Auth"), header(request, "Source"), 0};
        // An inner lambda, so that each early return still passes through the recording below;
        // refused requests are recorded too. Auth is tested first, so a request lacking both
        // headers gets 401, not 403.
        QHttpServerResponse response = [&]() -> QHttpServerResponse {
            if (r.auth.isEmpty())
                return errorAnswer(Status::Unauthorized, QStringLiteral("The Auth header is missing"));
            if (r.source != "Websi te")
                return errorAnswer(Status::Forbidden, QStringLiteral("Unknown Source"));
            // An unreadable or malformed batch file ends up here. The detail goes to the log, and
            // the client gets a general text.
            try {
                return answer();
            } catch (const std::exception &e) {
                qWarning("publisher: %s", e.what());
                return errorAnswer(Status::InternalServerError, QStringLiteral("The server could not read its updates"));
            }
        }();
        r.status = int(response.statusCode());
        m_received << r;
        return response;
    };

    m_server->route(QStringLiteral("/api/updates/count/"), QHttpServerRequest::Method::Get,
                    [this, guarded](const QHttpServerRequest &request) {
                        return guarded(request, [&]() -> QHttpServerResponse {
                            const QUrlQuery query(request.url());
                            if (!query.hasQueryItem(QStringLiteral("r_key")))
                                return errorAnswer(Status::BadRequest, QStringLiteral("r_key is required"));
                            // Percent escapes are decoded so the key can match the plain text in
                            // the batch files: a%2Fb is compared as a/b.
                            const QString key = query.queryItemValue(QStringLiteral("r_key"), QUrl::FullyDecoded);
                            const QList<UpdateBatchFile> batches = readBatchFolder(m_options.batchesFolder);
                            // A key is known if some batch starts or ends with it. The newest key
                            // appears only as a "to", so it is known with a count of 0.
                            bool known = false;
                            for (const UpdateBatchFile &b : batches)
                                known = known || b.from == key || b.to == key;
                            int count = 0;
                            QSet<QString> seen;
                            // Follows the chain from the client's key and counts its links. With
                            // batches A to B and B to C, key A gives 2, B gives 1 and C gives 0.
                            // The set of visited keys ends the loop when batches form a circle: A
                            // to B and B to A gives 2.
                            for (QString at = key; !seen.contains(at);) {
                                seen.insert(at);
                                const auto next = std::find_if(batches.cbegin(), batches.cend(),
                                                               [&](const UpdateBatchFile &b) { return b.from == at; });
                                if (next == batches.cend())
                                    break;
                                ++count;
                                at = next->to;
                            }
                            return QHttpServerResponse(QJsonObject{{QStringLiteral("msg"), known},
                                                                   {QStringLiteral("count"), known ? count : 0}});
                        });
                    });

    // Hands out one batch per request. The client asks again with the returned key to get the next
    // one, until the data array comes back empty.
    m_server->route(QStringLiteral("/api/updates/download/"), QHttpServerRequest::Method::Get,
                    [this, guarded](const QHttpServerRequest &request) {
                        return guarded(request, [&]() -> QHttpServerResponse {
                            const QUrlQuery query(request.url());
                            if (!query.hasQueryItem(QStringLiteral("r_key")))
                                return errorAnswer(Status::BadRequest, QStringLiteral("r_key is required"));
                            const QString key = query.queryItemValue(QStringLiteral("r_key"), QUrl::FullyDecoded);
                            bool known = false;
                            for (const UpdateBatchFile &b : readBatchFolder(m_options.batchesFolder)) {
                                // The first match in file name order is served, the same choice
                                // the count route makes, so both walk the same chain.
                                if (b.from == key)
                                    return QHttpServerResponse(QJsonObject{
                                        {QStringLiteral("key"), b.to},
                                        {QStringLiteral("data"), QJsonArray::fromStringList(b.statements)}});
                                // This matters only if no batch starts at the key. The loop has
                                // then seen all files, so the order of the files cannot hide a
                                // match.
                                known = known || b.to == key;
                            }
                            if (!known)
                                return errorAnswer(Status::NotFound, QStringLiteral("Unknown update key"));
                            // Up to date: nothing to run, the key stays.
                            return QHttpServerResponse(QJsonObject{{QStringLiteral("key"), key}, {QStringLiteral("data"), QJsonArray()}});
                        });
                    });

    m_server->route(QStringLiteral("/api/contact/"), QHttpServerRequest::Method::Post,
                    [this, guarded](const QHttpServerRequest &request) {
                        return guarded(request, [&]() -> QHttpServerResponse {
                            // A body that is not a JSON object becomes an empty object and is
                            // refused below with "r_name is required".
                            const QJsonObject body = QJsonDocument::fromJson(request.body()).object();
                            QJsonObject stored;
                            for (const char *field : {"r_name", "r_from", "r_subject", "r_body"}) {
                                const QJsonValue v = body.value(QLatin1String(field));
                                // The field must be present and a string, but may be empty. Only
                                // these four are copied, so extra members of the body are not
                                // stored.
                                if (!v.isString())
                                    return errorAnswer(Status::BadRequest, QStringLiteral("%1 is required").arg(QLatin1String(field)));
                                stored.insert(QLatin1String(field), v);
                            }
                            stored.insert(QStringLiteral("auth"), QString::fromUtf8(header(request, "Auth")));
                            stored.insert(QStringLiteral("received"), QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs));
                            // The result is not checked here, because a folder that could not be
                            // made shows up as a failed open below.
                            QDir().mkpath(m_options.messagesFolder);
                            const QString name = QStringLiteral("%1-%2.json")
                                                     .arg(QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmsszzz")))
                                                     .arg(++m_messageCount);
                            QSaveFile file(QDir(m_options.messagesFolder).filePath(name));
                            if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(stored).toJson()) < 0 || !file.commit())
                                return errorAnswer(Status::InternalServerError, QStringLiteral("The message could not be stored"));
                            return QHttpServerResponse(QJsonObject{{QStringLiteral("status"), QStringLiteral("ok")}});
                        });
                    });

    // Unknown paths: a bare 404, no envelope.
    m_server->setMissingHandler([this](const QHttpServerRequest &request, QHttpServerResponder &&responder) {
        m_received << Received{QByteArrayLiteral("?"), request.url().path(), request.url().query(), header(request, "Auth"),
                               header(request, "Source"), 404};
        responder.write(QByteArrayLiteral("Not found"), "text/plain", Status::NotFound);
    });
}

} // namespace quillion::tools
