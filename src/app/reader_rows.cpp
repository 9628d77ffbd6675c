/*
 * Salvages the reader's rows from an old database file into a fresh one. Each table is read from
 * both ends into a map keyed by rowid, then inserted row by row using the columns both sides have.
 * A read failure ends one pass and keeps the rows found so far, while a read-only target stops the
 * whole copy with an exception. Marks go back into the texts last, because that step works from
 * rows already inserted. The counts can then be turned into a translated sentence.
 */
#include "app/reader_rows.h"
#include "features/updates/updates_service.h"
#include "shared/services/local_db_sqflite_impl.h"
#include "shared/services/sqlite_exception.h"
#include "utils/logger.h"

#include <QCoreApplication>
#include <QHash>
#include <QSet>
#include <sqlite3.h>

namespace quillion::app {

namespace {

struct Source {
    sqlite3 *db = nullptr;
    // sqlite3_open_v2 can hand back a handle even when it fails, so closing here also covers the
    // early returns. Closing a null handle does nothing.
    ~Source() { sqlite3_close_v2(db); }
};

QStringList columnsOf(sqlite3 *db, const QString &table)
{
    QStringList columns;
    for (const DbRow &row : executeSql(db, QStringLiteral("SELECT name FROM pragma_table_info(?)"), {table}))
        columns << row.value(QStringLiteral("name")).toString();
    return columns;
}

// Rows of table by rowid, in one direction from a bound; stops at the first
// failure and keeps what came before it.
void readRows(sqlite3 *db, const QString &table, bool forwards, qint64 bound, QMap<qint64, DbRow> &rows)
{
    // SQLite cannot bind a table name, so it is spliced in and must come from the program's own
    // list. The alias keeps the key apart from the columns that * returns.
    const QString sql = QStringLiteral("SELECT rowid AS _rowid, * FROM \"%1\" WHERE rowid %2 ? ORDER BY rowid %3")
                            .arg(table, forwards ? QStringLiteral(">") : QStringLiteral("<"),
                                 forwards ? QStringLiteral("ASC") : QStringLiteral("DESC"));
    try {
        forEachStatement(db, sql.toUtf8(), [&](sqlite3_stmt *stmt) {
            sqlite3_bind_int64(stmt, 1, bound);
            // Anything but a row ends the loop, an error included; rows already in the map stay
            // there.
            while (sqlite3_step(stmt) == SQLITE_ROW) {
                DbRow row;
                for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
                    const char *name = sqlite3_column_name(stmt, i);
                    switch (sqlite3_column_type(stmt, i)) {
                    case SQLITE_INTEGER: row.insert(QString::fromUtf8(name), qint64(sqlite3_column_int64(stmt, i))); break;
                    case SQLITE_FLOAT: row.insert(QString::fromUtf8(name), sqlite3_column_double(stmt, i)); break;
                    case SQLITE_NULL: row.insert(QString::fromUtf8(name), QVariant()); break;
                    default:
                        row.insert(QString::fromUtf8(name),
                                   QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, i)),
                                                     sqlite3_column_bytes(stmt, i)));
                    }
                }
                // Taken out so that the stored row holds just the table's own columns.
                const qint64 rowid = row.take(QStringLiteral("_rowid")).toLongLong();
                // The backward pass has met the forward one, so the rest is known. With rowids 1
                // to 10 and 5 unreadable, the first pass gives 1 to 4 and this one 10 down to 6;
                // with no damage it stops at 10.
                if (!forwards && rows.contains(rowid))
                    return;
                rows.insert(rowid, row);
            }
        });
    } catch (const SqliteException &e) {
        logWarning(QStringLiteral("Reading %1 from the damaged file stopped: %2").arg(table, e.message()));
    }
}

int carryTable(sqlite3 *db, sqlite3 *from, const QString &table)
{
    QMap<qint64, DbRow> rows;
    readRows(from, table, true, std::numeric_limits<qint64>::min(), rows);
    readRows(from, table, false, std::numeric_limits<qint64>::max(), rows);
    // The fresh table decides the columns: one that the old file lacks is left out of the INSERT
    // and takes its default, and one that the fresh table lacks is dropped.
    const QStringList wanted = columnsOf(db, table);
    int carried = 0;
    for (auto it = rows.cbegin(); it != rows.cend(); ++it) {
        QStringList names;
        QStringList marks;
        QVariantList values;
        for (const QString &column : wanted) {
            if (!it.value().contains(column))
                continue;
            names << QLatin1Char('"') + column + QLatin1Char('"');
            marks << QStringLiteral("?");
            values << it.value().value(column);
        }
        try {
            executeSql(db, QStringLiteral("INSERT OR IGNORE INTO \"%1\" (%2) VALUES (%3)").arg(table, names.join(QLatin1Char(',')), marks.join(QLatin1Char(','))), values);
        } catch (const SqliteException &e) {
            // A read-only target is the caller's to handle; a row that does
            // not fit the fresh table (a constraint) is left behind.
            if ((e.code() & 0xff) == SQLITE_READONLY)
                throw;
            continue;
        }
        // Adds 0 when OR IGNORE skipped the row, so a row whose id is already taken is not counted
        // as carried.
        carried += sqlite3_changes(db);
    }
    return carried;
}

} // namespace

CarriedRows carryOverReaderRows(sqlite3 *db, const QString &fromPath)
{
    CarriedRows carried;
    Source source;
    if (sqlite3_open_v2(fromPath.toUtf8().constData(), &source.db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        carried.readable = false;
        return carried;
    }
    hardenConnection(source.db);
    QSet<QString> present;
    // Opening may succeed without reading the contents, so a file that is no database can come to
    // light as late as this query.
    try {
        for (const DbRow &row : executeSql(source.db, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'"), {}))
            present.insert(row.value(QStringLiteral("name")).toString());
    } catch (const SqliteException &) {
        carried.readable = false;
        return carried;
    }
    const auto carry = [&](LocalDbTableNames table) {
        // A table missing from the old file counts as 0 rows and does not stop the others.
        return present.contains(tableName(table)) ? carryTable(db, source.db, tableName(table)) : 0;
    };
    carried.bookmarks = carry(LocalDbTableNames::bookmark);
    carried.notes = carry(LocalDbTableNames::note);
    carried.marks = carry(LocalDbTableNames::annotation);
    if (carried.marks > 0) {
        // The fresh texts hold no marks yet: put each carried one back.
        QHash<int, QString> bodies;
        // Asks the target, not the old file, so a mark that failed to insert adds no id of its
        // own. Every id starts with an empty text.
        for (const DbRow &row : executeSql(db, QStringLiteral("SELECT DISTINCT data_id FROM xenon_annotation2"), {}))
            bodies.insert(row.value(QStringLiteral("data_id")).toInt(), QString());
        features::reapplyAnnotations(db, bodies);
    }
    return carried;
}

QString carriedRowsNotice(const CarriedRows &rows)
{
    if (!rows.readable || rows.bookmarks + rows.notes + rows.marks == 0)
        return QCoreApplication::translate("App", "No bookmarks, notes or marks could be read from it.");
    // Only 1 takes the singular. Counts of 2, 1 and 0 give "2 bookmarks", "1 note" and "0 marks".
    const auto count = [](int n, const char *one, const char *many) {
        return QCoreApplication::translate("App", n == 1 ? one : many).arg(n);
    };
    return QCoreApplication::translate("App", "Kept from it: %1, %2 and %3.")
        .arg(count(rows.bookmarks, "%1 bookmark", "%1 bookmarks"), count(rows.notes, "%1 note", "%1 notes"),
             count(rows.marks, "%1 mark", "%1 marks"));
}

} // namespace quillion::app
