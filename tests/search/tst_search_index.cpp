/*
 * Checks topic search by comparing each way of answering with a slow reference worked out from the
 * topic rows themselves. The reference reads the topics over its own connection, turns each body
 * into visible text and applies SQLite's LIKE rule in plain code, and that LIKE code is in turn
 * compared with SQLite. Some tests drive the whole application through its registry, others call
 * the index worker directly on a copy of the seed database. Where the application's files are
 * altered from outside, the registry is released first and opened again afterwards. Tests that
 * need the seed skip themselves when it is absent.
 */
#include "like_reference.h"
#include "search_tests.h"
#include "test_support.h"

#include "app/registry.h"
#include "features/search/search_index.h"
#include "features/search/search_service.h"
#include "features/index/index_service.h"
#include "features/search_list/search_list_models.h"
#include "features/search/trigram_postings.h"
#include "features/search/visible_text.h"
#include "features/topic/topic_service.h"
#include "shared/services/local_db.h"
#include "shared/services/local_db_sqflite_impl.h"
#include "utils/run_async.h"
#include "utils/worker.h"
#include "features/search_list/search_list_service.h"
#include "utils/event_bus.h"
#include "utils/exception.h"
#include "shared/models/content_events.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSemaphore>
#include <atomic>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <sqlite3.h>

using namespace quillion;

namespace {

// One topic as stored. A NULL title or body stays a null QVariant, since the rule treats NULL
// differently from an empty string. The visible text is worked out once on loading, because the
// reference scans it again for every query.
struct Row {
    int id;
    QVariant title;
    QVariant body;
    QString text;
};

// Opens a read-only connection of its own, so it sees what has been committed to the file and
// shares nothing with the code under test. A caller has to read again after changing topics; a
// list read earlier keeps the old texts. The rows come in whatever order SQLite yields them, which
// is why comparisons sort by id.
QList<Row> readTopics(const QString &path)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *stmt = nullptr;
    sqlite3_prepare_v2(db, "SELECT id, title, body FROM xenon_data", -1, &stmt, nullptr);
    QList<Row> rows;
    auto value = [stmt](int i) -> QVariant {
        // The type is asked before the text, because sqlite3_column_text may convert the value and
        // the type is undefined after that. A title stored as the number 42 therefore arrives as
        // the string 42. The byte length is passed along so that a title with a NUL inside is read
        // whole instead of ending at the NUL.
        if (sqlite3_column_type(stmt, i) == SQLITE_NULL)
            return {};
        return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, i)), sqlite3_column_bytes(stmt, i));
    };
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        Row r{sqlite3_column_int(stmt, 0), value(1), value(2), {}};
        if (!r.body.isNull())
            r.text = visibleText(r.body.toString());
        rows.append(r);
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return rows;
}

// The rule written out: the title is the query, or the visible text contains
// it; the query's characters are literal.
QList<int> bruteForce(const QList<Row> &rows, const QString &query)
{
    // For the query iron the title pattern is iron and the text pattern is %iron%. Without
    // wildcards around it, the first one matches a title that equals the query apart from ASCII
    // case, so the title Ironwood alone is no hit. Escaping keeps a % typed by the reader from
    // acting as a wildcard. NULL columns are skipped, as NULL LIKE anything is not true in SQL.
    const QString literal = likeLiteral(query);
    const QString contains = QLatin1Char('%') + literal + QLatin1Char('%');
    QList<int> ids;
    for (const Row &r : rows) {
        if ((!r.title.isNull() && likeReference(literal, r.title.toString(), '\\'))
            || (!r.body.isNull() && likeReference(contains, r.text, '\\')))
            ids << r.id;
    }
    std::sort(ids.begin(), ids.end());
    return ids;
}

// Sorting removes the order of the answer but keeps duplicates, so a topic listed twice still
// differs from the reference. Tests that care about order compare the topic lists themselves.
QList<int> idsOf(const QList<RawTopic> &topics)
{
    QList<int> ids;
    for (const RawTopic &t : topics)
        ids << t.id;
    std::sort(ids.begin(), ids.end());
    return ids;
}

QList<int> idsOf(const DbRows &rows)
{
    QList<int> ids;
    for (const DbRow &r : rows)
        ids << r.value(QStringLiteral("id")).toInt();
    std::sort(ids.begin(), ids.end());
    return ids;
}

// A second connection to the content file that cannot write to it. Declare it after the OpenApp
// whose file it reads, so that it is closed before that application and its files go away.
struct ReadConnection {
    explicit ReadConnection(const QString &path)
    {
        sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    }
    ~ReadConnection() { sqlite3_close(db); }
    sqlite3 *db = nullptr;
};

// A running application on a database of its own. The members are destroyed in reverse order, so
// the registry and its connections go before the TestApp whose paths they use. To change the files
// from outside, a test resets the registry, edits and then calls open() again, which finds the
// same files.
struct OpenApp {
    explicit OpenApp(const QString &seedCopy = {}, const QString &sql = sampleContentSql()) : app(sql)
    {
        // The seed has to be in place before open(), so that the application starts on it instead
        // of on the sample content. QFile::copy also copies the permissions, so write access is
        // granted in case the source file is read-only.
        if (!seedCopy.isEmpty()) {
            QDir().mkpath(QFileInfo(app.databasePath()).absolutePath());
            QFile::copy(seedCopy, app.databasePath());
            QFile::setPermissions(app.databasePath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        }
        open();
    }
    void open()
    {
        // The new registry is constructed before the assignment releases an old one. A caller that
        // reopens must therefore reset the pointer first, or two registries would exist on the
        // same files for a moment.
        registry = std::make_unique<Registry>(app.options());
        QCoro::waitFor(registry->localDb().init());
        // A first start reads the shipped file while copying it; the index
        // is the copy's, so these tests start once it is open.
        auto &db = static_cast<LocalDbSqfliteImpl &>(registry->localDb());
        QVERIFY2(QTest::qWaitFor([&db] { return !db.readsShippedFile(); }, 60000), "the shipped file is still read");
    }
    SearchIndex &index() { return *registry->searchIndex(); }
    // Waits for at most a minute while events keep being processed, and returns false when the
    // index is still catching up by then. It returns at once when no catch-up is running.
    bool caughtUp()
    {
        return QTest::qWaitFor([this] { return !index().isCatchingUp(); }, 60000);
    }
    SearchIndex::Result search(const QString &q) { return QCoro::waitFor(index().search(q)); }
    // Returns the list holding -1 when the answer did not come from the index. An expected empty
    // list then cannot be met by the fallback scan, so each comparison also proves that the index
    // answered.
    QList<int> indexedIds(const QString &q)
    {
        const auto result = search(q);
        if (!result.indexed)
            return {-1};
        return idsOf(result.topics);
    }
    // Runs the statement that the search service builds when it is given no index. That statement
    // matches the stored HTML, so its hits can include topics whose mark-up alone contains the
    // query.
    QList<int> plainIds(const QString &q)
    {
        LocalDbSearchServiceImpl plain(registry->localDb(), nullptr);
        const SearchStatement st = plain.sql(q);
        return idsOf(QCoro::waitFor(registry->localDb().rawQuery(st.sql, st.arguments)));
    }
    // Sends the SQL through the application's own database service and waits for it to finish, so
    // a search that follows comes after the change. Several statements separated by semicolons may
    // be passed.
    void run(const QString &sql) { QCoro::waitFor(registry->localDb().rawQuery(sql)); }

    TestApp app;
    std::unique_ptr<Registry> registry;
};

} // namespace

void TestSearchIndex::visibleTextDropsMarkup_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("text");
    // The decimal reference 233 and the hexadecimal E9 are the same letter é. The escaped angle
    // brackets come out as characters and are not read as a tag afterwards, so <1> stays in the
    // text.
    QTest::newRow("entities") << "<p>Iron &amp; zinc &lt;1&gt; &#233;t&#xE9; &eacute;</p>" << QString::fromUtf8("Iron & zinc <1> été é");
    QTest::newRow("attributes") << "<a href=\"iron.html\" class=\"bold\" title='x > y'>link</a>" << "link";
    // An inline tag leaves no gap, so bo and ld join to bold and a search for the word finds it.
    // Block tags, in the next case, put a line break between their texts, so words of neighbouring
    // cells do not run together.
    QTest::newRow("inline tags join") << "<b>bo</b>ld <span class=\"a\">text</span>" << "bold text";
    QTest::newRow("blocks break") << "<table><tr><td>Iron</td><td>stone</td></tr></table><p>a</p><p>b</p>" << "Iron\nstone\na\nb";
    QTest::newRow("line break") << "one<br>two" << "one\ntwo";
    // A run of spaces, tabs, line ends and no-break spaces shrinks to one space, and white space
    // at both ends goes. A phrase typed with single spaces can thus match however the HTML was
    // laid out.
    QTest::newRow("white space") << "  a \n\t b&nbsp;&nbsp;c " << "a b c";
    QTest::newRow("comment, style, script") << "<!-- iron --><style>.iron{}</style><script>var iron;</script>x" << "x";
    QTest::newRow("plain text") << "no markup at all" << "no markup at all";
    QTest::newRow("empty") << "" << "";
    QTest::newRow("non-ASCII") << QString::fromUtf8("<p>Ärger – µg</p>") << QString::fromUtf8("Ärger – µg");
}

void TestSearchIndex::visibleTextDropsMarkup()
{
    QFETCH(QString, html);
    QFETCH(QString, text);
    QCOMPARE(visibleText(html), text);
}

// Markup that real topics rarely hold, read as the libxml2 HTML parser
// (2.9, recovering) read it when it made the visible text: each expectation
// is that parser's output.
void TestSearchIndex::visibleTextReadsMarkupAsTheHtmlParserDid_data()
{
    // The columns hold bytes, not QString, so the input reaches the QByteArrayView overload
    // unchanged and the output is compared byte for byte.
    QTest::addColumn<QByteArray>("html");
    QTest::addColumn<QByteArray>("text");
    // Some literals below are written in two pieces, such as "a\x01" followed by "b\x0b". A hex
    // escape takes in all hex digits after it, so joining them would turn \x01b into a single
    // escape.
    const struct {
        const char *name;
        const char *html;
        const char *text;
    } cases[] = {
        {"a table closes an implied paragraph", "a<table><tr><td>b", "a\nb"},
        {"a stray end tag is ignored", "<span>a</p>b</span>", "ab"},
        {"an end tag closes what lies above it", "<div><b>a</div>b", "a\nb"},
        {"an end tag does not close a block above it", "<b><div>a</b>b</div>c", "ab\nc"},
        {"a cell closes its inline elements", "<a href=x>a<td>b</a>c", "a\nbc"},
        {"a paragraph closes font styles", "<i>a<p>b</i>c", "a\nbc"},
        {"list items close each other", "<li>a<li>b", "a\nb"},
        {"unknown or unterminated references stay", "&foo; &amp &ampx; & ; &AMP; &eacute;", "&foo; &amp &ampx; & ; &AMP; \xc3\xa9"},
        {"numeric references", "&#65;&#x42;&#0;&#x110000;&#67 &#xZ!", "ABC Z!"},
        {"comments", "a<!-->b-->c<!--x--!>d", "acd"},
        {"an unterminated comment takes the rest", "a<!--b", "a"},
        {"script ends at its name in any case", "a<script>x</p>y</SCRIPT>b", "ab"},
        {"style ends at a prefix of its name", "a<style>p{}</stylex>c</style>b", "ab"},
        {"title and template are hidden", "a<title>t</title>b<template>u</template>c", "a\nbc"},
        {"an unclosed title hides the rest", "x<title>t<p>u", "x"},
        {"self-closing tags", "a<p/>b<br/>c", "a\nb\nc"},
        {"what is not a tag is text", "a <3 b < c <!x> d", "a <3 b < c <!x> d"},
        {"processing instruction and doctype", "<?xml v?><!DOCTYPE html>a<!DOCTYPE x>b", "ab"},
        {"quoted '>' in attributes", "<a title='x > y' href=\"a>b\" c=d>link</a>", "link"},
        {"control characters are dropped", "a\x01" "b\x0b" "c&#12;d", "abcd"},
        {"U+FFFE is dropped", "a\xef\xbf\xbe" "b", "ab"},
        {"no-break spaces", "a&nbsp;\xc2\xa0" "b", "a b"},
        {"upper-case tags", "<P>a</P><DIV>b</DIV>", "a\nb"},
        {"after the html element ends, nothing", "<html><p>a</p></html>b", "a"},
        {"after the html element, one run of text after white space", "<p>a</p></html> b c", "a\nb c"},
        {"an end tag before any element ends the document", "</x>a", ""},
        {"a last '<' or '&' after a tag waits for more", "<br>&", ""},
        {"a last '&' in text is text", "a&", "a&"},
    };
    // As an example, take the numeric references: &#65; and &#x42; give A and B, zero and 110000
    // hexadecimal give nothing as neither is a usable character, and &#67 gives C without its
    // semicolon. &#xZ! has no digits, so its prefix is dropped and Z! remains, which makes "ABC
    // Z!".
    for (const auto &c : cases)
        QTest::newRow(c.name) << QByteArray(c.html) << QByteArray(c.text);
}

void TestSearchIndex::visibleTextReadsMarkupAsTheHtmlParserDid()
{
    QFETCH(QByteArray, html);
    QFETCH(QByteArray, text);
    QCOMPARE(visibleText(QByteArrayView(html)), text);
}

// Postings built from texts, then every needle looked up in them: exactly
// the documents whose text holds the needle, for needles of every cover size.
void TestSearchIndex::postingsFindExactlyTheSubstrings()
{
    // The cover lists the offsets at which trigrams are looked up so that together they touch each
    // byte of the needle. Offsets go up in steps of three and the last one is the length minus
    // three. A length of 7 gives 0 and 3, then 4 for the final byte, overlapping the one before.
    QCOMPARE(trigramCover(3), (std::vector<int>{0}));
    QCOMPARE(trigramCover(4), (std::vector<int>{0, 1}));
    QCOMPARE(trigramCover(6), (std::vector<int>{0, 3}));
    QCOMPARE(trigramCover(7), (std::vector<int>{0, 3, 4}));
    QCOMPARE(trigramCover(9), (std::vector<int>{0, 3, 6}));

    // A small alphabet so that trigrams recur and partial matches abound;
    // negative and far-apart ids, texts too short for a trigram, long texts
    // whose position deltas take several bytes.
    QRandomGenerator rng(4711);
    std::vector<std::pair<qint64, QByteArray>> docs;
    qint64 id = -5;
    for (int i = 0; i < 300; ++i) {
        // Adding 1 keeps the ids strictly ascending, starting from a negative one. The results are
        // compared as vectors without sorting, so this order matters. Every seventh step can be as
        // large as a million, the others are at most 40.
        id += 1 + qint64(rng.bounded(i % 7 == 0 ? 1000000 : 40));
        QByteArray text;
        const int length = i % 50 == 0 ? 20000 : int(rng.bounded(80));
        // Single bytes are picked from a, b, space, c and the two bytes of é, so a text can hold
        // half a character. The postings work on bytes and must not depend on valid UTF-8.
        for (int k = 0; k < length; ++k)
            text.append("ab c\xc3\xa9"[rng.bounded(6)]);
        docs.emplace_back(id, text);
    }
    docs.emplace_back(id + 1, QByteArray("ab"));
    docs.emplace_back(id + 2, QByteArray());
    // Split in two segments, as a build does: the second one reuses the
    // buffers the first left in the pool.
    std::vector<Postings> segments;
    PostingBuilder builder(std::make_shared<PageBufferPool>());
    for (std::size_t i = 0; i < docs.size(); ++i) {
        builder.add(docs[i].first, docs[i].second);
        // With 302 documents the first segment ends after index 151 and the second takes the rest.
        // take() hands over what was added since the last call, and the builder goes on with the
        // next document.
        if (i == docs.size() / 2 || i + 1 == docs.size())
            segments.push_back(builder.take());
    }
    for (const auto &segment : segments) {
        // The lookups below use a binary search by trigram, which needs each segment's list in
        // ascending order.
        QVERIFY(!segment.empty());
        QVERIFY(std::is_sorted(segment.list.begin(), segment.list.end(),
                               [](const auto &a, const auto &b) { return a.trigram < b.trigram; }));
    }
    // Every document of a trigram's posting holds it, and every document
    // that holds it is listed.
    const Postings::Posting &first = segments[0].list.front();
    // The expected list is found by scanning the documents of the first segment, hence the same
    // limit of size / 2 as in the split above. Leaving the inner loop at the first hit enters a
    // document once, even if the trigram occurs in it many times.
    std::vector<qint64> holding;
    for (std::size_t i = 0; i <= docs.size() / 2; ++i) {
        const QByteArray &t = docs[i].second;
        for (qsizetype k = 0; k + 3 <= t.size(); ++k)
            if (trigramAt(t.constData() + k) == first.trigram) {
                holding.push_back(docs[i].first);
                break;
            }
    }
    QCOMPARE(postingDocuments(first.data), holding);

    int needles = 0;
    int nonEmpty = 0;
    for (int n = 0; n < 400; ++n) {
        QByteArray needle;
        // Lengths run from 3 to 10, which gives covers of one to four trigrams; length 10 needs
        // offsets 0, 3, 6 and 7. Odd rounds cut the needle from a document, so at least one match
        // is certain, and even rounds put random bytes together. A document shorter than the
        // needle skips the round.
        const int length = 3 + n % 8;
        if (n % 2) {
            const QByteArray &t = docs[std::size_t(rng.bounded(int(docs.size())))].second;
            if (t.size() < length)
                continue;
            needle = t.mid(rng.bounded(int(t.size() - length + 1)), length);
        } else {
            for (int k = 0; k < length; ++k)
                needle.append("ab c\xc3\xa9"[rng.bounded(6)]);
        }
        const std::vector<int> offsets = trigramCover(int(needle.size()));
        std::vector<qint64> found;
        for (const auto &segment : segments) {
            // Gathers one posting per offset. If a trigram is missing from the segment, no
            // document there can hold the needle, so the loop stops and the segment adds nothing.
            // Otherwise matchPostings keeps the documents in which the trigrams stand at the right
            // distances from each other. Its hits are added to found segment by segment, and as
            // the second segment has the higher ids the order stays ascending.
            std::vector<QByteArrayView> blobs;
            for (const int at : offsets) {
                const quint32 key = trigramAt(needle.constData() + at);
                const auto it = std::lower_bound(segment.list.begin(), segment.list.end(), key,
                                                 [](const Postings::Posting &p, quint32 k) { return p.trigram < k; });
                if (it == segment.list.end() || it->trigram != key)
                    break;
                blobs.push_back(it->data);
            }
            if (blobs.size() == offsets.size())
                matchPostings(blobs, offsets, found);
        }
        std::vector<qint64> expected;
        for (const auto &[doc, text] : docs)
            if (text.contains(needle))
                expected.push_back(doc);
        if (found != expected)
            QFAIL(qPrintable(QStringLiteral("'%1': %2 found, %3 hold it")
                                 .arg(QString::fromUtf8(needle)).arg(found.size()).arg(expected.size())));
        ++needles;
        nonEmpty += expected.empty() ? 0 : 1;
    }
    // Guards against a test that passes without checking much: enough rounds must have run in
    // spite of the skipped ones, and more than half must have had a document to find.
    QVERIFY(needles > 300);
    QVERIFY(nonEmpty > needles / 2);
}

namespace {

// A copy of the seed opened directly, with a worker of its own.
struct SeedCopy {
    SeedCopy()
    {
        path = dir.filePath(QStringLiteral("seed.db"));
        QFile::copy(QStringLiteral(QUILLION_SOURCE_DIR "/assets/radon0.12"), path);
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        sqlite3_open(path.toUtf8().constData(), &db);
    }
    // The connection is closed in the destructor body, before the members are destroyed, so the
    // temporary directory is removed when the file is no longer open.
    ~SeedCopy() { sqlite3_close(db); }
    void run(const char *sql) { QCOMPARE(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK); }
    QString cacheDir() const { return dir.filePath(QStringLiteral("cache")); }
    // verify() has to come first, as it decides what must be built. Each drain() call then does
    // one slice and returns what is left, with 0 meaning finished. The limit on slices turns a
    // build that makes no progress into a failed comparison instead of an endless loop.
    void buildAll(SearchIndexWorker &worker)
    {
        QVERIFY(worker.verify(db));
        int left = 1;
        for (int slices = 0; left > 0 && slices < 100000; ++slices)
            left = worker.drain(db, 40);
        QCOMPARE(left, 0);
    }
    QTemporaryDir dir;
    QString path;
    sqlite3 *db = nullptr;
};

// Joins fixed queries with words from every 97th topic: its middle word whole and the first four
// characters of its first word. The fixed ones include words the tests write themselves, queries
// too short for a trigram and a lone percent sign. As words come from the rows passed in, rows
// read after a change also yield changed texts.
QStringList seedQueries(const QList<Row> &rows)
{
    QStringList queries{"iron", "vitamin c", "zebra crossing", "marsupial", "quokka", "leafy", "ab", "e", "%", "orange"};
    for (qsizetype i = 0; i < rows.size(); i += 97) {
        const QStringList words = rows[i].text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (!words.isEmpty())
            queries << words[words.size() / 2] << words.first().left(4);
    }
    return queries;
}

} // namespace

// Topics inserted, changed and deleted after a build are searched by their
// stored text; the lists equal those of an index built afresh, and the rule.
void TestSearchIndex::changesAfterABuildAnswerAsAFreshBuild()
{
    if (!QFile::exists(QStringLiteral(QUILLION_SOURCE_DIR "/assets/radon0.12")))
        QSKIP("no seed database");
    SeedCopy seed;
    SearchIndexWorker worker(seed.cacheDir());
    seed.buildAll(worker);
    // Covers an insert, a new body, a new title, deletions and a body set to NULL. The title
    // change excludes ids from 900000 upwards, or it would hit the row just inserted. Nobody tells
    // the worker about any of this; it has to learn of the changes from the database.
    seed.run("INSERT INTO xenon_data (id, parent, title, body) VALUES (900001, 6, 'Quokka', '<p>A marsupial, <b>leafy</b> diet</p>');"
             "UPDATE xenon_data SET body = '<p>Zebra crossing</p>' WHERE rowid = (SELECT min(rowid) FROM xenon_data);"
             "UPDATE xenon_data SET title = 'Orange Leafy' WHERE rowid = (SELECT max(rowid) FROM xenon_data WHERE id < 900000);"
             "DELETE FROM xenon_data WHERE rowid IN (SELECT rowid FROM xenon_data ORDER BY rowid LIMIT 5 OFFSET 100);"
             "UPDATE xenon_data SET body = NULL WHERE rowid = (SELECT rowid FROM xenon_data ORDER BY rowid LIMIT 1 OFFSET 200);");
    // No drain() comes in between: the search itself takes in the few changed rows before it
    // answers. That is why the answer must be marked as indexed and nothing may be pending
    // afterwards.
    const SearchIndexWorker::Answer caught = worker.search(seed.db, QStringLiteral("zebra crossing"));
    QVERIFY(caught.indexed);
    QCOMPARE(worker.pendingCount(seed.db), 0);
    QCOMPARE(caught.topics.size(), 1);

    const QList<Row> rows = readTopics(seed.path);
    const QStringList queries = seedQueries(rows);
    // Whole topic lists are kept, not just ids, so that the comparison with the fresh build
    // further down also covers titles and order. The reference checks the ids here, so two indexes
    // that are wrong in the same way would still be noticed.
    QList<QList<RawTopic>> incremental;
    for (const QString &q : queries) {
        incremental << worker.searchTopics(seed.db, q);
        QCOMPARE(idsOf(incremental.last()), bruteForce(rows, q));
    }

    // The same file indexed from scratch: a stale rule version rebuilds.
    seed.run("UPDATE xidx.xenon_search_meta SET val = 'old' WHERE key = 'rule'");
    // xidx is the schema name under which the index file is attached to the connection, so its
    // metadata could be altered through seed.db. The new worker uses the same cache directory, and
    // its verify() has to notice the altered rule and start the build again.
    SearchIndexWorker fresh(seed.cacheDir());
    seed.buildAll(fresh);
    for (qsizetype i = 0; i < queries.size(); ++i)
        QCOMPARE(fresh.searchTopics(seed.db, queries[i]), incremental[i]);
}

// The application quits in the middle of a build: the next start builds
// again. A topic changed while it was being indexed is indexed again.
void TestSearchIndex::aBuildCutShortStartsOverAndKeepsRowsChangedMeanwhile()
{
    if (!QFile::exists(QStringLiteral(QUILLION_SOURCE_DIR "/assets/radon0.12")))
        QSKIP("no seed database");
    SeedCopy seed;
    {
        // The inner scope ends the first worker before the second one is created, as quitting
        // would. Two slices with the smallest budget must leave rows pending, or the build would
        // have been complete and nothing cut short.
        SearchIndexWorker first(seed.cacheDir());
        QVERIFY(first.verify(seed.db));
        first.drain(seed.db, 1);
        first.drain(seed.db, 1);
        QVERIFY(first.pendingCount(seed.db) > 0);
    }
    SearchIndexWorker worker(seed.cacheDir());
    QVERIFY(worker.verify(seed.db));
    // The first slice reads the first rows ahead; one of them changes before
    // it is written.
    worker.drain(seed.db, 1);
    // The row with the lowest rowid is among those read ahead. If the text read before this change
    // were written without another look, the index would keep the old body and the search for
    // narwhal tusk would come back empty.
    seed.run("UPDATE xenon_data SET body = '<p>narwhal tusk</p>' WHERE rowid = (SELECT min(rowid) FROM xenon_data)");
    int left = 1;
    for (int slices = 0; left > 0 && slices < 100000; ++slices)
        left = worker.drain(seed.db, 40);
    QCOMPARE(left, 0);
    const QList<Row> rows = readTopics(seed.path);
    // The reference and the count of 1 are both needed: the reference alone would also agree if
    // the update had failed and neither side found anything.
    QCOMPARE(idsOf(worker.searchTopics(seed.db, QStringLiteral("narwhal tusk"))), bruteForce(rows, QStringLiteral("narwhal tusk")));
    QCOMPARE(worker.searchTopics(seed.db, QStringLiteral("narwhal tusk")).size(), 1);
    for (const QString &q : seedQueries(rows))
        QCOMPARE(idsOf(worker.searchTopics(seed.db, q)), bruteForce(rows, q));
}

void TestSearchIndex::likeReference()
{
    // The reference must be SQLite's own LIKE: compare on a table of cases.
    sqlite3 *db = nullptr;
    sqlite3_open(":memory:", &db);
    sqlite3_stmt *stmt = nullptr;
    sqlite3_stmt *escaped = nullptr;
    // The pattern is parameter 1 and the text parameter 2, although the text stands first in the
    // SQL. The second statement differs in its ESCAPE clause, so each pair is judged with the
    // backslash as an ordinary character and as the escape character.
    sqlite3_prepare_v2(db, "SELECT ?2 LIKE ?1", -1, &stmt, nullptr);
    sqlite3_prepare_v2(db, "SELECT ?2 LIKE ?1 ESCAPE '\\'", -1, &escaped, nullptr);
    const QStringList patterns{"iron", "IRON", "%ron", "i_on", "%r%n%", "_", "__", "%", "", "%%a%", "a_%_b", "ä", QString::fromUtf8("Ä%"), "%é_", "_n",
                               "%100\\%%", "\\%", "%\\_%", "vitamin\\_c", "a\\\\b", "%\\%a%", "\\", "a\\"};
    const QStringList texts{"iron", "Iron", "IRONY", "ion", "i on", "", "a", "ab", QString::fromUtf8("äbc"), QString::fromUtf8("Äbc"),
                            QString::fromUtf8("café!"), "axxb", "ab", "a-b", "100% pure", "100 pure", "n", "xn", QString::fromUtf8("€n"),
                            "%", "%a", "_", "x_y", "vitamin c", "Vitamin_C", "a\\b", "a\\"};
    int compared = 0;
    for (sqlite3_stmt *st : {stmt, escaped}) {
        for (const QString &p : patterns) {
            for (const QString &t : texts) {
                const QByteArray pb = p.toUtf8(), tb = t.toUtf8();
                // SQLITE_TRANSIENT makes SQLite copy the bytes. The two buffers live for one
                // round, while the statement keeps its bindings after that. The reset further down
                // is needed before the next values can be bound.
                sqlite3_bind_text(st, 1, pb.constData(), int(pb.size()), SQLITE_TRANSIENT);
                sqlite3_bind_text(st, 2, tb.constData(), int(tb.size()), SQLITE_TRANSIENT);
                QCOMPARE(sqlite3_step(st), SQLITE_ROW);
                const bool sqliteSays = sqlite3_column_int(st, 0) != 0;
                sqlite3_reset(st);
                // The leading :: is required, because inside this class the plain name means the
                // test method and not the reference function. A zero as the last argument stands
                // for no escape character.
                if (sqliteSays != ::likeReference(p, t, st == escaped ? U'\\' : 0))
                    QFAIL(qPrintable(QStringLiteral("'%1' LIKE '%2'%3").arg(t, p, st == escaped ? " ESCAPE" : "")));
                ++compared;
            }
        }
    }
    sqlite3_finalize(stmt);
    sqlite3_finalize(escaped);
    sqlite3_close(db);
    QCOMPARE(compared, 2 * patterns.size() * texts.size());

    // Escaped, every text matches itself and nothing with a wildcard's freedom.
    for (const QString &t : texts) {
        // The first check shows that escaping loses nothing: even a text made of a backslash or a
        // percent sign still matches itself. The two after it show that an escaped _ no longer
        // stands for a space and an escaped % no longer for any text.
        QVERIFY(::likeReference(likeLiteral(t), t, U'\\'));
    }
    QVERIFY(!::likeReference(likeLiteral("vitamin_c"), "vitamin c", U'\\'));
    QVERIFY(!::likeReference(likeLiteral("%"), "iron", U'\\'));
}

void TestSearchIndex::indexedSearchEqualsBruteForceOnSeed()
{
    const QString seed = QStringLiteral(QUILLION_SOURCE_DIR "/assets/radon0.12");
    if (!QFile::exists(seed))
        QSKIP("no seed database");
    OpenApp open(seed);
    QVERIFY(open.caughtUp());
    const QList<Row> rows = readTopics(open.app.databasePath());
    QVERIFY(rows.size() > 100);

    // A fixed starting value gives the same queries on each run over the same seed, so a failing
    // query can be reproduced.
    QRandomGenerator rng(20240611);
    // Returns an index from 0 to n - 1 and needs n to be at least 1, so each list has to be known
    // to be non-empty before it is picked from.
    auto pick = [&rng](qsizetype n) { return qsizetype(rng.bounded(int(n))); };
    QStringList words;
    QStringList nonAscii;
    // Words have at least three characters, so a whole word is long enough for a trigram and
    // left(3) below takes a full three. The Unicode option lets letters such as é count as part of
    // a word instead of splitting it.
    static const QRegularExpression wordRe(QStringLiteral("\\w{3,}"), QRegularExpression::UseUnicodePropertiesOption);
    static const QRegularExpression nonAsciiRe(QStringLiteral("[^\\x00-\\x7F]+"));
    for (const Row &r : rows) {
        for (auto it = wordRe.globalMatch(r.text); it.hasNext();)
            words << it.next().captured();
        for (auto it = nonAsciiRe.globalMatch(r.text); it.hasNext();)
            nonAscii << it.next().captured();
    }
    QVERIFY(!words.isEmpty());
    // Draws until it meets a topic with some text. The check above that words were found
    // guarantees that such a topic exists, so the loop ends. The reference it returns points into
    // rows, which stays unchanged for the whole test.
    auto randomText = [&]() -> const QString & {
        for (;;) {
            const Row &r = rows[pick(rows.size())];
            if (!r.text.isEmpty())
                return r.text;
        }
    };
    // The case of each character is chosen separately, non-ASCII letters included. LIKE folds
    // ASCII letters and no others, so a changed É may match fewer topics than the original word;
    // the reference decides what is right.
    auto mixCase = [&](QString w) {
        for (QChar &c : w)
            c = rng.bounded(2) ? c.toUpper() : c.toLower();
        return w;
    };

    QStringList queries{"span", "class", "bold", "table", "href", "bullet_green", "hdkbullet1", "nbsp", "amp", "Subheadinghdk",
                        "img", "png", "Images/", "src=", "<p>", "&amp;", "zzqxjv", "iron", "IRON", "Iron", "a", "e", "x", "ab",
                        "%", "_", "__", "%a%", "_ro_", "i%n", "vitamin c", "Vitamin%acid", "%ron", "Iro_", "%%", QString::fromUtf8("é"),
                        QString::fromUtf8("É"), QString::fromUtf8("ü"), QString::fromUtf8("µg"), QString::fromUtf8("ß"), QString::fromUtf8("naïve"),
                        QString::fromUtf8("café"), QString::fromUtf8("α"), QString::fromUtf8("–"), "  ", "x y", "\n"};
#ifdef QUILLION_SANITIZED
    // The reference scan runs several times slower under the sanitizers; the
    // Release run checks the full set.
    const qsizetype total = 100;
#else
    const qsizetype total = 320;
#endif
    // The remainder of i goes through nine query shapes in turn until the total is reached, so
    // each shape gets a similar share. Each round adds exactly one query.
    for (int i = 0; queries.size() < total; ++i) {
        const QString word = words[pick(words.size())];
        switch (i % 9) {
        case 0: queries << word; break;
        case 1: queries << mixCase(word); break;
        // Cuts 1 to 14 characters from anywhere in a text, so the query may start inside a word or
        // run across spaces and line breaks. Near the end of the text mid() returns fewer
        // characters.
        case 2: {
            const QString &t = randomText();
            const qsizetype len = 1 + pick(14);
            queries << t.mid(pick(t.size()), len);
            break;
        }
        // The underscore is literal, so a word such as iron turned into i_on must not find iron.
        // The following shape does the same with a percent sign between two pieces of words.
        case 3: {
            QString w = word;
            w[pick(w.size())] = QLatin1Char('_');
            queries << w;
            break;
        }
        case 4: queries << word.left(3) + QLatin1Char('%') + words[pick(words.size())].left(4); break;
        // Whole titles exercise the part of the rule that compares the title, since a topic's text
        // need not contain its own title. Lower-casing half of them checks that ASCII case is
        // ignored there.
        case 5: {
            const Row &r = rows[pick(rows.size())];
            queries << (rng.bounded(2) ? r.title.toString().toLower() : r.title.toString());
            break;
        }
        case 6: queries << (nonAscii.isEmpty() ? QString::fromUtf8("ö") : nonAscii[pick(nonAscii.size())]); break;
        case 7: queries << word + QStringLiteral("qzx"); break;
        case 8: queries << word.left(1 + pick(2)); break;
        }
    }

    int nonEmpty = 0;
    int answered = 0;
    for (const QString &q : queries) {
        // Each query has to be answered as indexed, including those of one or two characters that
        // are too short for a trigram. A quiet switch to the fallback scan would fail here even if
        // the ids were right.
        const SearchIndex::Result result = open.search(q);
        QVERIFY2(result.indexed, qPrintable(q));
        const QList<int> expected = bruteForce(rows, q);
        const QList<int> got = idsOf(result.topics);
        if (got != expected)
            QFAIL(qPrintable(QStringLiteral("query '%1': index %2 rows, reference %3").arg(q).arg(got.size()).arg(expected.size())));
        nonEmpty += expected.isEmpty() ? 0 : 1;
        ++answered;
    }
    QCOMPARE(answered, queries.size());
    QVERIFY2(nonEmpty > queries.size() / 2, qPrintable(QString::number(nonEmpty)));

    // The mended fault: mark-up words match the stored HTML but not the text.
    const QList<int> plain = open.plainIds(QStringLiteral("span"));
    // The margin of 10 makes sure the two rules really differ on the seed: the statement on stored
    // HTML must list clearly more topics for span than have the word in their visible text.
    const QList<int> indexed = open.indexedIds(QStringLiteral("span"));
    QVERIFY(plain.size() > indexed.size() + 10);

    // The scan that answers before the index has caught up follows the same
    // rule (it used to match the stored mark-up: "span" listed every topic).
    ReadConnection direct(open.app.databasePath());
    // Only the first 60 queries are repeated. That takes in the whole fixed list with its mark-up
    // words, wildcards and short queries, plus some of the random ones, while each query costs
    // another scan by the reference.
    for (const QString &q : queries.mid(0, 60)) {
        const QList<int> got = idsOf(SearchIndexWorker::searchPlain(direct.db, q));
        if (got != bruteForce(rows, q))
            QFAIL(qPrintable(QStringLiteral("fallback for '%1': %2 rows").arg(q).arg(got.size())));
    }

    // Through the service: RawTopics sorted by title.
    const QList<RawTopic> topics = QCoro::waitFor(open.registry->searchService().search(QStringLiteral("iron")));
    QCOMPARE(topics.size(), bruteForce(rows, QStringLiteral("iron")).size());
    QVERIFY(std::is_sorted(topics.begin(), topics.end(), [](const RawTopic &a, const RawTopic &b) { return a.title < b.title; }));
}

// The search answers with the list as the view shows it, made from titles kept
// in memory; it must be exactly the list the statement's rows become: same
// topics, same order (UTF-16 order, equal titles in row order), same texts.
void TestSearchIndex::listFromTheIndexEqualsTheStatementsList()
{
    const QString seed = QStringLiteral(QUILLION_SOURCE_DIR "/assets/radon0.12");
    if (!QFile::exists(seed))
        QSKIP("no seed database");
    OpenApp open(seed);
    // Titles where byte order, UTF-16 order and LIKE's reading part ways:
    // equal titles out of id order, no title, a number, a private-use letter
    // against an emoji, a stray byte LIKE reads as U+00A9, U+FFFF, a NUL,
    // Kelvin and long s in the text.
    open.run(QString::fromUtf8(
        "INSERT INTO xenon_data (id, parent, title, body) VALUES "
        "(9003, 6, 'Twin', '<p>twin one</p>'), (9001, 6, 'Twin', '<p>twin two</p>'), (9002, 6, 'twin', '<p>twin three</p>'),"
        "(9004, 6, NULL, '<p>no title here</p>'), (9005, 6, 42, '<p>a number as title</p>'),"
        "(9006, 6, '\uE000 private', '<p>private use</p>'), (9007, 6, '\U0001F600 smile', '<p>private use smile</p>'),"
        "(9008, 6, CAST(X'41A9' AS TEXT), '<p>stray byte</p>'), (9009, 6, CAST(X'41EFBFBF' AS TEXT), '<p>stray byte too</p>'),"
        "(9010, 6, CAST(X'4E00554C' AS TEXT), '<p>nul inside</p>'),"
        "(9011, 6, 'Kelvin', '<p>\u212Aelvin and \u017Fcale</p>'), (9012, 6, '', '<p>empty title twin</p>')"));
    QVERIFY(open.caughtUp());
    QVERIFY(open.search(QStringLiteral("twin")).indexed);

    ReadConnection direct(open.app.databasePath());
    // This worker is separate from the application's own but uses the same cache directory and so
    // the same index file. It attaches the index without building anything, as its connection is
    // read-only; the application keeps the index current.
    SearchIndexWorker worker(open.app.cacheDir());
    worker.attach(direct.db);
    // Compares two routes to the same list: rows from the SQL statement, sorted by the list
    // service, and the list the worker makes from titles in memory. The comparison is on whole
    // lists, so a wrong order or a differently decoded title fails as well as a missing topic.
    const auto same = [&](const QString &q) {
        const QList<RawTopic> expected = LocalDbSearchListServiceImpl::toSortedRawTopics(SearchIndexWorker::searchIndexed(direct.db, q));
        const QList<RawTopic> got = worker.searchTopics(direct.db, q);
        if (got == expected)
            return true;
        qWarning("query '%s': %lld topics, statement %lld", qPrintable(q), qlonglong(got.size()), qlonglong(expected.size()));
        return false;
    };
    QStringList queries{"twin", "Twin", "TWIN", "a", "e", "ir", "x", "42", "iron", "Iron", "vitamin c", "kelvin", "scale",
                        "%", "_", "%a%", "Iro_", "vit%min", "\"quoted\"", "private", "use", "A", QString::fromUtf8("A\u00A9"),
                        QString::fromUtf8("\u00A9"), QString::fromUtf8("A\uFFFD"), QString::fromUtf8("\uFFFD"),
                        QString::fromUtf8("A\uFFFF"), QStringLiteral("N"), QString(QChar(0)), QStringLiteral("N") + QChar(0) + QStringLiteral("UL"),
                        QString::fromUtf8("\u212Aelvin"), QString::fromUtf8("é"), QString::fromUtf8("µg"), "zzqxv", "no title", "Untitled"};
    // Titles of the seed as typed and lower-cased, and words of its texts.
    const QList<Row> rows = readTopics(open.app.databasePath());
    // Takes every 37th topic until there are 200 queries. The title is asked as stored and in
    // lower case, so matches by title are tried in both forms.
    for (qsizetype i = 0; i < rows.size() && queries.size() < 200; i += 37) {
        queries << rows[i].title.toString() << rows[i].title.toString().toLower();
        const QStringList words = rows[i].text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (!words.isEmpty())
            queries << words[words.size() / 2];
    }
    int nonEmpty = 0;
    for (const QString &q : queries) {
        QVERIFY2(same(q), qPrintable(q));
        nonEmpty += worker.searchTopics(direct.db, q).isEmpty() ? 0 : 1;
    }
    QVERIFY2(nonEmpty > queries.size() / 2, qPrintable(QString::number(nonEmpty)));
    // The three twins are listed (their order is checked by same() above).
    QList<int> twins;
    // The word twin also appears in the text of 9012, whose title is empty, so hits are narrowed
    // to titles equal to twin in any case. That leaves 9001, 9002 and 9003.
    for (const RawTopic &t : worker.searchTopics(direct.db, QStringLiteral("twin")))
        if (t.title.compare(QStringLiteral("twin"), Qt::CaseInsensitive) == 0)
            twins << t.id;
    QCOMPARE(twins.size(), 3);

    // Another connection changes a title and the app re-indexes it: the copy
    // of the titles kept by this worker follows.
    QVERIFY(worker.searchTopics(direct.db, QStringLiteral("Quagga")).isEmpty());
    open.run(QStringLiteral("UPDATE xenon_data SET title = 'Quagga' WHERE id = 9001"));
    // This search makes the application index the new title. It has to run before the checks on
    // the read-only worker, which can see the change only once the index file has it.
    QCOMPARE(idsOf(open.search(QStringLiteral("quagga")).topics), (QList<int>{9001}));
    QVERIFY(same(QStringLiteral("quagga")));
    QVERIFY(same(QStringLiteral("twin")));
    QCOMPARE(idsOf(worker.searchTopics(direct.db, QStringLiteral("QUAGGA"))), (QList<int>{9001}));
}

// Each search follows its change directly, with no wait for a catch-up. As indexedIds() reports -1
// for an answer from the scan, every step requires the search to take in the few changed rows
// itself. Most changes are checked twice: the new words are found and the old ones are gone.
void TestSearchIndex::indexFollowsEveryChangeOfTopics()
{
    OpenApp open;
    QVERIFY(open.caughtUp());
    QCOMPARE(open.indexedIds(QStringLiteral("iron")), (QList<int>{12}));
    QCOMPARE(open.indexedIds(QStringLiteral("zebra")), QList<int>{});

    // Annotation rewrite of a body.
    QCoro::waitFor(open.registry->topicService().updateTopicContent(13, QStringLiteral("<p>A <mark class=\"x\">zebra</mark> crossing</p>")));
    // The mark element splits the phrase in the stored HTML, yet the visible text reads zebra
    // crossing without a break. Annotating a passage must not hide it from the search.
    QCOMPARE(open.indexedIds(QStringLiteral("zebra crossing")), (QList<int>{13}));
    QCOMPARE(open.indexedIds(QStringLiteral("elements")), QList<int>{});

    // Content-update statements.
    open.run(QStringLiteral("INSERT INTO xenon_data (id, parent, title, body) VALUES (40, 830, 'Quokka', '<p>marsupial</p>')"));
    QCOMPARE(open.indexedIds(QStringLiteral("marsupial")), (QList<int>{40}));
    QCOMPARE(open.indexedIds(QStringLiteral("QUOKKA")), (QList<int>{40}));
    open.run(QStringLiteral("UPDATE xenon_data SET title = 'Wallaby' WHERE id = 40"));
    QCOMPARE(open.indexedIds(QStringLiteral("quokka")), QList<int>{});
    QCOMPARE(open.indexedIds(QStringLiteral("wallaby")), (QList<int>{40}));
    open.run(QStringLiteral("UPDATE xenon_data SET id = 41 WHERE id = 14"));
    // The text of this topic did not change, only its id from 14 to 41. The answer has to carry
    // the new id, since that is what the caller opens.
    QCOMPARE(open.indexedIds(QStringLiteral("leafy")), (QList<int>{41}));
    open.run(QStringLiteral("DELETE FROM xenon_data WHERE id IN (40, 41)"));
    QCOMPARE(open.indexedIds(QStringLiteral("wallaby")), QList<int>{});
    QCOMPARE(open.indexedIds(QStringLiteral("leafy")), QList<int>{});
    // REPLACE removes the old row without a DELETE statement, and SQLite fires delete triggers for
    // it only when recursive triggers are on. The old word mineral has to leave the index all the
    // same.
    open.run(QStringLiteral("INSERT OR REPLACE INTO xenon_data (id, parent, title, body) VALUES (12, 830, 'Iron', '<p>Ferrum</p>')"));
    QCOMPARE(open.indexedIds(QStringLiteral("ferrum")), (QList<int>{12}));
    QCOMPARE(open.indexedIds(QStringLiteral("mineral")), QList<int>{});

    // Letters whose case folds to ASCII (Kelvin sign, long s) match a phrase of
    // the trigram table but not LIKE; quotes stay literal.
    open.run(QString::fromUtf8("INSERT INTO xenon_data (id, parent, title, body) VALUES "
                               "(43, 6, 'Units', '<p>\u212Aelvin and \u017Ftar, \"quoted\" kelvin</p>'), "
                               "(44, 6, 'Stars', '<p>star kelvin</p>')"));
    // Topic 43 is found through the plain kelvin at its end, not through the one written with the
    // Kelvin sign. The phrase "kelvin and" exists there only with that sign, so it finds nothing,
    // and star finds 44 but not the word with the long s.
    QCOMPARE(open.indexedIds(QStringLiteral("kelvin")), (QList<int>{43, 44}));
    QCOMPARE(open.indexedIds(QString::fromUtf8("\u212Aelvin")), (QList<int>{43}));
    QCOMPARE(open.indexedIds(QStringLiteral("kelvin and")), QList<int>{});
    QCOMPARE(open.indexedIds(QStringLiteral("star")), (QList<int>{44}));
    QCOMPARE(open.indexedIds(QStringLiteral("\"quoted\" k")), (QList<int>{43}));

    // Attribute values never match, while the plain statement finds them.
    open.run(QStringLiteral("INSERT INTO xenon_data (id, parent, title, body) VALUES (42, 6, 'Kale', '<p class=\"bullet_green\">Kale</p>')"));
    QCOMPARE(open.indexedIds(QStringLiteral("bullet_green")), QList<int>{});
    // Spinach carried the same class in its mark-up, but it was deleted above under its new id 41,
    // so the plain statement finds 42 alone.
    QCOMPARE(open.plainIds(QStringLiteral("bullet_green")), (QList<int>{42}));
}

void TestSearchIndex::dropAndRecreateRebuildsAndFallsBackMeanwhile()
{
    OpenApp open;
    QVERIFY(open.caughtUp());
    QCOMPARE(open.indexedIds(QStringLiteral("iron")), (QList<int>{12}));

    // Dropping the table drops the triggers with it.
    open.run(QStringLiteral("DROP TABLE xenon_data"));
    open.run(QStringLiteral("CREATE TABLE xenon_data (id INTEGER, parent INTEGER, title TEXT, body TEXT)"));
    open.run(QStringLiteral("INSERT INTO xenon_data VALUES (1, 0, 'Aardvark', '<p>eats termites</p>')"));
    // The single new row is few enough to be indexed within the search. The word iron must also be
    // gone, so entries of the dropped table may not survive under the new one.
    QCOMPARE(open.indexedIds(QStringLiteral("termites")), (QList<int>{1}));
    QCOMPARE(open.indexedIds(QStringLiteral("iron")), QList<int>{});
    // A second insert shows that the new table is being watched: the index must notice this row as
    // well, although the original triggers went with the old table.
    open.run(QStringLiteral("INSERT INTO xenon_data VALUES (2, 0, 'Anteater', '<p>eats ants</p>')"));
    QCOMPARE(open.indexedIds(QStringLiteral("eats")), (QList<int>{1, 2}));

    // Many rows at once, in one batch: plain statement until caught up.
    QSignalSpy caughtUp(&open.index(), &SearchIndex::caughtUp);
    open.run(QStringLiteral("DROP TABLE xenon_data; CREATE TABLE xenon_data (id INTEGER PRIMARY KEY, parent INTEGER, title TEXT, body TEXT);"
                            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1500) "
                            "INSERT INTO xenon_data SELECT i, 0, 'Topic ' || i, '<p class=\"ocelot\">bulk ' || i || ' lynx</p>' FROM n"));
    // With 1500 rows waiting, the search does not index them itself. It answers from a scan that
    // already finds each row, and the catch-up goes on in the background. The caller thus gets a
    // complete list at both moments, with the indexed flag as the difference.
    const SearchIndex::Result during = open.search(QStringLiteral("lynx"));
    QVERIFY(!during.indexed);
    QCOMPARE(during.topics.size(), 1500);
    QVERIFY(open.index().isCatchingUp());
    QVERIFY(caughtUp.wait(60000));
    QCOMPARE(caughtUp.last().at(0).toBool(), true);
    const SearchIndex::Result after = open.search(QStringLiteral("lynx"));
    QVERIFY(after.indexed);
    QCOMPARE(after.topics.size(), 1500);
    QCOMPARE(open.indexedIds(QStringLiteral("ocelot")), QList<int>{});
    QCOMPARE(open.indexedIds(QStringLiteral("bulk 1499 ")), (QList<int>{1499}));

    // A content update announces itself: the catch-up starts without a search.
    open.run(QStringLiteral("DROP TABLE xenon_data; CREATE TABLE xenon_data (id INTEGER PRIMARY KEY, parent INTEGER, title TEXT, body TEXT);"
                            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 600) "
                            "INSERT INTO xenon_data SELECT i, 0, 'T' || i, '<p>puma</p>' FROM n"));
    // Earlier signals are cleared and no search is made before the wait, so the signal that
    // arrives stems from the catch-up that the event started.
    caughtUp.clear();
    open.registry->eventBus().emitNew<UpdateEvent>();
    QVERIFY(caughtUp.wait(60000));
    const SearchIndex::Result puma = open.search(QStringLiteral("puma"));
    QVERIFY(puma.indexed);
    QCOMPARE(puma.topics.size(), 600);
}

void TestSearchIndex::startUpRebuildsAStaleIndex()
{
    OpenApp open;
    QVERIFY(open.caughtUp());
    // The registry is released so that its connections are closed while the file is edited, and so
    // that the next open() goes through the checks made at start.
    open.registry.reset();

    // Changed by something that bypassed the triggers: here, they are gone.
    sqlite3 *db = nullptr;
    QCOMPARE(sqlite3_open(open.app.databasePath().toUtf8().constData(), &db), SQLITE_OK);
    // With the update trigger gone, the new body of 13 leaves no entry in the log of changes. The
    // start therefore cannot rely on the log alone and has to find the index out of date by other
    // means.
    QCOMPARE(sqlite3_exec(db, "DROP TRIGGER xenon_search_au; UPDATE xenon_data SET body = '<p>narwhal</p>' WHERE id = 13",
                          nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);

    open.open();
    QVERIFY(open.caughtUp());
    QCOMPARE(open.indexedIds(QStringLiteral("narwhal")), (QList<int>{13}));
    QCOMPARE(open.indexedIds(QStringLiteral("elements")), QList<int>{});

    // Rows added by a connection without this program's code are caught too.
    open.registry.reset();
    QCOMPARE(sqlite3_open(open.app.databasePath().toUtf8().constData(), &db), SQLITE_OK);
    // This time the triggers are in place. They are stored in the content file and run for any
    // connection that writes to it, so the insert is logged although the index is not attached.
    // The search right after opening must already include the row.
    QCOMPARE(sqlite3_exec(db, "INSERT INTO xenon_data (id, parent, title, body) VALUES (50, 6, 'Okra', '<p>pods</p>')",
                          nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    open.open();
    QCOMPARE(open.indexedIds(QStringLiteral("pods")), (QList<int>{50}));
}

namespace {
// Returns an empty string when there is no index file or more than one. Callers that check for a
// name thereby also check that no second index has been left in the cache directory.
QString onlyIndexFile(const QString &cacheDir)
{
    const QStringList files = QDir(cacheDir).entryList({QStringLiteral("search-index-*.sqlite")}, QDir::Files);
    return files.size() == 1 ? cacheDir + QLatin1Char('/') + files.first() : QString();
}

// Uses a connection without the index attached, so sqlite_master lists the tables of the content
// file itself. Sorting by name lets the callers compare with a fixed list.
QStringList searchTablesIn(const QString &contentPath)
{
    ReadConnection direct(contentPath);
    QStringList names;
    sqlite3_stmt *stmt = nullptr;
    sqlite3_prepare_v2(direct.db, "SELECT name FROM sqlite_master WHERE type = 'table' AND name LIKE 'xenon_search%' ORDER BY name",
                       -1, &stmt, nullptr);
    while (sqlite3_step(stmt) == SQLITE_ROW)
        names << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)));
    sqlite3_finalize(stmt);
    return names;
}
} // namespace

// The index is derived data in a file of its own: lost or damaged, it is
// built again and searches meanwhile read the topics.
void TestSearchIndex::indexFileLostOrDamagedIsBuiltAgain_data()
{
    QTest::addColumn<QString>("damage");
    QTest::newRow("deleted") << "deleted";
    QTest::newRow("not a database") << "header";
    QTest::newRow("pages overwritten") << "pages";
}

void TestSearchIndex::indexFileLostOrDamagedIsBuiltAgain()
{
    QFETCH(QString, damage);
    OpenApp open;
    QVERIFY(open.caughtUp());
    QCOMPARE(open.indexedIds(QStringLiteral("iron")), (QList<int>{12}));
    // Only the log of changed rows and its stamp stay in the reader's file.
    QCOMPARE(searchTablesIn(open.app.databasePath()), (QStringList{"xenon_search_pending", "xenon_search_stamp"}));
    const QString file = onlyIndexFile(open.app.cacheDir());
    QVERIFY(!file.isEmpty());
    open.registry.reset();

    if (damage == QLatin1String("deleted")) {
        QVERIFY(QFile::remove(file));
    } else {
        // The file object closes at the end of this block, so the damage has been written out
        // before the application opens the index again.
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadWrite));
        const qint64 size = f.size();
        // The file must be longer than three blocks of 4096 bytes, so that the case which spares
        // the first page still has several pages to overwrite.
        QVERIFY(size > 3 * 4096);
        // Past the first page the schema still reads; the tables do not.
        const qint64 from = damage == QLatin1String("header") ? 0 : 4096;
        // Writing exactly size - from bytes leaves the length of the file as it was. Its size
        // therefore gives no hint, and the damage has to be noticed from the contents.
        QVERIFY(f.seek(from));
        QVERIFY(f.write(QByteArray(int(size - from), '\xA5')) == size - from);
    }

    open.open();
    // The search is repeated until it is answered from the index, because a damaged file may come
    // to light only when it is read and the rebuild then takes some time. The check at the end
    // expects the rebuilt index under the same file name, with no other beside it.
    QTRY_VERIFY_WITH_TIMEOUT(open.search(QStringLiteral("iron")).indexed, 60000);
    QVERIFY(open.caughtUp());
    QCOMPARE(open.indexedIds(QStringLiteral("iron")), (QList<int>{12}));
    QCOMPARE(open.indexedIds(QStringLiteral("elements")), (QList<int>{13}));
    QCOMPARE(onlyIndexFile(open.app.cacheDir()), file);
}

// Topics written while the program is closed, by a connection that knows
// nothing of the index file (as a content update's statements run), are
// logged in the reader's file and reach the index at the next start. A file
// that still holds an earlier version's index tables loses them.
void TestSearchIndex::changesWhileClosedReachTheIndexFile()
{
    OpenApp open;
    QVERIFY(open.caughtUp());
    open.registry.reset();

    sqlite3 *db = nullptr;
    QCOMPARE(sqlite3_open(open.app.databasePath().toUtf8().constData(), &db), SQLITE_OK);
    // Both changes are made in one transaction by a connection that has not attached the index
    // file. The triggers it sets off can write only to the content file, where the log is kept.
    QCOMPARE(sqlite3_exec(db,
                          "BEGIN; INSERT INTO xenon_data (id, parent, title, body) VALUES (50, 6, 'Okra', '<p>green pods</p>');"
                          "UPDATE xenon_data SET body = '<p>narwhal</p>' WHERE id = 13; COMMIT;",
                          nullptr, nullptr, nullptr),
             SQLITE_OK);
    sqlite3_close(db);
    open.open();
    QTRY_VERIFY_WITH_TIMEOUT(open.search(QStringLiteral("pods")).indexed, 60000);
    QCOMPARE(open.indexedIds(QStringLiteral("green pods")), (QList<int>{50}));
    QCOMPARE(open.indexedIds(QStringLiteral("narwhal")), (QList<int>{13}));
    QCOMPARE(open.indexedIds(QStringLiteral("elements")), QList<int>{});
    open.registry.reset();

    // An earlier version's tables in the content file: dropped, index rebuilt.
    QCOMPARE(sqlite3_open(open.app.databasePath().toUtf8().constData(), &db), SQLITE_OK);
    // The stale table is created while the program is closed, so the next start meets it as it
    // would meet a file from before. Afterwards just the log and its stamp may remain in the
    // content file, and the topics must still be found.
    QCOMPARE(sqlite3_exec(db, "CREATE TABLE xenon_search_text (doc INTEGER PRIMARY KEY, text TEXT NOT NULL);"
                              "INSERT INTO xenon_search_text VALUES (1, 'stale');",
                          nullptr, nullptr, nullptr),
             SQLITE_OK);
    sqlite3_close(db);
    open.open();
    QTRY_VERIFY_WITH_TIMEOUT(open.search(QStringLiteral("pods")).indexed, 60000);
    QVERIFY(open.caughtUp());
    QCOMPARE(searchTablesIn(open.app.databasePath()), (QStringList{"xenon_search_pending", "xenon_search_stamp"}));
    QCOMPARE(open.indexedIds(QStringLiteral("green pods")), (QList<int>{50}));
}

namespace {
// The query is taken by value because the coroutine goes on after the caller's temporary string is
// gone. The index and the list are plain pointers, so both must outlive the search. Outcomes are
// added in the order in which the searches finish, with cancellation reported by an exception.
QCoro::Task<void> searchInto(SearchIndex *index, QString query, QStringList *outcomes)
{
    try {
        QCoro::Task<SearchIndex::Result> running = index->search(query);
        const SearchIndex::Result result = co_await std::move(running);
        outcomes->append(query + QStringLiteral(": %1 rows").arg(result.topics.size()));
    } catch (const SearchCancelled &) {
        outcomes->append(query + QStringLiteral(": cancelled"));
    }
}
}

// Typing fast queues a search per key; only the newest may keep the worker.
void TestSearchIndex::supersededSearchesGiveUpTheWorker()
{
    OpenApp open;
    QVERIFY(open.caughtUp());
    auto *db = static_cast<LocalDbSqfliteImpl *>(&open.registry->localDb());
    // Hold the worker so that three searches queue behind it: the stale ones
    // never start.
    auto gate = std::make_shared<QSemaphore>();
    // The job blocks the worker thread until the gate is released. The semaphore is shared by
    // copy, so it exists for as long as the job does, even if the test returns early.
    runDetached(db->runOnWorker([gate](sqlite3 *) { gate->acquire(); }, QStringLiteral("hold")));
    QStringList outcomes;
    // Each call makes the one before it outdated while all three wait behind the blocked worker.
    // Releasing the gate lets the worker reach them one by one, so i and ir give up and iro gets
    // an answer.
    for (const char *q : {"i", "ir", "iro"})
        runDetached(searchInto(&open.index(), QString::fromLatin1(q), &outcomes));
    gate->release();
    QTRY_COMPARE(outcomes.size(), 3);
    QCOMPARE(outcomes.at(0), QStringLiteral("i: cancelled"));
    QCOMPARE(outcomes.at(1), QStringLiteral("ir: cancelled"));
    QVERIFY2(!outcomes.at(2).endsWith(QStringLiteral("cancelled")), qPrintable(outcomes.at(2)));
    QCOMPARE(idsOf(open.search(QStringLiteral("iron")).topics), (QList<int>{12}));

    // A search already running stops at SQLite's next progress check once a
    // newer one starts. Enough rows that the statement runs a while.
    open.run(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 100000 UNION ALL SELECT i + 1 FROM n WHERE i < 105000) "
                            "INSERT INTO xenon_data (id, parent, title, body) "
                            "SELECT i, 830, 'Filler ' || i, '<p>filler text number ' || i || '</p>' FROM n"));
    // These objects are used from two threads. The job holds shared pointers to them, so they stay
    // valid if a failed check ends the test while the job is still running.
    auto insideStatement = std::make_shared<QSemaphore>();
    auto proceed = std::make_shared<QSemaphore>();
    auto newest = std::make_shared<std::atomic<int>>(1);
    auto calls = std::make_shared<std::atomic<int>>(0);
    auto worker = std::make_shared<SearchIndexWorker>(open.app.cacheDir());
    sqlite3 *connection = db->connectionOnWorker();
    QFuture<WorkerOutcome<SearchIndexWorker::Answer>> running =
        submitToWorker(&db->worker(), [=] {
            // The callback tells the search whether its answer is still wanted, and false makes it
            // stop. In its second call it reports that the statement is running and then waits.
            // The test uses that pause to change newest from 1 to 2, so the call returns false at
            // a known point rather than by lucky timing.
            return worker->search(connection, QStringLiteral("filler"), [=] {
                // The first call is the check before the statement; the
                // second comes from inside it.
                if (++*calls == 2) {
                    insideStatement->release();
                    proceed->acquire();
                }
                return newest->load() == 1;
            });
        });
    // The time limit makes the test fail if the callback is never reached from inside the
    // statement, where a plain acquire would hang.
    QVERIFY(insideStatement->tryAcquire(1, 30000));
    *newest = 2;
    proceed->release();
    running.waitForFinished();
    SearchIndexWorker::Answer answer = running.result().take();
    // A cancelled search hands back no topics, so a partial list cannot be taken for a complete
    // answer.
    QVERIFY(answer.cancelled);
    QVERIFY(answer.topics.isEmpty());
    // The connection answers the next search normally.
    QCOMPARE(open.search(QStringLiteral("filler text number 104321")).topics.size(), 1);
}

void TestSearchIndex::hostileQueries()
{
    OpenApp open;
    QVERIFY(open.caughtUp());
    SearchService &service = open.registry->searchService();
    const auto ids = [&service](const QString &query) {
        QList<int> out;
        for (const RawTopic &topic : waitTask(service.search(query)))
            out << topic.id;
        std::sort(out.begin(), out.end());
        return out;
    };
    const QList<int> iron = ids(QStringLiteral("iron"));
    // The later comparison with this list means something only if it is not empty.
    QVERIFY(!iron.isEmpty());
    // Control characters are dropped: a lone NUL matches nothing, not everything.
    QCOMPARE(ids(QString(QChar(0))), QList<int>{});
    QCOMPARE(ids(QStringLiteral("\x01\t\x1b")), QList<int>{});
    // The NUL and the delete character are removed and the letters around them join, so this query
    // becomes iron and must give the same topics.
    QCOMPARE(ids(QStringLiteral("ir") + QChar(0) + QStringLiteral("on\x7f")), iron);

    // Long queries: a few hundred characters are searched, beyond that a clear refusal.
    const QString emoji = QString::fromUtf8("\xF0\x9F\x8C\xBF"); // two UTF-16 units
    // 200 of these characters make 400 UTF-16 units, which is below the limit of 500, so the query
    // is searched and finds nothing. The 13,000 in the next call are far above it and must end in
    // the exception with its message.
    QCOMPARE(ids(emoji.repeated(200)), QList<int>{});
    try {
        waitTask(service.search(emoji.repeated(13000)));
        QFAIL("a 13,000 emoji query was searched");
    } catch (const AppException &e) {
        QCOMPARE(e.message(), QStringLiteral("The search text is too long: at most 500 characters"));
    }
}

void TestSearchIndex::readersCharactersAreLiteral()
{
    // In the raw string a backslash is an ordinary character, so topic 54 stores C:\dir\file
    // exactly as written. In the queries below, which are normal literals, each backslash is
    // doubled.
    OpenApp open(QString(), sampleContentSql() + QStringLiteral(R"SQL(
INSERT INTO xenon_data (id, parent, title, body) VALUES
 (50, 830, 'Vitamin C', '<p>vitamin c keeps</p>'),
 (51, 6, 'Flour', '<p>100% whole grain</p>'),
 (52, 6, 'snake_case', '<p>a_b</p>'),
 (53, 6, 'Cafe', '<p>café% crème</p>'),
 (54, 6, 'Paths', '<p>C:\dir\file</p>');
INSERT INTO xenon_index (data_id, title) VALUES (51, '100% flour'), (52, 'snake_case');
)SQL"));
    QVERIFY(open.caughtUp());
    ReadConnection direct(open.app.databasePath());
    // The last member has a default, so a case that leaves it out expects the same topics from the
    // statement on stored HTML as from the index.
    const struct {
        const char *query;
        QList<int> ids;
        QList<int> markup = {}; // the stored-HTML statement also finds these
    } cases[] = {
        {"%", {51, 53}},
        {"_", {52}, {14, 52}}, // Spinach: class="bullet_green"
        {"vitamin_c", {}},
        {"vitamin c", {50}},
        {"100% whole", {51}},
        {"100_", {}},
        {"a_b", {52}},
        {"a%b", {}},
        {"snake_case", {52}},
        {"snake%case", {}},
        {"\\dir", {54}},
        {"\\", {54}},
        {"\\%", {}},
        {"\xc3\xa9% cr", {53}},   // non-ASCII: the scan, escaped
        {"\xc3\xa9_ cr", {}},
        {"\xc3\xa9%", {53}},
    };
    // Three routes must agree on each query: the index, the service's own statement and the
    // fallback scan. For _ topic 52 is found through its text a_b; its title snake_case contains
    // the character but does not equal the query. The query snake_case finds the same topic by
    // title, since the text does not hold it.
    for (const auto &c : cases) {
        const QString q = QString::fromUtf8(c.query);
        QCOMPARE(open.indexedIds(q), c.ids);
        QCOMPARE(open.plainIds(q), c.markup.isEmpty() ? c.ids : c.markup);
        QCOMPARE(idsOf(SearchIndexWorker::searchPlain(direct.db, q)), c.ids);
    }

    // The index: "%a" and "_pinach" used to list every group and Spinach.
    LocalDbIndexServiceImpl index(open.registry->localDb());
    const auto terms = [&index](const QString &q) {
        QStringList out;
        for (const RawTopic &t : waitTask(index.search(q)))
            out << t.title;
        return out;
    };
    QCOMPARE(terms(QStringLiteral("%a")), QStringList{});
    QCOMPARE(terms(QStringLiteral("_pinach")), QStringList{});
    // Typing the start of a term is enough here: spin finds Spinach, and 100% finds 100% flour
    // because the percent sign is compared as it stands. With snake% the same rule finds nothing,
    // since no term starts with that text.
    QCOMPARE(terms(QStringLiteral("spin")), QStringList{QStringLiteral("Spinach")});
    QCOMPARE(terms(QStringLiteral("100%")), QStringList{QStringLiteral("100% flour")});
    QCOMPARE(terms(QStringLiteral("snake_")), QStringList{QStringLiteral("snake_case")});
    QCOMPARE(terms(QStringLiteral("snake%")), QStringList{});
    QCOMPARE(terms(QString()).size(), 6);
}

void TestSearchIndex::bestMatchesComeFirst()
{
    // The order on a table of titles: equal, then starting with, then holding
    // the query as a word; shorter first within each; other hits left out.
    const auto titles = [](const QStringList &texts) {
        QList<RawTopic> topics;
        int id = 1;
        for (const QString &t : texts)
            topics << RawTopic{id++, t};
        return groupByFirstLetter(topics);
    };
    const auto best = [](const QString &query, const QList<GroupByFirstLetterRawTopic> &groups) {
        QStringList out;
        for (const RawTopic &t : bestMatches(query, groups))
            out << t.title;
        return out;
    };
    const auto groups = titles({"Cast iron pan", "Environment", "Iron", "Ironwood", "Irony", "Wrought-iron", "iron", "irons"});
    // Iron and iron equal the query. Irony, irons and Ironwood start with it and are ordered by
    // length. Wrought-iron with 12 characters comes before Cast iron pan with 13, as both hold it
    // as a separate word. Environment has the letters inside a word and is left out.
    QCOMPARE(best(QStringLiteral("iron"), groups),
             (QStringList{"Iron", "iron", "Irony", "irons", "Ironwood", "Wrought-iron", "Cast iron pan"}));
    QCOMPARE(best(QStringLiteral("  IRON "), groups).first(), QStringLiteral("Iron"));
    // The letters ron occur in these titles, but neither at the start of one nor as a word, so
    // there is no best match. An empty query also gives none, although each title could be said to
    // start with it.
    QCOMPARE(best(QStringLiteral("ron"), groups), QStringList{});
    QCOMPARE(best(QString(), groups), QStringList{});
    QStringList many;
    // Fourteen titles start with zinc, and the expected size of 10 shows that the list of best
    // matches is capped.
    for (int i = 0; i < 14; ++i)
        many << QStringLiteral("Zinc %1").arg(i, 2, 10, QLatin1Char('0'));
    QCOMPARE(best(QStringLiteral("zinc"), titles(many)).size(), 10);

    // On the seed: the topic the reader meant leads, though the full list
    // puts it far down (every food's nutrient table mentions vitamin C).
    const QString seed = QStringLiteral(QUILLION_SOURCE_DIR "/assets/radon0.12");
    if (!QFile::exists(seed))
        QSKIP("no seed database");
    OpenApp open(seed);
    QVERIFY(open.caughtUp());
    // Only the front of the list is fixed, as the comparison cuts the result to the length of the
    // expected one. For orange the equal title leads, followed by titles holding the word from 12
    // characters, as in Jaffa orange, up to 19 in Cox's Orange Pippin.
    const struct {
        const char *query;
        QStringList first;
    } cases[] = {
        {"orange", {"Orange", "Jaffa orange", "Navel orange", "Sweet orange", "Bitter orange", "Temple orange",
                    "Valencia orange", "Cox's Orange Pippin"}},
        {"vitamin c", {"Vitamin C", "Vitamin C - Biochemical Pathway"}},
        {"iron", {"Iron"}},
    };
    for (const auto &c : cases) {
        const QList<RawTopic> found = waitTask(open.registry->searchService().search(QString::fromUtf8(c.query)));
        const QList<GroupByFirstLetterRawTopic> grouped = groupByFirstLetter(found);
        const QStringList got = best(QString::fromUtf8(c.query), grouped).mid(0, c.first.size());
        QCOMPARE(got, c.first);
        // The place of the leading topic in the full list is logged for information and not
        // checked; -1 would mean that its title is not in the list.
        qsizetype position = -1;
        for (qsizetype i = 0; i < found.size(); ++i)
            if (found.at(i).title == c.first.first())
                position = i;
        qInfo("%s: %lld results, \"%s\" at %lld in the full list", c.query, qlonglong(found.size()),
              qPrintable(c.first.first()), qlonglong(position));
    }
}
