#include "features/search/search_index.h"
#include "features/search/visible_text.h"
#include "features/search_list/search_list_service.h"
#include "shared/services/local_db_sqflite_impl.h"
#include "shared/services/sqlite_exception.h"
#include "utils/exception.h"
#include "utils/logger.h"
#include "utils/memory_release.h"
#include "utils/run_async.h"

#include <QElapsedTimer>
#include <QtConcurrent/QtConcurrentRun>
#include <ctime>
#include <QHash>
#include <QPointer>
#include <sqlite3.h>

namespace quillion::features {

namespace {

// Bump when visibleText changes what it extracts: stored indexes are rebuilt.
const QString kRuleVersion = QStringLiteral("2");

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

bool structureIntact(sqlite3 *db)
{
    int tables = 0;
    int triggers = 0;
    Statement s(db,
                "SELECT type, tbl_name FROM sqlite_master WHERE name IN "
                "('xenon_search', 'xenon_search_rows', 'xenon_search_pending', 'xenon_search_meta', "
                "'xenon_search_ai', 'xenon_search_au', 'xenon_search_ad')");
    while (s.step()) {
        const QByteArray type(reinterpret_cast<const char *>(sqlite3_column_text(s.get(), 0)));
        const QByteArray table(reinterpret_cast<const char *>(sqlite3_column_text(s.get(), 1)));
        if (type == "table")
            ++tables;
        else if (type == "trigger" && table == "xenon_data")
            ++triggers;
    }
    if (tables != 4 || triggers != 3)
        return false;
    Statement rule(db, "SELECT val FROM xenon_search_meta WHERE key = 'rule'");
    return rule.step()
        && QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(rule.get(), 0))) == kRuleVersion;
}

} // namespace

const QString &SearchIndexWorker::plainStatement()
{
    static const QString sql = QStringLiteral(
        "SELECT id, title FROM xenon_data WHERE title LIKE ?1 ESCAPE '\\' OR body LIKE ?2 ESCAPE '\\' ORDER BY title");
    return sql;
}

// The indexed statements leave the order to the caller: the list service
// sorts every result by title anyway, and sorting thousands of rows twice is
// a good part of a search for a common word.
const QString &SearchIndexWorker::phraseStatement()
{
    // A phrase of the trigram table finds rows whose case-folded text holds the
    // case-folded query: for an ASCII query that is exactly the literal LIKE,
    // except in rows with characters folding to ASCII, checked by LIKE.
    static const QString sql = QStringLiteral(
        "SELECT id, title FROM xenon_search_rows WHERE title LIKE ?1 ESCAPE '\\' "
        "OR (doc IN (SELECT rowid FROM xenon_search WHERE xenon_search MATCH ?3) "
        "AND (special = 0 OR doc IN (SELECT rowid FROM xenon_search WHERE "
        "rowid IN (SELECT doc FROM xenon_search_rows WHERE special = 1) AND +text LIKE ?2 ESCAPE '\\')))");
    return sql;
}

const QString &SearchIndexWorker::indexedStatement()
{
    // With three characters the trigram table answers LIKE exactly as plain
    // LIKE would. It takes LIKE without ESCAPE only, so this statement serves
    // queries that hold no "%", "_" or backslash (their pattern needs none).
    static const QString sql = QStringLiteral(
        "SELECT id, title FROM xenon_search_rows WHERE title LIKE ?1 ESCAPE '\\' "
        "OR doc IN (SELECT rowid FROM xenon_search WHERE text LIKE ?2)");
    return sql;
}

const QString &SearchIndexWorker::scanStatement()
{
    // The unary plus keeps the LIKE away from the trigram table, so SQLite
    // itself compares every stored text.
    static const QString sql = QStringLiteral(
        "SELECT id, title FROM xenon_search_rows WHERE title LIKE ?1 ESCAPE '\\' "
        "OR doc IN (SELECT rowid FROM xenon_search WHERE +text LIKE ?2 ESCAPE '\\')");
    return sql;
}

bool SearchIndexWorker::hasTrigram(const QString &query)
{
    if (query.toUcs4().size() < 3)
        return false;
    for (const QChar c : query) {
        if (c == QLatin1Char('%') || c == QLatin1Char('_') || c == QLatin1Char('\\'))
            return false;
    }
    return true;
}

bool SearchIndexWorker::isPhrase(const QString &query)
{
    if (query.size() < 3)
        return false;
    for (const QChar c : query) {
        if (c.unicode() > 0x7F || c.unicode() == 0)
            return false;
    }
    return true;
}

namespace {

// Rows of id and title for a search statement: a tight loop of its own, since
// a common word returns thousands of rows and executeSql names every cell anew.

// The id and title columns of a result row, typed as the plain statement gives them.
DbRow idAndTitle(sqlite3_stmt *st)
{
    static const QString idKey = QStringLiteral("id");
    static const QString titleKey = QStringLiteral("title");
    DbRow row;
    switch (sqlite3_column_type(st, 0)) {
    case SQLITE_INTEGER: row.insert(idKey, qint64(sqlite3_column_int64(st, 0))); break;
    case SQLITE_NULL: row.insert(idKey, QVariant()); break;
    default:
        row.insert(idKey, QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)),
                                            sqlite3_column_bytes(st, 0)));
    }
    if (sqlite3_column_type(st, 1) == SQLITE_NULL)
        row.insert(titleKey, QVariant());
    else
        row.insert(titleKey, QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 1)),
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
    QByteArray phrase = query.toUtf8();
    phrase.replace('"', "\"\"");
    phrase = '"' + phrase + '"';
    sqlite3_bind_text(statement.get(), 1, pattern.constData(), int(pattern.size()), SQLITE_STATIC);
    sqlite3_bind_text(statement.get(), 2, contains.constData(), int(contains.size()), SQLITE_STATIC);
    if (sqlite3_bind_parameter_count(statement.get()) >= 3)
        sqlite3_bind_text(statement.get(), 3, phrase.constData(), int(phrase.size()), SQLITE_STATIC);
    DbRows rows;
    while (statement.step()) {
        sqlite3_stmt *st = statement.get();
        rows.append(idAndTitle(st));
    }
    return rows;
}

} // namespace

namespace {

char asciiLower(char c) { return (c >= 'A' && c <= 'Z') ? char(c + 32) : c; }

// LIKE's case rule on UTF-8: A to Z equal to a to z, every other byte exact.
bool equalsFolded(QByteArrayView a, QByteArrayView b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (asciiLower(a[i]) != asciiLower(b[i]))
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
        if (asciiLower(text[i]) != first)
            continue;
        qsizetype k = 1;
        while (k < foldedNeedle.size() && asciiLower(text[i + k]) == foldedNeedle[k])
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
        c = asciiLower(c);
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

DbRows SearchIndexWorker::searchIndexed(sqlite3 *db, const QString &query)
{
    // Without three plain characters in a row the trigram table has nothing to
    // look up, and its own fallback misses non-ASCII letters whose case folds
    // (SQLite 3.40: '%µg%' finds nothing): scan the stored text instead.
    const QString &sql = isPhrase(query) ? phraseStatement() : hasTrigram(query) ? indexedStatement() : scanStatement();
    return idAndTitleRows(db, sql, query);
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
        bool special = false;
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
    Statement all(db, "SELECT doc, id, title, special FROM xenon_search_rows");
    sqlite3_stmt *st = all.get();
    while (all.step()) {
        Titles::Entry e;
        e.doc = sqlite3_column_int64(st, 0);
        e.special = sqlite3_column_int64(st, 3) != 0;
        // The row as the plain statement's reader reads it (columns id and
        // title), mapped as the list service maps it.
        static const QString idKey = QStringLiteral("id");
        static const QString titleKey = QStringLiteral("title");
        DbRow row;
        switch (sqlite3_column_type(st, 1)) {
        case SQLITE_INTEGER: row.insert(idKey, qint64(sqlite3_column_int64(st, 1))); break;
        case SQLITE_NULL: row.insert(idKey, QVariant()); break;
        default:
            row.insert(idKey, QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 1)),
                                                sqlite3_column_bytes(st, 1)));
        }
        if (sqlite3_column_type(st, 2) == SQLITE_NULL) {
            row.insert(titleKey, QVariant());
        } else {
            e.hasTitle = true;
            e.title = QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(st, 2)), sqlite3_column_bytes(st, 2));
            e.plainTitle = likeReadsAsBytes(e.title);
            row.insert(titleKey, QString::fromUtf8(e.title));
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

QList<RawTopic> SearchIndexWorker::searchTopics(sqlite3 *db, const QString &query)
{
    if (!db)
        throw SqliteException(SqliteException::Kind::closed, SQLITE_MISUSE, QStringLiteral("database is closed"));
    const QByteArray needle = query.toUtf8();
    // LIKE reads a pattern with NUL or U+FFFD..U+FFFF its own way: the
    // statement as it is answers those.
    if (!likeReadsAsBytes(needle) || needle.contains("\xEF\xBF\xBD"))
        return LocalDbSearchListServiceImpl::toSortedRawTopics(searchIndexed(db, query));
    const Titles &t = titles(db);
    std::vector<char> hit(t.entries.size(), 0);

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
        Statement title(db, "SELECT 1 FROM xenon_search_rows WHERE doc = ?1 AND title LIKE ?2 ESCAPE '\\'");
        for (const int i : odd) {
            title.bindInt(1, t.entries[i].doc);
            sqlite3_bind_text(title.get(), 2, pattern.constData(), int(pattern.size()), SQLITE_STATIC);
            if (title.step())
                hit[i] = 1;
            title.reset();
        }
    }

    // The text condition, from the full-text index alone.
    const QByteArray contains = '%' + pattern + '%';
    const auto eachDoc = [&](const char *sql, const QByteArray &argument, auto &&take) {
        Statement docs(db, sql);
        sqlite3_bind_text(docs.get(), 1, argument.constData(), int(argument.size()), SQLITE_STATIC);
        while (docs.step()) {
            const auto at = t.position.constFind(sqlite3_column_int64(docs.get(), 0));
            if (at != t.position.constEnd())
                take(*at);
        }
    };
    if (isPhrase(query)) {
        // As phraseStatement: a phrase hit counts outright, except in rows
        // with characters folding to ASCII, where LIKE must agree.
        QByteArray phrase = needle;
        phrase.replace('"', "\"\"");
        phrase = '"' + phrase + '"';
        std::vector<int> special;
        eachDoc("SELECT rowid FROM xenon_search WHERE xenon_search MATCH ?1", phrase, [&](int i) {
            if (t.entries[i].special)
                special.push_back(i);
            else
                hit[i] = 1;
        });
        if (!special.empty()) {
            std::vector<char> liked(t.entries.size(), 0);
            eachDoc("SELECT rowid FROM xenon_search WHERE rowid IN (SELECT doc FROM xenon_search_rows WHERE special = 1) "
                    "AND +text LIKE ?1 ESCAPE '\\'",
                    contains, [&](int i) { liked[i] = 1; });
            for (const int i : special)
                if (liked[i])
                    hit[i] = 1;
        }
    } else if (hasTrigram(query)) {
        eachDoc("SELECT rowid FROM xenon_search WHERE text LIKE ?1", contains, [&](int i) { hit[i] = 1; });
    } else {
        eachDoc("SELECT rowid FROM xenon_search WHERE +text LIKE ?1 ESCAPE '\\'", contains, [&](int i) { hit[i] = 1; });
    }

    QList<RawTopic> topics;
    for (const int i : t.listOrder)
        if (hit[i])
            topics.append(t.entries[i].topic);
    return topics;
}

void SearchIndexWorker::rebuildStructure(sqlite3 *db)
{
    ++m_generation;
    inSavepoint(db, "xenon_search_build", [db] {
        for (const char *trigger : kTriggers)
            exec(db, (QByteArray("DROP TRIGGER IF EXISTS ") + trigger).constData());
        exec(db,
             "DROP TABLE IF EXISTS xenon_search;"
             "DROP TABLE IF EXISTS xenon_search_rows;"
             "DROP TABLE IF EXISTS xenon_search_pending;"
             "DROP TABLE IF EXISTS xenon_search_meta;"
             "CREATE VIRTUAL TABLE xenon_search USING fts5(text, tokenize = 'trigram');"
             // Id and title of every topic in small rows: the title condition
             // scans these, and results are read from here, not from the
             // topics' wide rows. special: the text holds a character whose
             // case folds to an ASCII letter (Kelvin sign, long s), so a
             // phrase match there is no LIKE match by itself.
             "CREATE TABLE xenon_search_rows (doc INTEGER PRIMARY KEY, id, title, special INTEGER NOT NULL);"
             "CREATE TABLE xenon_search_pending (doc INTEGER PRIMARY KEY);"
             "CREATE TABLE xenon_search_meta (key TEXT PRIMARY KEY, val TEXT);"
             // Triggers only log rowids: a connection without this program's
             // code can still write topics, and the log is worked off later.
             "CREATE TRIGGER xenon_search_ai AFTER INSERT ON xenon_data BEGIN "
             "INSERT OR IGNORE INTO xenon_search_pending (doc) VALUES (new.rowid); END;"
             "CREATE TRIGGER xenon_search_au AFTER UPDATE ON xenon_data BEGIN "
             "INSERT OR IGNORE INTO xenon_search_pending (doc) VALUES (old.rowid); "
             "INSERT OR IGNORE INTO xenon_search_pending (doc) VALUES (new.rowid); END;"
             "CREATE TRIGGER xenon_search_ad AFTER DELETE ON xenon_data BEGIN "
             "INSERT OR IGNORE INTO xenon_search_pending (doc) VALUES (old.rowid); END;"
             "INSERT INTO xenon_search_pending (doc) SELECT rowid FROM xenon_data;");
        Statement meta(db, "INSERT INTO xenon_search_meta (key, val) VALUES ('rule', ?)");
        const QByteArray version = kRuleVersion.toUtf8();
        sqlite3_bind_text(meta.get(), 1, version.constData(), int(version.size()), SQLITE_TRANSIENT);
        meta.step();
        return 0;
    });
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
            intact = scalar(db, "SELECT count(*) FROM xenon_data") == scalar(db, "SELECT count(*) FROM xenon_search_rows");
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
    }
    m_verifiedSchema = scalar(db, "PRAGMA schema_version");
    return m_usable;
}

int SearchIndexWorker::pendingCount(sqlite3 *db)
{
    return int(scalar(db, "SELECT count(*) FROM xenon_search_pending"));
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
// through a 40 ms slice, little enough memory (bodies are read ahead).
constexpr int kBatchRows = 32;
constexpr std::size_t kBatchesAhead = 6;

} // namespace

// Pending rows as read, and their visible text once the extraction thread is through.
struct SearchIndexWorker::Batch {
    struct Row {
        qint64 doc = 0;
        bool exists = false; // false: the topic was deleted, only its entries go
        OwnedValue id;
        OwnedValue title;
        bool hasBody = false;
        QByteArray body;
        QByteArray text;
        bool special = false;
    };
    std::vector<Row> rows;
    QFuture<void> extracted;
};

SearchIndexWorker::SearchIndexWorker()
{
    // One thread: the writer is the slower half, and the UI keeps the other core.
    m_extraction.setMaxThreadCount(1);
}

SearchIndexWorker::~SearchIndexWorker()
{
    dropBatches();
}

SearchIndexWorker::BuildTimes SearchIndexWorker::buildTimes() const
{
    return {double(m_extractionNs->load()) / 1e6, double(m_writingNs) / 1e6};
}

void SearchIndexWorker::dropBatches()
{
    for (const auto &batch : m_batches)
        batch->extracted.waitForFinished();
    m_batches.clear();
    m_queuedUpTo = 0;
    m_queuedAll = false;
}

// The batches under way were read from this connection as it is now: nothing
// was written since the last slice (by this connection or another), else a row
// read ahead may have changed.
bool SearchIndexWorker::pipelineCurrent(sqlite3 *db) const
{
    if (db != m_pipelineDb)
        return false;
    int version = 0;
    sqlite3_file_control(db, "main", SQLITE_FCNTL_DATA_VERSION, &version);
    return version == m_stampVersion && sqlite3_total_changes64(db) == m_stampChanges;
}

void SearchIndexWorker::stampPipeline(sqlite3 *db)
{
    m_pipelineDb = db;
    int version = 0;
    sqlite3_file_control(db, "main", SQLITE_FCNTL_DATA_VERSION, &version);
    m_stampVersion = version;
    m_stampChanges = sqlite3_total_changes64(db);
}

void SearchIndexWorker::queueBatches(sqlite3 *db)
{
    if (m_batches.size() >= kBatchesAhead || m_queuedAll)
        return;
    Statement next(db, "SELECT doc FROM xenon_search_pending WHERE doc > ? ORDER BY doc LIMIT ?");
    Statement read(db, "SELECT id, title, body FROM xenon_data WHERE rowid = ?");
    while (m_batches.size() < kBatchesAhead) {
        auto batch = std::make_shared<Batch>();
        next.bindInt(1, m_queuedUpTo);
        next.bindInt(2, kBatchRows);
        while (next.step())
            batch->rows.emplace_back().doc = sqlite3_column_int64(next.get(), 0);
        next.reset();
        if (batch->rows.empty()) {
            m_queuedAll = true;
            return;
        }
        for (Batch::Row &row : batch->rows) {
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
        m_queuedUpTo = batch->rows.back().doc;
        Batch *rows = batch.get();
        batch->extracted = QtConcurrent::run(&m_extraction, [rows, spent = m_extractionNs] {
            const qint64 start = threadCpuNs();
            for (Batch::Row &row : rows->rows) {
                if (!row.hasBody)
                    continue;
                row.text = visibleText(QByteArrayView(row.body));
                row.body = QByteArray();
                row.special = row.text.contains("\xE2\x84\xAA") || row.text.contains("\xC5\xBF"); // U+212A, U+017F
            }
            *spent += threadCpuNs() - start;
        });
        m_batches.push_back(std::move(batch));
    }
}

int SearchIndexWorker::drain(sqlite3 *db, int budgetMs)
{
    QElapsedTimer clock;
    clock.start();
    const qint64 cpuStart = threadCpuNs();
    ++m_generation;
    if (!pipelineCurrent(db))
        dropBatches();
    try {
        inSavepoint(db, "xenon_search_drain", [&] {
            Statement remove(db, "DELETE FROM xenon_search WHERE rowid = ?");
            Statement removeRow(db, "DELETE FROM xenon_search_rows WHERE doc = ?");
            Statement insert(db, "INSERT INTO xenon_search (rowid, text) VALUES (?, ?)");
            Statement insertRow(db, "INSERT INTO xenon_search_rows (doc, id, title, special) VALUES (?, ?, ?, ?)");
            Statement done(db, "DELETE FROM xenon_search_pending WHERE doc = ?");
            for (;;) {
                queueBatches(db);
                if (m_batches.empty())
                    break;
                const std::shared_ptr<Batch> batch = m_batches.front();
                m_batches.pop_front();
                batch->extracted.waitForFinished();
                for (const Batch::Row &row : batch->rows) {
                    remove.bindInt(1, row.doc);
                    remove.step();
                    remove.reset();
                    removeRow.bindInt(1, row.doc);
                    removeRow.step();
                    removeRow.reset();
                    if (row.exists) {
                        insert.bindInt(1, row.doc);
                        if (row.hasBody)
                            sqlite3_bind_text(insert.get(), 2, row.text.constData(), int(row.text.size()), SQLITE_STATIC);
                        else
                            sqlite3_bind_null(insert.get(), 2);
                        insert.step();
                        insert.reset();
                        insertRow.bindInt(1, row.doc);
                        sqlite3_bind_value(insertRow.get(), 2, row.id.get());
                        sqlite3_bind_value(insertRow.get(), 3, row.title.get());
                        insertRow.bindInt(4, row.special ? 1 : 0);
                        insertRow.step();
                        insertRow.reset();
                    }
                    done.bindInt(1, row.doc);
                    done.step();
                    done.reset();
                }
                if (clock.elapsed() >= budgetMs)
                    break;
            }
            return 0;
        });
        // The next rows are extracted while the connection serves others.
        queueBatches(db);
    } catch (...) {
        dropBatches();
        m_pipelineDb = nullptr;
        m_writingNs += threadCpuNs() - cpuStart;
        throw;
    }
    stampPipeline(db);
    m_writingNs += threadCpuNs() - cpuStart;
    return pendingCount(db);
}

SearchIndexWorker::Answer SearchIndexWorker::search(sqlite3 *db, const QString &query)
{
    Answer answer;
    bool usable = false;
    try {
        usable = verify(db);
        if (usable) {
            const int pending = pendingCount(db);
            if (pending > inlineLimit) {
                usable = false;
                answer.needsCatchUp = true;
            } else {
                while (pending > 0 && drain(db, 1000) > 0) {
                }
            }
        }
    } catch (const std::exception &e) {
        logWarning(QStringLiteral("Search index not brought up to date: ") + QString::fromUtf8(e.what()));
        usable = false;
    }
    answer.topics = usable ? searchTopics(db, query)
                           : LocalDbSearchListServiceImpl::toSortedRawTopics(searchPlain(db, query));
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

SearchIndex::SearchIndex(LocalDbSqfliteImpl &db, EventBus &bus)
    : m_db(db), m_worker(std::make_shared<SearchIndexWorker>())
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
