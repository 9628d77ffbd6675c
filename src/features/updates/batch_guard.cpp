/*
 * Runs a batch of content SQL on a SQLite connection, letting through only the actions and
 * functions on an allow-list. runContentBatch opens a GuardScope, which installs batchAuthorizer
 * for as long as the texts run and puts the connection's settings back when it closes. The
 * authorizer can only answer yes or no to SQLite, so it leaves the reason in a GuardState, and the
 * runner uses that to tell a refusal from an ordinary SQL error. A last look at the schema then
 * catches views and triggers that name the reader's tables. Nothing here rolls back: undoing a
 * half-run batch is up to the caller's transaction.
 */
#include "features/updates/batch_guard.h"
#include "shared/services/local_db_sqflite_impl.h"
#include "shared/services/sqlite_exception.h"
#include "utils/exception.h"
#include "utils/logger.h"

#include <QCoreApplication>
#include <QSet>
#include <sqlite3.h>

namespace quillion::features {

namespace {

// Compares whole names without regard to case, as SQLite itself does with table names, so other
// spellings of a reader's table in a batch are still recognised.
bool isReaderTable(const char *name)
{
    if (!name)
        return false;
    for (const LocalDbTableNames table : {LocalDbTableNames::annotation, LocalDbTableNames::bookmark, LocalDbTableNames::note}) {
        if (sqlite3_stricmp(name, tableName(table).toUtf8().constData()) == 0)
            return true;
    }
    return false;
}

// A null database counts as main, because SQLite gives none for some actions; "temp" or an
// attached name does not.
bool isMain(const char *database) { return !database || sqlite3_stricmp(database, "main") == 0; }

// Has to outlive the GuardScope that hands its address to SQLite.
struct GuardState {
    QByteArray refused; // what the authorizer turned down, for the log
};

// SQLITE_DENY makes the whole statement fail to compile, whereas SQLITE_IGNORE would let it go on
// with parts left out. The text is what the log later shows: a DELETE on table t gives "action 9 t
// ", with the second argument empty because SQLite passes null there.
int deny(GuardState *state, int action, const char *arg1, const char *arg2)
{
    state->refused = "action " + QByteArray::number(action) + ' ' + QByteArray(arg1 ? arg1 : "") + ' '
                     + QByteArray(arg2 ? arg2 : "");
    return SQLITE_DENY;
}

// Allows what a content batch is made of and nothing else. Actions not named
// here (pragmas, attachments, virtual tables, temporary objects, transaction
// control, ANALYZE) are refused.
int batchAuthorizer(void *user, int action, const char *arg1, const char *arg2, const char *database, const char *)
{
    auto *state = static_cast<GuardState *>(user);
    switch (action) {
    case SQLITE_SELECT:
    case SQLITE_RECURSIVE:
        return SQLITE_OK;
    // SQLite also reports the tables read underneath a view, so selecting through a view is judged
    // by the real table.
    case SQLITE_READ:
        return isReaderTable(arg1) ? deny(state, action, arg1, arg2) : SQLITE_OK;
    case SQLITE_INSERT:
    case SQLITE_UPDATE:
    case SQLITE_DELETE:
    case SQLITE_CREATE_TABLE:
    case SQLITE_DROP_TABLE:
        return isMain(database) && !isReaderTable(arg1) ? SQLITE_OK : deny(state, action, arg1, arg2);
    // These actions carry the table in arg2: for indexes and triggers arg1 is the object's own
    // name, for ALTER TABLE it is the database. Testing arg1 as above would miss a trigger on a
    // reader's table.
    case SQLITE_CREATE_INDEX:
    case SQLITE_DROP_INDEX:
    case SQLITE_CREATE_TRIGGER:
    case SQLITE_DROP_TRIGGER:
    case SQLITE_ALTER_TABLE:
        return isMain(database) && !isReaderTable(arg2) ? SQLITE_OK : deny(state, action, arg1, arg2);
    case SQLITE_CREATE_VIEW:
    case SQLITE_DROP_VIEW:
    case SQLITE_REINDEX: // CREATE INDEX asks for it
        return isMain(database) ? SQLITE_OK : deny(state, action, arg1, arg2);
    // The function's name comes in arg2. It is lowered before the lookup, since SQL may write
    // SUBSTR or substr, so names in batchFunctions() must be lower case to match. The set is built
    // once, on first use.
    case SQLITE_FUNCTION: {
        static const QSet<QByteArray> allowed = [] {
            QSet<QByteArray> names;
            for (const QString &name : batchFunctions())
                names.insert(name.toUtf8());
            return names;
        }();
        return arg2 && allowed.contains(QByteArray(arg2).toLower()) ? SQLITE_OK : deny(state, action, arg1, arg2);
    }
    default:
        return deny(state, action, arg1, arg2);
    }
}

bool queryOnly(sqlite3 *db)
{
    const DbRows rows = executeSql(db, QStringLiteral("PRAGMA query_only"), {});
    return !rows.isEmpty() && rows.first().value(QStringLiteral("query_only")).toInt() != 0;
}

// The authorizer for the batch only; the connection's own settings are put
// back on the way out, refused or not.
class GuardScope {
public:
    GuardScope(sqlite3 *db, GuardState *state) : m_db(db), m_queryOnly(queryOnly(db))
    {
        sqlite3_set_authorizer(db, batchAuthorizer, state);
    }
    ~GuardScope()
    {
        sqlite3_set_authorizer(m_db, nullptr, nullptr);
        // Runs before the query_only comparison, so the value found at the start has the last
        // word.
        hardenConnection(m_db);
        // The scope may be closing because of an exception, and a second one leaving the
        // destructor would terminate the program. A failure to restore is therefore logged, not
        // thrown.
        try {
            if (queryOnly(m_db) != m_queryOnly)
                executeSql(m_db, QStringLiteral("PRAGMA query_only = %1").arg(m_queryOnly ? 1 : 0), {});
        } catch (...) {
            logError(QStringLiteral("The connection's settings could not be put back after an update"), std::current_exception());
        }
    }
    GuardScope(const GuardScope &) = delete;
    GuardScope &operator=(const GuardScope &) = delete;

private:
    sqlite3 *m_db;
    bool m_queryOnly;
};

// The reason and the first 200 characters of the text go to the log only; the exception carries
// the one general message.
[[noreturn]] void refuse(const QString &why, const QString &text)
{
    logWarning(QStringLiteral("Update refused: ") + why + QStringLiteral(": ") + text.left(200));
    throw AppException(batchRefusedMessage());
}

// A view or trigger left by the batch could reach the reader's tables later,
// when no authorizer is watching.
void refuseObjectsOnReaderTables(sqlite3 *db)
{
    // Builds one LIKE condition per table, with the names bound as parameters. The match is on a
    // substring of the object's SQL, so a longer word that contains a table's name is refused too.
    // It looks at all views and triggers in the schema, not just those the batch made.
    QStringList conditions;
    QVariantList names;
    for (const LocalDbTableNames table : {LocalDbTableNames::annotation, LocalDbTableNames::bookmark, LocalDbTableNames::note}) {
        conditions << QStringLiteral("sql LIKE ?");
        names << QStringLiteral("%") + tableName(table) + QStringLiteral("%");
    }
    const DbRows rows = executeSql(db,
                                   QStringLiteral("SELECT name FROM sqlite_master WHERE type IN ('trigger', 'view') AND (")
                                       + conditions.join(QStringLiteral(" OR ")) + QLatin1Char(')'),
                                   names);
    if (!rows.isEmpty())
        refuse(QStringLiteral("it reaches the reader's tables"), rows.first().value(QStringLiteral("name")).toString());
}

} // namespace

QString batchRefusedMessage()
{
    return QCoreApplication::translate("UpdatesService", "The update contains a statement that is not allowed");
}

const QStringList &batchFunctions()
{
    // Plain values, text and dates, and what ALTER TABLE calls itself (those
    // cannot be called outside it).
    static const QStringList names{
        QStringLiteral("abs"),          QStringLiteral("avg"),          QStringLiteral("char"),
        QStringLiteral("coalesce"),     QStringLiteral("count"),        QStringLiteral("date"),
        QStringLiteral("datetime"),     QStringLiteral("format"),       QStringLiteral("glob"),
        QStringLiteral("group_concat"), QStringLiteral("hex"),          QStringLiteral("ifnull"),
        QStringLiteral("iif"),          QStringLiteral("instr"),        QStringLiteral("julianday"),
        QStringLiteral("length"),       QStringLiteral("like"),         QStringLiteral("lower"),
        QStringLiteral("ltrim"),        QStringLiteral("max"),          QStringLiteral("min"),
        QStringLiteral("nullif"),       QStringLiteral("printf"),       QStringLiteral("quote"),
        QStringLiteral("replace"),      QStringLiteral("round"),        QStringLiteral("rtrim"),
        QStringLiteral("strftime"),     QStringLiteral("substr"),       QStringLiteral("substring"),
        QStringLiteral("sum"),          QStringLiteral("time"),         QStringLiteral("total"),
        QStringLiteral("trim"),         QStringLiteral("typeof"),       QStringLiteral("unicode"),
        QStringLiteral("unixepoch"),    QStringLiteral("upper"),        QStringLiteral("zeroblob"),
        QStringLiteral("sqlite_rename_column"), QStringLiteral("sqlite_rename_table"), QStringLiteral("sqlite_rename_test"),
        QStringLiteral("sqlite_rename_quotefix"), QStringLiteral("sqlite_drop_column"),
    };
    return names;
}

void runContentBatch(sqlite3 *db, const QStringList &texts, const BatchLimits &limits, const std::function<void(int)> &ran)
{
    GuardState state;
    // Counts across all texts, not per text. With a limit of 3 and two texts of two statements
    // each, the second text's first statement is number 3 and runs; its second is number 4 and is
    // refused before it is stepped.
    qint64 count = 0;
    {
        GuardScope scope(db, &state);
        for (int i = 0; i < int(texts.size()); ++i) {
            const QString &text = texts.at(i);
            // SQLite stops reading SQL at a NUL, so whatever followed it would be dropped without
            // an error.
            if (text.contains(QChar(0)))
                refuse(QStringLiteral("a NUL character"), text);
            const QByteArray bytes = text.toUtf8();
            // Measured on the UTF-8 form of the whole text, which may hold several statements. The
            // default is 67,108,864 bytes, and a text of exactly that size passes. 40 million
            // two-byte letters make 80 million bytes and do not.
            if (bytes.size() > limits.maxStatementBytes)
                refuse(QStringLiteral("a statement of %1 bytes").arg(bytes.size()), text);
            try {
                forEachStatement(db, bytes, [&](sqlite3_stmt *stmt) {
                    if (++count > limits.maxStatements)
                        refuse(QStringLiteral("more than %1 statements").arg(limits.maxStatements), text);
                    int rc;
                    // Rows are thrown away, but a statement that yields them must still be stepped
                    // to its end to take full effect.
                    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
                    }
                    if (rc != SQLITE_DONE)
                        throw SqliteException(SqliteException::Kind::statement, sqlite3_extended_errcode(db),
                                              QString::fromUtf8(sqlite3_errmsg(db)));
                });
            } catch (const SqliteException &e) {
                // A recorded refusal means the authorizer caused the error, so it becomes the
                // general refusal. Otherwise, as with a broken constraint or a syntax error, the
                // SQLite exception goes on unchanged.
                if (!state.refused.isEmpty())
                    refuse(e.message() + QLatin1Char(' ') + QString::fromUtf8(state.refused), text);
                throw;
            }
            if (ran)
                ran(i);
        }
    }
    refuseObjectsOnReaderTables(db);
}

} // namespace quillion::features
