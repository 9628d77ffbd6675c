#include "features/search/search_index.h"
#include "features/search/trigram_postings.h"
#include "features/search/visible_text.h"
#include "features/search_list/search_list_service.h"
#include "shared/services/local_db_sqflite_impl.h"
#include "shared/services/sqlite_exception.h"
#include "utils/exception.h"
#include "utils/logger.h"
#include "utils/memory_release.h"
#include "utils/run_async.h"
#include "shared/models/content_events.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <ctime>
#include <functional>
#include <limits>
#include <mutex>
#include <utility>
#include <QHash>
#include <QPointer>
#include <sqlite3.h>

namespace quillion::features {

namespace {

// Bump when visibleText changes what it extracts: stored indexes are rebuilt.
const QString kRuleVersion = QStringLiteral("3");

const char *const kTriggers[] = {"xenon_search_ai", "xenon_search_au", "xenon_search_ad"};

[[noreturn]] void fail(sqlite3 *db)
{
    throw SqliteException(SqliteException::Kind::statement, sqlite3_extended_errcode(db),
                          QString::fromUtf8(sqlite3_errmsg(db)));
}

class Statement {
public:
    Statement(sqlite3 *db, const char *sql) : m_db(db)
    {
        if (sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr) != SQLITE_OK)
            fail(db);
    }
    ~Statement() { sqlite3_finalize(m_stmt); }
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    sqlite3_stmt *get() const { return m_stmt; }
    // True while rows come.
    bool step()
    {
        const int rc = sqlite3_step(m_stmt);
        if (rc == SQLITE_ROW)
            return true;
        if (rc != SQLITE_DONE)
            fail(m_db);
        return false;
    }
    void reset()
    {
        sqlite3_reset(m_stmt);
        sqlite3_clear_bindings(m_stmt);
    }
    void bindInt(int i, sqlite3_int64 v) { sqlite3_bind_int64(m_stmt, i, v); }

private:
    sqlite3 *m_db;
    sqlite3_stmt *m_stmt = nullptr;
};

qint64 scalar(sqlite3 *db, const char *sql)
{
    Statement s(db, sql);
    return s.step() ? sqlite3_column_int64(s.get(), 0) : 0;
}

void exec(sqlite3 *db, const char *sql)
{
    char *error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        const QString message = QString::fromUtf8(error ? error : "");
        sqlite3_free(error);
        throw SqliteException(SqliteException::Kind::statement, sqlite3_extended_errcode(db), message);
    }
}

// Runs work inside a savepoint, so it also nests in a transaction a content
// update may have left open.
template <class F>
auto inSavepoint(sqlite3 *db, const char *name, F &&work)
{
    exec(db, (QByteArray("SAVEPOINT ") + name).constData());
    try {
        auto result = work();
        exec(db, (QByteArray("RELEASE ") + name).constData());
        return result;
    } catch (...) {
        sqlite3_exec(db, (QByteArray("ROLLBACK TO ") + name).constData(), nullptr, nullptr, nullptr);
        sqlite3_exec(db, (QByteArray("RELEASE ") + name).constData(), nullptr, nullptr, nullptr);
        throw;
    }
}

// The index's own tables, in the cache file attached as xidx; the log of
// changed rows (xenon_search_pending) and its triggers stay in the content
// file, so an update and the record of what it changed commit together.
const char *const kIndexTables[] = {"xenon_search_rows", "xenon_search_text", "xenon_search_postings",
                                    "xenon_search_changed", "xenon_search_meta"};
// Tables that earlier versions kept in the content file.
const char *const kLegacyTables[] = {"xenon_search",          "xenon_search_rows",    "xenon_search_text",
                                     "xenon_search_postings", "xenon_search_changed", "xenon_search_meta"};

// Documents per segment of postings: enough that a search reads few rows per
// trigram, few enough that a segment's postings stay small in memory.
constexpr int kSegmentDocs = 2048;
// A segment of very long topics ends earlier: its texts and sort are in memory.
constexpr qsizetype kSegmentTextBytes = 64 << 20;
// Changed topics are searched by their stored text until the postings are
// rebuilt; past this many (with the pending ones) a rebuild is cheaper.
constexpr int kRebuildAbove = 2000;

qint64 postingKey(int segment, quint32 trigram) { return (qint64(segment) << 24) | qint64(trigram); }

QString text(sqlite3_stmt *stmt, int column)
{
    return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, column)));
}

bool structureIntact(sqlite3 *db)
{
    int triggers = 0;
    bool pending = false;
    bool stamp = false;
    Statement s(db, "SELECT type, name, tbl_name FROM main.sqlite_master WHERE name LIKE 'xenon\\_search%' ESCAPE '\\'");
    while (s.step()) {
        const QString type = text(s.get(), 0);
        const QString name = text(s.get(), 1);
        if (type == QLatin1String("trigger") && text(s.get(), 2) == QLatin1String("xenon_data")
            && (name == QLatin1String("xenon_search_ai") || name == QLatin1String("xenon_search_au")
                || name == QLatin1String("xenon_search_ad")))
            ++triggers;
        else if (name == QLatin1String("xenon_search_pending"))
            pending = true;
        else if (name == QLatin1String("xenon_search_stamp"))
            stamp = true;
        else if (type == QLatin1String("table"))
            return false; // an index an earlier version kept in the content file
    }
    if (triggers != 3 || !pending || !stamp)
        return false;
    int tables = 0;
    Statement t(db, "SELECT name FROM xidx.sqlite_master WHERE type = 'table'");
    while (t.step()) {
        const QByteArray name = QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(t.get(), 0)));
        for (const char *table : kIndexTables)
            tables += name == table;
    }
    if (tables != int(std::size(kIndexTables)))
        return false;
    Statement rule(db, "SELECT val FROM xidx.xenon_search_meta WHERE key = 'rule'");
    if (!rule.step() || text(rule.get(), 0) != kRuleVersion)
        return false;
    // The cache file belongs to this content file as it was when built: a
    // content file replaced, or a cache file from elsewhere, shows here.
    return scalar(db, "SELECT val FROM xidx.xenon_search_meta WHERE key = 'stamp'")
        == scalar(db, "SELECT stamp FROM main.xenon_search_stamp");
}

bool isDamage(int code)
{
    code &= 0xff;
    return code == SQLITE_CORRUPT || code == SQLITE_NOTADB;
}

// Number of segments of postings; -1 while they are not all written.
int segmentCount(sqlite3 *db)
{
    Statement s(db, "SELECT val FROM xidx.xenon_search_meta WHERE key = 'segments'");
    return s.step() ? int(sqlite3_column_int64(s.get(), 0)) : -1;
}

} // namespace

const QString &SearchIndexWorker::plainStatement()
{
    static const QString sql = QStringLiteral(
        "SELECT id, title FROM xenon_data WHERE title LIKE ?1 ESCAPE '\\' OR body LIKE ?2 ESCAPE '\\' ORDER BY title");
    return sql;
}

const QString &SearchIndexWorker::indexedStatement()
{
    // SQLite's own LIKE over the stored text: the rule the postings answer,
    // written out (slow: every text is compared).
    static const QString sql = QStringLiteral(
        "SELECT id, title FROM xidx.xenon_search_rows WHERE title LIKE ?1 ESCAPE '\\' "
        "OR doc IN (SELECT doc FROM xidx.xenon_search_text WHERE text LIKE ?2 ESCAPE '\\')");
    return sql;
}

namespace {

// Rows of id and title for a search statement: a tight loop of its own, since
// a common word returns thousands of rows and executeSql names every cell anew.

// One cell as the plain statement's reader types it: integers as numbers,
// NULL as an empty value, anything else as text.
QVariant cellValue(sqlite3_stmt *st, int column)
{
    switch (sqlite3_column_type(st, column)) {
    case SQLITE_INTEGER: return qint64(sqlite3_column_int64(st, column));
    case SQLITE_NULL: return QVariant();
    default:
        return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, column)),
                                 sqlite3_column_bytes(st, column));
    }
}

const QString &idKey()
{
    static const QString key = QStringLiteral("id");
    return key;
}

const QString &titleKey()
{
    static const QString key = QStringLiteral("title");
    return key;
}

// The id and title columns of a result row, typed as the plain statement gives them.
DbRow idAndTitle(sqlite3_stmt *st)
{
    DbRow row;
    row.insert(idKey(), cellValue(st, 0));
    // A title is text even when it reads as a number.
    if (sqlite3_column_type(st, 1) == SQLITE_NULL)
        row.insert(titleKey(), QVariant());
    else
        row.insert(titleKey(), QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 1)),
                                                 sqlite3_column_bytes(st, 1)));
    return row;
}

DbRows idAndTitleRows(sqlite3 *db, const QString &sql, const QString &query)
{
    if (!db)
        throw SqliteException(SqliteException::Kind::closed, SQLITE_MISUSE, QStringLiteral("database is closed"));
    Statement statement(db, sql.toUtf8().constData());
    // The reader's characters are literal: "%" and "_" are escaped.
    const QByteArray pattern = likeLiteral(query).toUtf8();
    const QByteArray contains = '%' + pattern + '%';
    sqlite3_bind_text(statement.get(), 1, pattern.constData(), int(pattern.size()), SQLITE_STATIC);
    sqlite3_bind_text(statement.get(), 2, contains.constData(), int(contains.size()), SQLITE_STATIC);
    DbRows rows;
    while (statement.step()) {
        sqlite3_stmt *st = statement.get();
        rows.append(idAndTitle(st));
    }
    return rows;
}

} // namespace

namespace {

// LIKE's case rule on UTF-8: A to Z equal to a to z, every other byte exact.
bool equalsFolded(QByteArrayView a, QByteArrayView b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (utils::foldAscii(a[i]) != utils::foldAscii(b[i]))
            return false;
    return true;
}

bool containsFolded(QByteArrayView text, const QByteArray &foldedNeedle)
{
    if (foldedNeedle.isEmpty())
        return true;
    const qsizetype last = text.size() - foldedNeedle.size();
    const char first = foldedNeedle[0];
    for (qsizetype i = 0; i <= last; ++i) {
        if (utils::foldAscii(text[i]) != first)
            continue;
        qsizetype k = 1;
        while (k < foldedNeedle.size() && utils::foldAscii(text[i + k]) == foldedNeedle[k])
            ++k;
        if (k == foldedNeedle.size())
            return true;
    }
    return false;
}

} // namespace

DbRows SearchIndexWorker::searchPlain(sqlite3 *db, const QString &query)
{
    if (!db)
        throw SqliteException(SqliteException::Kind::closed, SQLITE_MISUSE, QStringLiteral("database is closed"));
    // The index is not there yet: read every topic and match its visible text,
    // so the answer is the one the index will give, never the mark-up's.
    const QByteArray needle = query.toUtf8();
    QByteArray foldedNeedle = needle;
    for (char &c : foldedNeedle)
        c = utils::foldAscii(c);
    Statement statement(db, "SELECT id, title, body FROM xenon_data");
    sqlite3_stmt *st = statement.get();
    DbRows rows;
    while (statement.step()) {
        bool hit = false;
        if (sqlite3_column_type(st, 1) != SQLITE_NULL) {
            const auto *title = reinterpret_cast<const char *>(sqlite3_column_text(st, 1));
            hit = equalsFolded(QByteArrayView(title, sqlite3_column_bytes(st, 1)), needle);
        }
        if (!hit && sqlite3_column_type(st, 2) != SQLITE_NULL) {
            const auto *body = reinterpret_cast<const char *>(sqlite3_column_text(st, 2));
            hit = containsFolded(visibleText(QByteArrayView(body, sqlite3_column_bytes(st, 2))), foldedNeedle);
        }
        if (!hit)
            continue;
        rows.append(idAndTitle(st));
    }
    return rows;
}

namespace {

// Strict UTF-8 without NUL and without U+FFFE/U+FFFF: text that LIKE reads
// character for character as its bytes say. LIKE decodes anything else its
// own way (a stray continuation byte is a character of its own, a bad
// sequence U+FFFD), so such a title is compared by SQLite itself.
bool likeReadsAsBytes(QByteArrayView text)
{
    const auto *p = reinterpret_cast<const unsigned char *>(text.data());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n;) {
        const unsigned char b = p[i];
        if (b == 0)
            return false;
        if (b < 0x80) {
            ++i;
            continue;
        }
        int length = 0;
        char32_t c = 0;
        if (b >= 0xC2 && b <= 0xDF) {
            length = 2;
            c = b & 0x1F;
        } else if (b >= 0xE0 && b <= 0xEF) {
            length = 3;
            c = b & 0x0F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            length = 4;
            c = b & 0x07;
        } else {
            return false;
        }
        if (i + length > n)
            return false;
        for (int k = 1; k < length; ++k) {
            if ((p[i + k] & 0xC0) != 0x80)
                return false;
            c = (c << 6) | (p[i + k] & 0x3F);
        }
        const char32_t least = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
        if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF) || c == 0xFFFE || c == 0xFFFF)
            return false;
        i += length;
    }
    return true;
}

} // namespace

// Every row of xenon_search_rows as the list shows it, in row order, with its
// place in the list's order.
struct SearchIndexWorker::Titles {
    struct Entry {
        qint64 doc = 0;
        bool hasTitle = false;
        bool plainTitle = true; // likeReadsAsBytes: compared here, else by SQLite
        QByteArray title;       // UTF-8 as SQLite gives it
        RawTopic topic;
    };
    sqlite3 *db = nullptr;
    qint64 generation = -1;
    qint64 dataVersion = -1;
    qint64 schema = -1;
    std::vector<Entry> entries;
    std::vector<int> listOrder; // entry positions, sorted as the list shows them
    QHash<qint64, int> position; // doc to entry position
};

const SearchIndexWorker::Titles &SearchIndexWorker::titles(sqlite3 *db)
{
    // data_version moves when another connection committed; this worker's
    // own writes move the generation; a new structure the schema version.
    const qint64 dataVersion = scalar(db, "PRAGMA data_version");
    const qint64 schema = scalar(db, "PRAGMA schema_version");
    if (m_titles && m_titles->db == db && m_titles->generation == m_generation && m_titles->dataVersion == dataVersion
        && m_titles->schema == schema)
        return *m_titles;
    auto fresh = std::make_unique<Titles>();
    fresh->db = db;
    fresh->generation = m_generation;
    fresh->dataVersion = dataVersion;
    fresh->schema = schema;
    Statement all(db, "SELECT doc, id, title FROM xidx.xenon_search_rows");
    sqlite3_stmt *st = all.get();
    while (all.step()) {
        Titles::Entry e;
        e.doc = sqlite3_column_int64(st, 0);
        // The row as the plain statement's reader reads it (columns id and
        // title), mapped as the list service maps it.
        DbRow row;
        row.insert(idKey(), cellValue(st, 1));
        if (sqlite3_column_type(st, 2) == SQLITE_NULL) {
            row.insert(titleKey(), QVariant());
        } else {
            e.hasTitle = true;
            e.title = QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(st, 2)), sqlite3_column_bytes(st, 2));
            e.plainTitle = likeReadsAsBytes(e.title);
            row.insert(titleKey(), QString::fromUtf8(e.title));
        }
        e.topic = LocalDbSearchListServiceImpl::toRawTopic(std::move(row));
        fresh->position.insert(e.doc, int(fresh->entries.size()));
        fresh->entries.push_back(std::move(e));
    }
    fresh->listOrder.resize(fresh->entries.size());
    for (std::size_t i = 0; i < fresh->listOrder.size(); ++i)
        fresh->listOrder[i] = int(i);
    const auto &entries = fresh->entries;
    // Stable: equal titles keep row order, as the rows of the statement arrive.
    std::stable_sort(fresh->listOrder.begin(), fresh->listOrder.end(), [&entries](int a, int b) {
        return LocalDbSearchListServiceImpl::listsBefore(entries[a].topic, entries[b].topic);
    });
    m_titles = std::move(fresh);
    return *m_titles;
}


DbRows SearchIndexWorker::searchIndexed(sqlite3 *db, const QString &query)
{
    return idAndTitleRows(db, indexedStatement(), query);
}

QList<RawTopic> SearchIndexWorker::searchTopics(sqlite3 *db, const QString &query)
{
    if (!db)
        throw SqliteException(SqliteException::Kind::closed, SQLITE_MISUSE, QStringLiteral("database is closed"));
    attach(db);
    const QByteArray needle = query.toUtf8();
    const int segments = segmentCount(db);
    // LIKE reads a pattern with NUL or U+FFFD..U+FFFF its own way, and
    // without postings there is only the stored text: the statement answers.
    if (segments < 0 || !likeReadsAsBytes(needle) || needle.contains("\xEF\xBF\xBD"))
        return LocalDbSearchListServiceImpl::toSortedRawTopics(searchIndexed(db, query));
    const Titles &t = titles(db);
    std::vector<char> hit(t.entries.size(), 0);
    const auto take = [&](qint64 doc) {
        const auto at = t.position.constFind(doc);
        if (at != t.position.constEnd())
            hit[std::size_t(*at)] = 1;
    };

    // The title condition: the title is the query, ASCII letters folded.
    const QByteArray pattern = likeLiteral(query).toUtf8();
    std::vector<int> odd;
    for (std::size_t i = 0; i < t.entries.size(); ++i) {
        const Titles::Entry &e = t.entries[i];
        if (!e.hasTitle)
            continue;
        if (!e.plainTitle)
            odd.push_back(int(i));
        else if (equalsFolded(e.title, needle))
            hit[i] = 1;
    }
    if (!odd.empty()) {
        Statement title(db, "SELECT 1 FROM xidx.xenon_search_rows WHERE doc = ?1 AND title LIKE ?2 ESCAPE '\\'");
        for (const int i : odd) {
            title.bindInt(1, t.entries[i].doc);
            sqlite3_bind_text(title.get(), 2, pattern.constData(), int(pattern.size()), SQLITE_STATIC);
            if (title.step())
                hit[i] = 1;
            title.reset();
        }
    }

    // The text condition. The stored text is folded, so a folded needle is
    // a plain byte search in it.
    QByteArray folded = needle;
    foldAscii(folded);
    const auto holds = [&folded](sqlite3_stmt *st, int column) {
        const void *text = sqlite3_column_blob(st, column);
        const int size = sqlite3_column_bytes(st, column);
        return folded.isEmpty() || (text && memmem(text, std::size_t(size), folded.constData(), std::size_t(folded.size())));
    };
    if (folded.size() < 3) {
        // Nothing to look up: every stored text is read.
        Statement all(db, "SELECT doc, text FROM xidx.xenon_search_text");
        while (all.step())
            if (holds(all.get(), 1))
                take(sqlite3_column_int64(all.get(), 0));
    } else {
        // Topics changed since the postings were written are read instead.
        std::vector<qint64> changed;
        {
            Statement c(db, "SELECT doc FROM xidx.xenon_search_changed ORDER BY doc");
            while (c.step())
                changed.push_back(sqlite3_column_int64(c.get(), 0));
        }
        const std::vector<int> offsets = trigramCover(int(folded.size()));
        Statement posting(db, "SELECT docs FROM xidx.xenon_search_postings WHERE k = ?");
        std::vector<QByteArray> blobs(offsets.size());
        std::vector<QByteArrayView> views(offsets.size());
        std::vector<qint64> docs;
        for (int segment = 0; segment < segments; ++segment) {
            bool all = true;
            for (std::size_t i = 0; i < offsets.size() && all; ++i) {
                posting.bindInt(1, postingKey(segment, trigramAt(folded.constData() + offsets[i])));
                all = posting.step();
                if (all) {
                    blobs[i] = QByteArray(static_cast<const char *>(sqlite3_column_blob(posting.get(), 0)),
                                          sqlite3_column_bytes(posting.get(), 0));
                    views[i] = blobs[i];
                }
                posting.reset();
            }
            if (all)
                matchPostings(views, offsets, docs);
        }
        for (const qint64 doc : docs)
            if (!std::binary_search(changed.begin(), changed.end(), doc))
                take(doc);
        if (!changed.empty()) {
            Statement text(db, "SELECT text FROM xidx.xenon_search_text WHERE doc = ?");
            for (const qint64 doc : changed) {
                text.bindInt(1, doc);
                if (text.step() && holds(text.get(), 0))
                    take(doc);
                text.reset();
            }
        }
    }

    QList<RawTopic> topics;
    for (const int i : t.listOrder)
        if (hit[std::size_t(i)])
            topics.append(t.entries[std::size_t(i)].topic);
    return topics;
}

namespace {

struct ValueFree {
    void operator()(sqlite3_value *v) const { sqlite3_value_free(v); }
};
using OwnedValue = std::unique_ptr<sqlite3_value, ValueFree>;

qint64 threadCpuNs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// Rows per batch and batches under way: enough to keep the writer fed
// through a slice, little enough memory (bodies are read ahead).
constexpr int kBatchRows = 32;
constexpr std::size_t kBatchesAhead = 8;

// A pending row as read: the topic, and its folded visible text once extracted.
struct PendingRow {
    qint64 doc = 0;
    qint64 seq = 0;
    bool exists = false; // false: the topic was deleted, only its entries go
    OwnedValue id;
    OwnedValue title;
    bool hasBody = false;
    QByteArray body;
    QByteArray text;
};

void readRow(Statement &read, PendingRow &row)
{
    read.bindInt(1, row.doc);
    if (read.step()) {
        sqlite3_stmt *st = read.get();
        row.exists = true;
        row.id.reset(sqlite3_value_dup(sqlite3_column_value(st, 0)));
        row.title.reset(sqlite3_value_dup(sqlite3_column_value(st, 1)));
        if (sqlite3_column_type(st, 2) != SQLITE_NULL) {
            row.hasBody = true;
            const auto *body = reinterpret_cast<const char *>(sqlite3_column_text(st, 2));
            row.body = QByteArray(body, sqlite3_column_bytes(st, 2));
        }
    }
    read.reset();
}

void extract(PendingRow &row)
{
    if (!row.hasBody)
        return;
    row.text = visibleText(QByteArrayView(row.body));
    foldAscii(row.text);
    row.body = QByteArray();
}

// The statements that write one row's entries. Fresh: the tables were
// made anew for this build and hold no entry of the row yet, so nothing is
// removed first (a replace all the same, should it hold one).
struct RowWriter {
    RowWriter(sqlite3 *db, bool fresh)
        : fresh(fresh), removeText(db, "DELETE FROM xidx.xenon_search_text WHERE doc = ?"),
          removeRow(db, "DELETE FROM xidx.xenon_search_rows WHERE doc = ?"),
          insertText(db, "INSERT OR REPLACE INTO xidx.xenon_search_text (doc, text) VALUES (?, ?)"),
          insertRow(db, "INSERT OR REPLACE INTO xidx.xenon_search_rows (doc, id, title) VALUES (?, ?, ?)"),
          // A row logged again meanwhile keeps its newer entry in the log.
          done(db, "DELETE FROM xenon_search_pending WHERE doc = ? AND seq = ?")
    {
    }
    void write(const PendingRow &row)
    {
        if (!fresh || !row.exists) {
            removeText.bindInt(1, row.doc);
            removeText.step();
            removeText.reset();
            removeRow.bindInt(1, row.doc);
            removeRow.step();
            removeRow.reset();
        }
        if (row.exists) {
            if (row.hasBody) {
                insertText.bindInt(1, row.doc);
                sqlite3_bind_text(insertText.get(), 2, row.text.constData(), int(row.text.size()), SQLITE_STATIC);
                insertText.step();
                insertText.reset();
            }
            insertRow.bindInt(1, row.doc);
            sqlite3_bind_value(insertRow.get(), 2, row.id.get());
            sqlite3_bind_value(insertRow.get(), 3, row.title.get());
            insertRow.step();
            insertRow.reset();
        }
        done.bindInt(1, row.doc);
        done.bindInt(2, row.seq);
        done.step();
        done.reset();
    }
    bool fresh;
    Statement removeText, removeRow, insertText, insertRow, done;
};

} // namespace

// Pending rows as read, and their text once the extraction thread is through.
struct SearchIndexWorker::Batch {
    std::vector<PendingRow> rows;
    QFuture<void> extracted;
    // Set by the extraction thread once the rows are through: the reader's
    // acquire pairs with it, so the texts written there are seen here. The
    // future's own finished state is read relaxed and orders nothing.
    std::atomic<bool> done{false};
    bool isExtracted() const { return done.load(std::memory_order_acquire); }
};

// The postings of one segment. Its documents are added here as their rows
// are written; once complete it is sorted and encoded in steps, by whichever
// thread has nothing else to do: this one while it waits for visible text,
// the extraction thread between batches.
struct SearchIndexWorker::Segment {
    int number = 0;
    qsizetype textBytes = 0;
    std::mutex lock; // held for a step
    std::unique_ptr<PostingBuilder> builder;
    Postings postings;
    std::atomic<bool> built{false};
    int documents = 0;
    std::size_t written = 0; // postings already in the table

    // One step of the sort if no other thread is taking one; false when
    // there was nothing to do.
    bool step(bool wait)
    {
        std::unique_lock<std::mutex> held(lock, std::defer_lock);
        if (wait)
            held.lock();
        else if (!held.try_lock())
            return false;
        if (built || !builder)
            return false;
        if (!builder->buildStep()) {
            postings = builder->take();
            builder.reset();
            built = true;
        }
        return true;
    }
};

// Complete segments not sorted yet, taken oldest first: one at a time holds
// its sort arrays.
struct SearchIndexWorker::Sorting {
    std::mutex lock;
    std::deque<std::shared_ptr<Segment>> waiting;
    bool queued = false; // a step is queued on the extraction thread
    bool abandoned = false;
    // Batches handed to the extraction thread and not extracted yet.
    std::shared_ptr<std::atomic<int>> textsQueued = std::make_shared<std::atomic<int>>(0);

    // The oldest segment still to sort, if any; with the lock held.
    std::shared_ptr<Segment> oldest()
    {
        while (!waiting.empty() && waiting.front()->built)
            waiting.pop_front();
        return abandoned || waiting.empty() ? nullptr : waiting.front();
    }
    std::shared_ptr<Segment> next()
    {
        std::lock_guard<std::mutex> held(lock);
        return oldest();
    }
};

// A build of all postings under way on one connection: rows are read in
// rowid order, their texts written, and every kSegmentDocs documents a
// segment is built beside and written in slices.
struct SearchIndexWorker::Bulk {
    sqlite3 *db = nullptr;
    qint64 queuedUpTo = std::numeric_limits<qint64>::min(); // highest rowid handed to extraction
    bool queuedAll = false;
    std::deque<std::shared_ptr<Batch>> batches;
    std::shared_ptr<Segment> filling;
    std::deque<std::shared_ptr<Segment>> segments; // built or being built, in order
    int nextSegment = 0;
    int documentsUnwritten = 0; // read, but not yet in written postings
    std::shared_ptr<PageBufferPool> buffers = std::make_shared<PageBufferPool>();
    std::shared_ptr<Sorting> sorting = std::make_shared<Sorting>();

    ~Bulk()
    {
        for (const auto &batch : batches)
            batch->extracted.waitForFinished();
        // A step queued on the extraction thread holds what it needs and stops.
        std::lock_guard<std::mutex> held(sorting->lock);
        sorting->abandoned = true;
    }
};

SearchIndexWorker::SearchIndexWorker(QString cacheDir) : m_cacheDir(std::move(cacheDir))
{
    // One thread beside the database worker: every visible text there, and
    // the postings shared between the two.
    m_extraction.setMaxThreadCount(1);
}

SearchIndexWorker::~SearchIndexWorker()
{
    m_bulk.reset();
}

SearchIndexWorker::BuildTimes SearchIndexWorker::buildTimes() const
{
    return {double(m_extractionNs->load()) / 1e6, double(m_postingsNs->load()) / 1e6,
            double(m_localPostingsNs) / 1e6, double(m_writingNs - m_localPostingsNs) / 1e6};
}

void SearchIndexWorker::rebuildStructure(sqlite3 *db)
{
    ++m_generation;
    m_bulk.reset();
    inSavepoint(db, "xenon_search_build", [db] {
        for (const char *trigger : kTriggers)
            exec(db, (QByteArray("DROP TRIGGER IF EXISTS main.") + trigger).constData());
        // Earlier versions kept the index in the content file; its pages go
        // back to SQLite's free list and are reused by later writes (a VACUUM
        // of the reader's file on start would take seconds).
        for (const char *table : kLegacyTables)
            exec(db, (QByteArray("DROP TABLE IF EXISTS main.") + table).constData());
        exec(db, "DROP TABLE IF EXISTS main.xenon_search_pending; DROP TABLE IF EXISTS main.xenon_search_stamp;");
        for (const char *table : kIndexTables)
            exec(db, (QByteArray("DROP TABLE IF EXISTS xidx.") + table).constData());
        exec(db,
             // Id and title of every topic in small rows: the title condition
             // scans these, and results are read from here, not from the
             // topics' wide rows.
             "CREATE TABLE xidx.xenon_search_rows (doc INTEGER PRIMARY KEY, id, title);"
             // The visible text, ASCII letters folded: checked for topics
             // changed since the postings were written and for queries too
             // short for a trigram.
             "CREATE TABLE xidx.xenon_search_text (doc INTEGER PRIMARY KEY, text TEXT NOT NULL);"
             // k: segment << 24 | trigram.
             "CREATE TABLE xidx.xenon_search_postings (k INTEGER PRIMARY KEY, docs BLOB NOT NULL);"
             "CREATE TABLE xidx.xenon_search_changed (doc INTEGER PRIMARY KEY);"
             "CREATE TABLE xidx.xenon_search_meta (key TEXT PRIMARY KEY, val);"
             // seq grows with every entry: a row logged again while it was
             // being indexed is not taken off the log by that indexing.
             "CREATE TABLE main.xenon_search_pending (seq INTEGER PRIMARY KEY AUTOINCREMENT, doc INTEGER NOT NULL UNIQUE);"
             // Pairs the cache file with this content file.
             "CREATE TABLE main.xenon_search_stamp (stamp INTEGER NOT NULL);"
             "INSERT INTO main.xenon_search_stamp (stamp) VALUES (random());"
             "INSERT INTO xidx.xenon_search_meta (key, val) SELECT 'stamp', stamp FROM main.xenon_search_stamp;"
             // Triggers only log rowids: a connection without this program's
             // code can still write topics, and the log is worked off later.
             "CREATE TRIGGER main.xenon_search_ai AFTER INSERT ON xenon_data BEGIN "
             "INSERT OR REPLACE INTO xenon_search_pending (doc) VALUES (new.rowid); END;"
             "CREATE TRIGGER main.xenon_search_au AFTER UPDATE ON xenon_data BEGIN "
             "INSERT OR REPLACE INTO xenon_search_pending (doc) VALUES (old.rowid); "
             "INSERT OR REPLACE INTO xenon_search_pending (doc) VALUES (new.rowid); END;"
             "CREATE TRIGGER main.xenon_search_ad AFTER DELETE ON xenon_data BEGIN "
             "INSERT OR REPLACE INTO xenon_search_pending (doc) VALUES (old.rowid); END;"
             "INSERT INTO main.xenon_search_pending (doc) SELECT rowid FROM xenon_data ORDER BY rowid;");
        Statement meta(db, "INSERT INTO xidx.xenon_search_meta (key, val) VALUES ('rule', ?)");
        const QByteArray version = kRuleVersion.toUtf8();
        sqlite3_bind_text(meta.get(), 1, version.constData(), int(version.size()), SQLITE_TRANSIENT);
        meta.step();
        return 0;
    });
    m_bulk = std::make_unique<Bulk>();
    m_bulk->db = db;
}

QString SearchIndexWorker::defaultCacheDir()
{
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
}

QString SearchIndexWorker::cachePath(sqlite3 *db) const
{
    const char *content = sqlite3_db_filename(db, "main");
    if (!content || !*content)
        return {}; // a content database in memory: the index in a temporary one
    // One cache file per content file: several may be open side by side.
    const QString canonical = QFileInfo(QString::fromUtf8(content)).canonicalFilePath();
    const QByteArray key = QCryptographicHash::hash(canonical.toUtf8(), QCryptographicHash::Sha1).toHex().left(16);
    return m_cacheDir + QStringLiteral("/search-index-") + QString::fromLatin1(key) + QStringLiteral(".sqlite");
}

void SearchIndexWorker::attach(sqlite3 *db)
{
    const bool attached = sqlite3_db_filename(db, "xidx") != nullptr;
    if (attached && !m_discardCache)
        return;
    m_bulk.reset();
    m_titles.reset();
    ++m_generation;
    if (attached)
        exec(db, "DETACH DATABASE xidx");
    const QString path = cachePath(db);
    const auto open = [&] {
        if (!path.isEmpty() && !QFileInfo::exists(path)) {
            // The content connection may not create files; an empty file is
            // an empty database.
            QDir().mkpath(QFileInfo(path).absolutePath());
            QFile(path).open(QIODevice::WriteOnly);
        }
        Statement a(db, "ATTACH DATABASE ? AS xidx");
        const QByteArray file = path.toUtf8();
        sqlite3_bind_text(a.get(), 1, file.constData(), int(file.size()), SQLITE_TRANSIENT);
        a.step();
    };
    const auto remove = [&] {
        for (const char *suffix : {"", "-journal", "-wal", "-shm"})
            QFile::remove(path + QLatin1String(suffix));
    };
    if (m_discardCache && !path.isEmpty())
        remove();
    m_discardCache = false;
    open();
    try {
        // A file that is no database fails here rather than in a search.
        scalar(db, "SELECT count(*) FROM xidx.sqlite_master");
    } catch (const SqliteException &e) {
        if (!isDamage(e.code()) || path.isEmpty())
            throw;
        logInfo(QStringLiteral("Search index file damaged: starting it anew"));
        exec(db, "DETACH DATABASE xidx");
        remove();
        open();
    }
    // Searches read postings all over the file: mapped, they cost no copies.
    exec(db, "PRAGMA xidx.mmap_size = 268435456");
}

void SearchIndexWorker::noteFailure(const std::exception &e)
{
    // Damage found while reading or writing the cache file: the next check
    // starts it anew; until then searches read the topics.
    const auto *failure = dynamic_cast<const SqliteException *>(&e);
    if (failure && isDamage(failure->code())) {
        m_discardCache = true;
        m_verifiedOn = nullptr;
    }
}

bool SearchIndexWorker::verify(sqlite3 *db)
{
    if (!db) {
        m_verifiedOn = nullptr;
        m_usable = false;
        return false;
    }
    const bool firstCheck = db != m_verifiedOn;
    const bool wasUsable = m_usable;
    try {
        const qint64 schema = scalar(db, "PRAGMA schema_version");
        if (!firstCheck && schema == m_verifiedSchema)
            return m_usable;
        m_verifiedOn = db;
        m_verifiedSchema = schema;
        if (scalar(db, "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'xenon_data'") == 0) {
            // No topics at all (a store without content): nothing to index.
            m_usable = false;
            return false;
        }
        attach(db);
        if (firstCheck) {
            // A result of thousands of rows touches pages all over the index,
            // the text copy and the topics; SQLite's default 2 MB cache makes
            // most of those reads system calls.
            exec(db, "PRAGMA cache_size = -65536");
        }
        bool intact = structureIntact(db);
        if (intact && firstCheck && pendingCount(db) == 0) {
            // Once per connection: a row count that differs means the file was
            // changed without the triggers at some point.
            intact = scalar(db, "SELECT count(*) FROM xenon_data") == scalar(db, "SELECT count(*) FROM xidx.xenon_search_rows");
        }
        if (intact && segmentCount(db) < 0 && !(m_bulk && m_bulk->db == db)) {
            // A build that an earlier run did not finish: its postings are partial.
            intact = false;
        }
        if (!intact) {
            logInfo(QStringLiteral("Search index missing or out of step: rebuilding"));
            rebuildStructure(db);
        }
        m_usable = true;
    } catch (const std::exception &e) {
        if (wasUsable || firstCheck)
            logWarning(QStringLiteral("Search index unusable, searching without it: ") + QString::fromUtf8(e.what()));
        m_usable = false;
        noteFailure(e);
        // Checked again next time (an attach refused inside a transaction
        // succeeds once it ended).
        m_verifiedOn = nullptr;
        return false;
    }
    m_verifiedSchema = scalar(db, "PRAGMA schema_version");
    return m_usable;
}

int SearchIndexWorker::pendingCount(sqlite3 *db)
{
    return int(scalar(db, "SELECT count(*) FROM xenon_search_pending"));
}


int SearchIndexWorker::changedCount(sqlite3 *db)
{
    return int(scalar(db, "SELECT count(*) FROM xidx.xenon_search_changed"));
}

int SearchIndexWorker::workLeft(sqlite3 *db)
{
    int left = pendingCount(db);
    if (m_bulk && m_bulk->db == db)
        left += m_bulk->documentsUnwritten + 1; // + 1: the postings are not complete yet
    return left;
}

void SearchIndexWorker::queueBatches(sqlite3 *db)
{
    Bulk &b = *m_bulk;
    if (b.batches.size() >= kBatchesAhead || b.queuedAll)
        return;
    Statement next(db, "SELECT doc, seq FROM xenon_search_pending WHERE doc > ? ORDER BY doc LIMIT ?");
    Statement read(db, "SELECT id, title, body FROM xenon_data WHERE rowid = ?");
    while (b.batches.size() < kBatchesAhead) {
        auto batch = std::make_shared<Batch>();
        next.bindInt(1, b.queuedUpTo);
        next.bindInt(2, kBatchRows);
        while (next.step()) {
            PendingRow &row = batch->rows.emplace_back();
            row.doc = sqlite3_column_int64(next.get(), 0);
            row.seq = sqlite3_column_int64(next.get(), 1);
        }
        next.reset();
        if (batch->rows.empty()) {
            b.queuedAll = true;
            return;
        }
        for (PendingRow &row : batch->rows)
            readRow(read, row);
        b.queuedUpTo = batch->rows.back().doc;
        Batch *rows = batch.get();
        ++*b.sorting->textsQueued;
        batch->extracted = QtConcurrent::run(&m_extraction, [rows, spent = m_extractionNs, queued = b.sorting->textsQueued] {
            const qint64 start = threadCpuNs();
            for (PendingRow &row : rows->rows)
                extract(row);
            rows->done.store(true, std::memory_order_release);
            --*queued;
            *spent += threadCpuNs() - start;
        });
        b.batches.push_back(std::move(batch));
    }
}

// Steps of the sorts on the extraction thread, one per task, taken only
// while no visible text waits there: the database worker has the longer
// share of the rest, and takes steps too.
void SearchIndexWorker::queueSteps(QThreadPool *pool, std::shared_ptr<Sorting> sorting,
                                   std::shared_ptr<std::atomic<qint64>> spent)
{
    pool->start([pool, sorting = std::move(sorting), spent]() mutable {
        if (*sorting->textsQueued > 0) {
            // Behind the texts queued meanwhile.
        } else if (const std::shared_ptr<Segment> segment = sorting->next()) {
            const qint64 start = threadCpuNs();
            segment->step(true);
            *spent += threadCpuNs() - start;
        }
        {
            std::lock_guard<std::mutex> held(sorting->lock);
            if (!sorting->oldest()) {
                sorting->queued = false;
                return;
            }
        }
        queueSteps(pool, std::move(sorting), std::move(spent));
    });
}

bool SearchIndexWorker::localStep()
{
    const std::shared_ptr<Segment> segment = m_bulk->sorting->next();
    if (!segment)
        return false;
    const qint64 start = threadCpuNs();
    const bool worked = segment->step(false);
    m_localPostingsNs += threadCpuNs() - start;
    return worked;
}

void SearchIndexWorker::startSegment()
{
    Bulk &b = *m_bulk;
    std::shared_ptr<Segment> segment = std::move(b.filling);
    b.filling.reset();
    segment->documents = segment->builder->documents();
    bool start = false;
    {
        std::lock_guard<std::mutex> held(b.sorting->lock);
        b.sorting->waiting.push_back(segment);
        start = !std::exchange(b.sorting->queued, true);
    }
    if (start)
        queueSteps(&m_extraction, b.sorting, m_postingsNs);
    b.segments.push_back(std::move(segment));
}

namespace {

// Waits for a batch's rows while the slice lasts; false when the time ran out first.
bool waitWithin(const std::function<bool()> &extracted, const QElapsedTimer &clock, int budgetMs)
{
    while (!extracted()) {
        if (clock.elapsed() >= budgetMs)
            return false;
        QThread::msleep(1);
    }
    return true;
}

} // namespace

void SearchIndexWorker::bulkSlice(sqlite3 *db, const QElapsedTimer &clock, int budgetMs)
{
    Bulk &b = *m_bulk;
    RowWriter writer(db, true);
    Statement posting(db, "INSERT OR REPLACE INTO xidx.xenon_search_postings (k, docs) VALUES (?, ?)");
    for (;;) {
        // A built segment goes first: its postings hold memory until written.
        if (!b.segments.empty() && b.segments.front()->built) {
            Segment &s = *b.segments.front();
            while (s.written < s.postings.size()) {
                const Postings::Posting &p = s.postings.list[s.written];
                posting.bindInt(1, postingKey(s.number, p.trigram));
                sqlite3_bind_blob(posting.get(), 2, p.data.data(), int(p.data.size()), SQLITE_STATIC);
                posting.step();
                posting.reset();
                ++s.written;
                if (s.written % 8 == 0 && clock.elapsed() >= budgetMs)
                    return;
            }
            b.documentsUnwritten -= s.documents;
            b.buffers->put(PageBufferPool::postings, std::move(s.postings.bytes));
            b.segments.pop_front();
            continue;
        }
        queueBatches(db);
        // Rows whose text is ready go first, to keep the extraction thread
        // fed, unless several are: then that thread is ahead, and a step of a
        // complete segment's sort here evens the two out. While no text is
        // ready, a step too.
        std::size_t ready = 0;
        for (const auto &batch : b.batches) {
            if (!batch->isExtracted())
                break;
            ++ready;
        }
        if ((ready == 0 || ready + 2 >= kBatchesAhead) && localStep())
            ;
        else if (!b.batches.empty()) {
            const std::shared_ptr<Batch> batch = b.batches.front();
            if (!waitWithin([&batch] { return batch->isExtracted(); }, clock, budgetMs))
                return;
            b.batches.pop_front();
            for (PendingRow &row : batch->rows)
                writer.write(row);
            const qint64 start = threadCpuNs();
            for (PendingRow &row : batch->rows) {
                if (!row.exists || row.text.size() < 3)
                    continue; // no trigram: nothing in the postings
                if (!b.filling) {
                    b.filling = std::make_shared<Segment>();
                    b.filling->number = b.nextSegment++;
                    b.filling->builder = std::make_unique<PostingBuilder>(b.buffers);
                }
                b.filling->textBytes += row.text.size();
                b.filling->builder->add(row.doc, row.text);
                ++b.documentsUnwritten;
                if (b.filling->builder->documents() >= kSegmentDocs || b.filling->textBytes >= kSegmentTextBytes)
                    startSegment();
            }
            m_localPostingsNs += threadCpuNs() - start;
        } else if (b.filling) {
            startSegment(); // every row read: the last segment is complete
        } else if (!b.segments.empty()) {
            // The extraction thread holds the step: a moment's wait.
            QThread::msleep(1);
        } else {
            Statement done(db, "INSERT OR REPLACE INTO xidx.xenon_search_meta (key, val) VALUES ('segments', ?)");
            done.bindInt(1, b.nextSegment);
            done.step();
            exec(db, "DELETE FROM xidx.xenon_search_changed");
            m_bulk.reset();
            return;
        }
        if (clock.elapsed() >= budgetMs)
            return;
    }
}

void SearchIndexWorker::incrementalSlice(sqlite3 *db, const QElapsedTimer &clock, int budgetMs)
{
    // Few rows: extracted here, their text stored and searched as it is
    // until the next rebuild of the postings.
    Statement next(db, "SELECT doc, seq FROM xenon_search_pending ORDER BY doc LIMIT ?");
    Statement read(db, "SELECT id, title, body FROM xenon_data WHERE rowid = ?");
    Statement changed(db, "INSERT OR IGNORE INTO xidx.xenon_search_changed (doc) VALUES (?)");
    RowWriter writer(db, false);
    for (;;) {
        std::vector<PendingRow> rows;
        next.bindInt(1, kBatchRows);
        while (next.step()) {
            PendingRow &row = rows.emplace_back();
            row.doc = sqlite3_column_int64(next.get(), 0);
            row.seq = sqlite3_column_int64(next.get(), 1);
        }
        next.reset();
        if (rows.empty())
            return;
        for (PendingRow &row : rows) {
            readRow(read, row);
            extract(row);
            writer.write(row);
            changed.bindInt(1, row.doc);
            changed.step();
            changed.reset();
        }
        if (clock.elapsed() >= budgetMs)
            return;
    }
}

int SearchIndexWorker::drain(sqlite3 *db, int budgetMs)
{
    QElapsedTimer clock;
    clock.start();
    const qint64 cpuStart = threadCpuNs();
    ++m_generation;
    try {
        if (m_bulk && m_bulk->db != db)
            m_bulk.reset();
        if (!m_bulk && (segmentCount(db) < 0 || pendingCount(db) + changedCount(db) > kRebuildAbove))
            rebuildStructure(db);
        inSavepoint(db, "xenon_search_drain", [&] {
            if (m_bulk)
                bulkSlice(db, clock, budgetMs);
            else
                incrementalSlice(db, clock, budgetMs);
            return 0;
        });
        // The next rows are extracted while the connection serves others.
        if (m_bulk)
            queueBatches(db);
    } catch (const std::exception &e) {
        m_bulk.reset();
        noteFailure(e);
        m_writingNs += threadCpuNs() - cpuStart;
        throw;
    } catch (...) {
        m_bulk.reset();
        m_writingNs += threadCpuNs() - cpuStart;
        throw;
    }
    m_writingNs += threadCpuNs() - cpuStart;
    return workLeft(db);
}

SearchIndexWorker::Answer SearchIndexWorker::search(sqlite3 *db, const QString &query)
{
    Answer answer;
    bool usable = false;
    try {
        usable = verify(db);
        // A damaged cache file is started anew by the catch-up.
        answer.needsCatchUp = !usable && m_discardCache;
        if (usable) {
            int left = workLeft(db);
            if (left > inlineLimit) {
                usable = false;
                answer.needsCatchUp = true;
            }
            while (usable && left > 0) {
                left = drain(db, 1000);
                if (left > inlineLimit) {
                    // The change calls for a rebuild: the catch-up does it.
                    usable = false;
                    answer.needsCatchUp = true;
                }
            }
        }
    } catch (const std::exception &e) {
        logWarning(QStringLiteral("Search index not brought up to date: ") + QString::fromUtf8(e.what()));
        usable = false;
    }
    if (usable) {
        try {
            answer.topics = searchTopics(db, query);
        } catch (const SqliteException &e) {
            if (!isDamage(e.code()))
                throw;
            logWarning(QStringLiteral("Search index damaged, searching without it: ") + QString::fromUtf8(e.what()));
            noteFailure(e);
            usable = false;
        }
    }
    if (!usable)
        answer.topics = LocalDbSearchListServiceImpl::toSortedRawTopics(searchPlain(db, query));
    answer.indexed = usable;
    return answer;
}

SearchIndexWorker::Answer SearchIndexWorker::search(sqlite3 *db, const QString &query,
                                                    const std::function<bool()> &isCurrent)
{
    Answer answer;
    if (!isCurrent()) {
        answer.cancelled = true;
        return answer;
    }
    struct Guard {
        sqlite3 *db;
        ~Guard() { sqlite3_progress_handler(db, 0, nullptr, nullptr); }
    } guard{db};
    sqlite3_progress_handler(
        db, 2000, [](void *current) { return (*static_cast<const std::function<bool()> *>(current))() ? 0 : 1; },
        const_cast<std::function<bool()> *>(&isCurrent));
    try {
        answer = search(db, query);
    } catch (const SqliteException &) {
        if (isCurrent())
            throw;
        answer = Answer();
    }
    if (!isCurrent()) {
        answer.topics.clear();
        answer.cancelled = true;
    }
    return answer;
}

SearchIndex::SearchIndex(LocalDbSqfliteImpl &db, EventBus &bus, QString cacheDir)
    : m_db(db), m_worker(std::make_shared<SearchIndexWorker>(std::move(cacheDir)))
{
    m_db.setOnOpened([this] { maintain(); });
    m_updates = bus.onAll([this](const Event &) { maintain(); }, eventTypes<UpdateEvent>());
}

SearchIndex::~SearchIndex()
{
    // A search still running on the worker stops at its next check.
    ++*m_latestSearch;
    m_db.setOnOpened(nullptr);
}

QCoro::Task<SearchIndex::Result> SearchIndex::search(QString query)
{
    QPointer<SearchIndex> self(this);
    auto worker = m_worker;
    auto answer = std::make_shared<SearchIndexWorker::Answer>();
    // Built outside the co_await: GCC 12 destroys temporaries there twice.
    const auto latest = m_latestSearch;
    const quint64 mine = ++*latest;
    std::function<void(sqlite3 *)> job = [worker, answer, query, latest, mine](sqlite3 *db) {
        const std::function<bool()> isCurrent = [latest, mine] { return latest->load() == mine; };
        *answer = worker->search(db, query, isCurrent);
    };
    QCoro::Task<void> task = m_db.runOnWorker(std::move(job), QStringLiteral("search"));
    co_await std::move(task);
    if (answer->cancelled)
        throw SearchCancelled();
    if (self && answer->needsCatchUp)
        self->maintain();
    Result result;
    result.topics = std::move(answer->topics);
    result.indexed = answer->indexed;
    co_return result;
}

void SearchIndex::maintain()
{
    if (m_catchingUp)
        return;
    m_catchingUp = true;
    runDetached(catchUp());
}

QCoro::Task<void> SearchIndex::catchUp()
{
    QPointer<SearchIndex> self(this);
    LocalDbSqfliteImpl *db = &m_db;
    auto worker = m_worker;
    bool usable = false;
    for (;;) {
        auto ok = std::make_shared<bool>(false);
        auto remaining = std::make_shared<int>(0);
        try {
            // Short slices: statements queued meanwhile run between them.
            std::function<void(sqlite3 *)> job = [worker, ok, remaining](sqlite3 *connection) {
                    *ok = worker->verify(connection);
                    if (!*ok)
                        return;
                    try {
                        *remaining = worker->drain(connection, 40);
                        // Indexing read every topic through the page cache;
                        // searches refill it with what they need.
                        if (*remaining == 0)
                            sqlite3_db_release_memory(connection);
                    } catch (const std::exception &e) {
                        logWarning(QStringLiteral("Search index catch-up failed: ") + QString::fromUtf8(e.what()));
                        *ok = false;
                    }
                };
            QCoro::Task<void> task = db->runOnWorker(std::move(job), QStringLiteral("searchIndex"));
            co_await std::move(task);
        } catch (const AppException &) {
            *ok = false;
        }
        if (!self)
            co_return;
        usable = *ok;
        if (!usable || *remaining == 0)
            break;
    }
    m_catchingUp = false;
    // What the catch-up read and the cache it let go of, back to the system.
    releaseFreedMemorySoon();
    Q_EMIT caughtUp(usable);
}

} // namespace quillion::features
