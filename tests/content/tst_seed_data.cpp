// Checks the committed seed database and the assets that ship beside it
// against what the reader needs of them.
#include "features/navigator/navigator_view_image.h"
#include "features/search/visible_text.h"
#include "test_runner.h"
#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>

using namespace quillion;

namespace {

// QStringLiteral needs a string literal, so QUILLION_SOURCE_DIR must expand to a quoted path.
// Asset paths in the tests start from it, which keeps them independent of the directory the test
// is run from.
const QString kRepo = QStringLiteral(QUILLION_SOURCE_DIR);

// Names the committed asset itself. It is opened read-only for the whole run and serves as the
// source of the scratch copy that the insert test writes to.
QString seedPath() { return kRepo + QStringLiteral("/assets/radon0.12"); }

// Turns one column of the current row into a QString. SQL NULL gives a null QString, which
// isEmpty() treats like an empty text, so a caller that must tell the two apart has to ask SQL for
// it, as initTestCase does with "parent IS NOT NULL".
QString text(sqlite3_stmt *st, int col)
{
    // The pointer belongs to the statement and lasts until its next step or its finalize; fromUtf8
    // below makes a copy that outlives both.
    const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(st, col));
    return p ? QString::fromUtf8(p) : QString();
}

// One row of xenon_data as the tests need it. A NULL parent is stored as parent 0 with hasParent
// false, so hasParent and not the number says whether there is a parent to climb to.
struct TopicRow {
    qint64 parent = 0;
    bool hasParent = false;
    QString title;
    QString body;
};

} // namespace

// Qt Test calls initTestCase first, which loads topics and references into the hashes below; the
// other slots then check those hashes, or query db for the index, config and user tables. A slot
// ending in _data fills the rows for the slot of the same name, which runs once per row. If
// loading fails, Qt Test runs none of the test slots. The one test that writes does so on a copy,
// so the slots do not depend on each other's order.
class TestSeedData : public QObject
{
    Q_OBJECT

    sqlite3 *db = nullptr;
    // Topic id to row, filled once in initTestCase. The parent fields make the hash a tree that
    // isUnder climbs. Iteration order is that of a hash, so nothing may rely on which topic comes
    // first.
    QHash<qint64, TopicRow> topics;
    // Reference id to body. Links are resolved against these keys, and the bodies are themselves
    // checked for broken links.
    QHash<qint64, QString> referenceBodies;
    // Filled from the same rows as referenceBodies, so both have the same keys. The titles serve
    // to find the licences reference without fixing its id.
    QHash<qint64, QString> referenceTitles;

    // Runs a query and returns every row as strings.
    QList<QStringList> rows(const char *sql)
    {
        sqlite3_stmt *st = nullptr;
        QList<QStringList> out;
        // On an SQL error the message is logged and the caller gets an empty list, which looks the
        // same as a query without rows. Tests that loop over a result therefore also need a check
        // that something was found, or they would pass on nothing.
        if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) {
            qWarning() << sqlite3_errmsg(db);
            return out;
        }
        while (sqlite3_step(st) == SQLITE_ROW) {
            // The strings keep the column order of the SELECT, so callers pick them by position;
            // changing a column list means changing the r[n] that read it.
            QStringList r;
            for (int i = 0; i < sqlite3_column_count(st); ++i)
                r << text(st, i);
            out << r;
        }
        // An open statement would make the sqlite3_close in cleanupTestCase return SQLITE_BUSY and
        // leave the connection open.
        sqlite3_finalize(st);
        return out;
    }

    // Finds a topic by its exact, case-sensitive title, scanning all topics. A missing title gives
    // -1, so callers test for > 0, or for < 0 where the topic must not exist. It can give one
    // clear answer because titlesArePresentAndUnique forbids two topics with the same title.
    qint64 idOf(const QString &title) const
    {
        for (auto it = topics.cbegin(); it != topics.cend(); ++it)
            if (it->title == title)
                return it.key();
        return -1;
    }

    // Climbs the parent links and reports whether ancestor turns up at any depth. The start itself
    // does not count: 30299, whose parent is 6309, is under 6309 after one step, but the root 6309
    // is not under itself. An ancestor of -1, from a failed idOf, matches no normal parent, so the
    // answer is then false.
    bool isUnder(qint64 id, qint64 ancestor) const
    {
        // Remembers the ids already climbed from, so that a loop in the parent links ends the
        // search with false instead of running forever.
        QSet<qint64> seen;
        while (topics.contains(id) && topics[id].hasParent && !seen.contains(id)) {
            seen.insert(id);
            id = topics[id].parent;
            // Compared right after the step up and before the next lookup, so the ancestor is
            // recognised even if it has no row of its own in topics.
            if (id == ancestor)
                return true;
        }
        return false;
    }

    // A topic counts as warned if its body shows this picture anywhere. The path is written as the
    // bodies store it, with %20 for the space; bodiesUseTheReaderMarkup checks that the file
    // behind it exists.
    static bool warned(const QString &body) { return body.contains(QLatin1String("Images/Warning%20sign.png")); }

    // The paragraph that quotes the topic's own definition.
    static QString definitionOf(const TopicRow &t)
    {
        // The title is escaped because the body is HTML: a title with "&" appears there as
        // "&amp;". The result runs from the bold title up to the closing tag of its paragraph;
        // with the title at 10 and "</p>" at 60 it is the 50 characters between. An empty result
        // means that the topic quotes no definition under its own title, which several tests use
        // to leave out headings that merely group topics.
        const int at = t.body.indexOf(QStringLiteral("<b>%1</b>: ").arg(t.title.toHtmlEscaped()));
        return at < 0 ? QString() : t.body.mid(at, t.body.indexOf(QLatin1String("</p>"), at) - at);
    }

    // Returns the first body in hash order that contains the needle, or an empty string. Where
    // several topics match, which one comes back is unspecified, so the needle should identify
    // data that is the same in all of them, such as a food table's item number.
    QString findBody(const QString &needle)
    {
        for (auto it = topics.cbegin(); it != topics.cend(); ++it)
            if (it->body.contains(needle))
                return it->body;
        return {};
    }

    // Every problem with the links of one body, as readable strings.
    QStringList brokenLinks(const QString &body)
    {
        // Takes whatever stands between the quotes of an href, so an empty target is caught too
        // and judged below. Being static, the pattern is compiled once for the thousands of bodies
        // that pass through here.
        static const QRegularExpression href(QStringLiteral("href=\"([^\"]*)\""));
        QStringList bad;
        for (auto m = href.globalMatch(body); m.hasNext();) {
            // There are three accepted forms: "reference:" plus an id, "#" plus an anchor id, and
            // a bare number. The two prefixes are tested first because what remains is read as a
            // number.
            const QString target = m.next().captured(1);
            bool ok = false;
            if (target.startsWith(QLatin1String("reference:"))) {
                // The prefix has 10 characters, so "reference:50001" leaves "50001". Anything
                // after it that is not a whole number clears ok and is reported.
                const qint64 id = target.mid(10).toLongLong(&ok);
                if (!ok || !referenceBodies.contains(id))
                    bad << target;
            } else if (target.startsWith(QLatin1Char('#'))) {
                // "#x" opens the reference named by the href of the anchor whose id is x
                const QRegularExpression anchor(QStringLiteral("<a id=\"%1\" href=\"(\\d+)\"")
                                                    .arg(QRegularExpression::escape(target.mid(1))));
                // The anchor is searched in the same body: "#ref-1" needs an <a id="ref-1"
                // href="N"> there, and N must be a reference. A topic id is not accepted at this
                // point, unlike for a bare number.
                const auto a = anchor.match(body);
                if (!a.hasMatch() || !referenceBodies.contains(a.captured(1).toLongLong()))
                    bad << target;
            } else {
                // A bare number may name a topic or a reference. Text that is no number, such as a
                // web address or an empty target, clears ok and counts as broken, so the data can
                // hold no outside links in an href.
                const qint64 id = target.toLongLong(&ok);
                if (!ok || (!topics.contains(id) && !referenceBodies.contains(id)))
                    bad << target;
            }
        }
        return bad;
    }

private slots:
    // Opens the seed and loads both content tables into memory, so that the tests can climb the
    // tree and scan bodies without further queries.
    void initTestCase()
    {
        // Checked ahead of the open so that a missing asset is reported with its full path rather
        // than as a bare SQLite error code.
        QVERIFY2(QFile::exists(seedPath()), qPrintable(seedPath()));
        // Read-only mode keeps the run from altering the committed asset, and SQLite creates no
        // empty file in this mode if the path is wrong.
        QCOMPARE(sqlite3_open_v2(seedPath().toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr),
                 SQLITE_OK);
        // The fifth column exists because the rows come back as strings: a NULL parent would read
        // as 0 after toLongLong, just like a stored 0. SQLite yields "1" or "0" for the
        // comparison.
        for (const auto &r : rows("SELECT id, parent, title, body, parent IS NOT NULL FROM xenon_data")) {
            TopicRow t;
            t.parent = r[1].toLongLong();
            t.hasParent = r[4] == QLatin1String("1");
            t.title = r[2];
            t.body = r[3];
            topics.insert(r[0].toLongLong(), t);
        }
        for (const auto &r : rows("SELECT id, title, body FROM xenon_reference")) {
            referenceTitles.insert(r[0].toLongLong(), r[1]);
            referenceBodies.insert(r[0].toLongLong(), r[2]);
        }
        // A failed query gives no rows, and a loop over an empty hash passes every check inside
        // it. Stopping here keeps the later tests from succeeding on no data.
        QVERIFY(!topics.isEmpty());
    }

    // Relies on rows() having finalized each statement. sqlite3_close accepts a null pointer, so
    // this also works if the database was never opened.
    void cleanupTestCase() { sqlite3_close(db); }

    // Lists, for each table, the columns that must exist. The list is a minimum: further columns
    // do not fail the test, apart from the one ruled out for xenon_data.
    void tablesHaveTheirColumns_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QStringList>("columns");
        QTest::newRow("data") << "xenon_data" << QStringList{"id", "parent", "title", "body"};
        QTest::newRow("reference") << "xenon_reference" << QStringList{"id", "title", "body"};
        QTest::newRow("index") << "xenon_index" << QStringList{"data_id", "title"};
        QTest::newRow("bookmark") << "xenon_bookmark" << QStringList{"id", "data_id", "created"};
        QTest::newRow("note") << "xenon_note" << QStringList{"id", "text", "date", "data_id"};
        QTest::newRow("annotation") << "xenon_annotation2"
                                    << QStringList{"id", "text", "type", "data_id", "created"};
        QTest::newRow("config") << "xenon_config" << QStringList{"key", "val"};
    }

    void tablesHaveTheirColumns()
    {
        QFETCH(QString, table);
        QFETCH(QStringList, columns);
        const auto info = rows(QStringLiteral("PRAGMA table_info(%1)").arg(table).toUtf8().constData());
        QStringList present;
        for (const auto &r : info)
            present << r[1];
        for (const QString &c : columns)
            QVERIFY2(present.contains(c), qPrintable(table + "." + c));
        if (table == QLatin1String("xenon_data")) // the notes join names `text` without a prefix
            QVERIFY(!present.contains(QStringLiteral("text")));
    }

    // Bookmarks, notes and annotations are inserted without an id: SQLite must assign it.
    void userTablesAssignTheirIds_data()
    {
        // Each row pairs a statement with the table to read back. Two of the statements leave id
        // out and the annotation passes NULL for it; an INTEGER PRIMARY KEY fills in a number in
        // both cases.
        QTest::addColumn<QString>("insert");
        QTest::addColumn<QString>("table");
        QTest::newRow("bookmark") << "INSERT INTO xenon_bookmark (data_id, created) VALUES (6, date('now'))"
                                  << "xenon_bookmark";
        QTest::newRow("note") << "INSERT INTO xenon_note (text, date, data_id) VALUES ('n', 1, 6)"
                              << "xenon_note";
        QTest::newRow("annotation")
            << "INSERT INTO xenon_annotation2 (id, text, type, data_id, created) VALUES (NULL, 'a', 'bold', 6, 1)"
            << "xenon_annotation2";
    }

    // Runs the insert twice on a scratch copy and checks that SQLite handed out two rising integer
    // ids. The copy goes away with the temporary directory at the end of the slot.
    void userTablesAssignTheirIds()
    {
        QFETCH(QString, insert);
        QFETCH(QString, table);
        QTemporaryDir dir;
        const QString copy = dir.filePath(QStringLiteral("copy.db"));
        QVERIFY(QFile::copy(seedPath(), copy));
        // QFile::copy takes over the permissions of its source, so a read-only asset would give a
        // read-only copy and the inserts would fail.
        QFile::setPermissions(copy, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        sqlite3 *w = nullptr;
        QCOMPARE(sqlite3_open(copy.toUtf8().constData(), &w), SQLITE_OK);
        // Twice, because a single row would not show that the second id differs from the first and
        // comes after it.
        for (int i = 0; i < 2; ++i)
            QCOMPARE(sqlite3_exec(w, insert.toUtf8().constData(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_stmt *st = nullptr;
        // typeof is what exposes a wrong column type: a column that is not an integer primary key
        // would simply hold NULL, for which typeof gives "null" instead of "integer".
        const QByteArray sql = QStringLiteral("SELECT id, typeof(id) FROM %1 ORDER BY id").arg(table).toUtf8();
        QCOMPARE(sqlite3_prepare_v2(w, sql.constData(), -1, &st, nullptr), SQLITE_OK);
        QList<qint64> ids;
        while (sqlite3_step(st) == SQLITE_ROW) {
            QCOMPARE(text(st, 1), QStringLiteral("integer"));
            ids << sqlite3_column_int64(st, 0);
        }
        // The statement has to go before its connection, since sqlite3_close refuses while one is
        // open.
        sqlite3_finalize(st);
        sqlite3_close(w);
        // Exactly two rows can be expected because the tables ship empty, which
        // userTablesShipEmptyAndOneUpdateKey checks. The size is tested before ids[0] and ids[1]
        // are read.
        QCOMPARE(ids.size(), 2);
        QVERIFY(ids[0] > 0 && ids[1] > ids[0]);
    }

    // Bookmarks, notes and annotations belong to the user, so the seed may contain none, while the
    // config table must hold a single key. A count query yields one row with one column, which is
    // why first().first() reaches the number.
    void userTablesShipEmptyAndOneUpdateKey()
    {
        for (const char *sql : {"SELECT count(*) FROM xenon_bookmark", "SELECT count(*) FROM xenon_note",
                                "SELECT count(*) FROM xenon_annotation2"})
            QCOMPARE(rows(sql).first().first(), QStringLiteral("0"));
        const auto keys = rows("SELECT key, val FROM xenon_config");
        QCOMPARE(keys.size(), 1);
        QCOMPARE(keys[0][0], QStringLiteral("updatekey"));
        // Requires a value without fixing it, so a new seed with another update key needs no
        // change here.
        QVERIFY(!keys[0][1].isEmpty());
    }

    // Pins the ids that must not move when the seed is rebuilt. The values streamed into a row
    // must have exactly the declared column type, so the parent is written as qint64(0) and
    // qint64(6309), not as plain int.
    void fixedTopicsHaveTheirIdsAndTitles_data()
    {
        QTest::addColumn<qint64>("id");
        QTest::addColumn<QString>("title");
        QTest::addColumn<qint64>("parent"); // 0: a root
        const QList<QPair<qint64, const char *>> roots = {
            {830, "Nutrients & other Substances"}, {6, "Plant Foods"},
            {3245, "The Human Body and its Ailments"}, {5229, "Toxins"}, {6309, "Biochemical Pathways"}};
        // The id is part of the row name, which keeps the names distinct and tells at once which
        // topic failed.
        for (const auto &[id, title] : roots)
            QTest::addRow("root %lld", id) << id << QString::fromUtf8(title) << qint64(0);
        // These rows expect 6309 as the direct parent, so a pathway moved into a subgroup below
        // 6309 would fail.
        const QList<QPair<qint64, const char *>> pathways = {
            {30299, "Acetylcholine Biochemical Pathway"},
            {30300, "Acetyl-Coenzyme A - Biochemical Pathway"},
            {30301, "Aspartame - Metabolic Pathway"},
            {30275, "Catecholamines - Biochemical Pathway"},
            {30277, "Cholesterol - Biochemical Pathway"},
            {30298, "Glutamic Acids Metabolic Pathway"},
            {30278, "Glutathione - Metabolic Pathway"},
            {30279, "Glycolysis - Metabolic Pathway"},
            {30282, "Biochemical Reactions of the Krebs Cycle"},
            {30303, "Lipogenesis Biochemical Pathway"},
            {30290, "Lipolysis - Biochemical Pathway"},
            {30285, "Lipoxins - Metabolic Pathway"},
            {30286, "SAM Cycle"},
            {30287, "Series 2 Prostaglandins - Metabolic Pathway"},
            {30288, "Series 4 Leukotrienes - Metabolic Pathway"},
            {30289, "Steroids - Biochemical Pathway"},
            {30276, "Tryptophan - Metabolic Pathway"},
            {30291, "Unsaturated Fatty Acids - Metabolic Pathway"},
            {30292, "Urea Cycle - Biochemical Pathway"},
            {30293, "Vitamin A - Biochemical Pathway"},
            {30294, "Vitamin C - Biochemical Pathway"},
            {30295, "Vitamin D - Biochemical Pathway"},
            {30296, "Nitric Oxide Synthesis"}};
        for (const auto &[id, title] : pathways)
            QTest::addRow("pathway %lld", id) << id << QString::fromUtf8(title) << qint64(6309);
    }

    // Checks one fixed topic for its title, a body that is not empty, and its place in the tree,
    // with the rule for a root differing from that for a pathway.
    void fixedTopicsHaveTheirIdsAndTitles()
    {
        QFETCH(qint64, id);
        QFETCH(QString, title);
        QFETCH(qint64, parent);
        // Must come before topics[id]: on this non-const hash the operator inserts a blank row for
        // an unknown id, and the later tests would then find a topic that the seed does not have.
        QVERIFY2(topics.contains(id), qPrintable(QString::number(id)));
        const TopicRow &t = topics[id];
        QCOMPARE(t.title, title);
        QVERIFY(!t.body.isEmpty());
        // A root may have a NULL parent or one that names no topic; both end a climb. It must also
        // have at least one child, so that it does not open on nothing. 6309 is exempt from that
        // query, and the pathway rows already require topics whose parent it is.
        if (parent == 0) {
            QVERIFY(!t.hasParent || !topics.contains(t.parent));
            QVERIFY(id == 6309 || !rows(QStringLiteral("SELECT 1 FROM xenon_data WHERE parent = %1 LIMIT 1")
                                            .arg(id).toUtf8().constData()).isEmpty());
        } else {
            QCOMPARE(t.parent, parent);
        }
    }

    // Climbs from each topic until it meets a root. Navigation goes down from the roots, so a
    // topic that fails here could not be reached by browsing.
    void everyTopicIsReachableFromARoot()
    {
        // the About topic stands outside the tree; every topic links to it instead
        const QSet<qint64> roots{830, 6, 3245, 5229, 6309, idOf(QStringLiteral("About this encyclopedia"))};
        QStringList stranded;
        for (auto it = topics.cbegin(); it != topics.cend(); ++it) {
            qint64 id = it.key();
            QSet<qint64> seen;
            // Tested before the first step, so a root is accepted at once. If a topic's parent is
            // an id without a row, the climb moves to that id and the next pass finds it missing.
            while (!roots.contains(id)) {
                // Three ways to be lost: a loop in the parents, a parent that does not exist, or a
                // NULL parent on a topic that is no root. The id recorded is that of the topic the
                // climb began at, not of the place where it stopped.
                if (seen.contains(id) || !topics.contains(id) || !topics[id].hasParent) {
                    stranded << QString::number(it.key());
                    break;
                }
                seen.insert(id);
                id = topics[id].parent;
            }
        }
        // Problems are collected first and up to 20 are shown, here and in the similar checks
        // below, so one run gives a picture of the damage instead of its first instance.
        QVERIFY2(stranded.isEmpty(), qPrintable(stranded.mid(0, 20).join(',')));
    }

    // Guards what idOf relies on. The comparison ignores case, so "Burn" and "burn" would clash
    // although idOf itself could tell them apart.
    void titlesArePresentAndUnique()
    {
        // A lower bound on the size of the seed, so that a build which lost much of its content
        // fails even if what is left is in order.
        QVERIFY2(topics.size() >= 2000, qPrintable(QString::number(topics.size())));
        QHash<QString, qint64> seen;
        for (auto it = topics.cbegin(); it != topics.cend(); ++it) {
            // Trimmed first, so a title made of spaces counts as missing; the id is reported
            // because there is no title to show.
            QVERIFY2(!it->title.trimmed().isEmpty(), qPrintable(QString::number(it.key())));
            const QString key = it->title.toCaseFolded();
            QVERIFY2(!seen.contains(key), qPrintable(it->title));
            seen.insert(key, it.key());
        }
    }

    // Runs brokenLinks over topics and references alike, since a reference can link onward. Each
    // problem carries the id of the body it stands in, which the bare target would not reveal.
    void everyLinkResolvesToATopicOrReference()
    {
        QStringList problems;
        for (auto it = topics.cbegin(); it != topics.cend(); ++it)
            for (const QString &b : brokenLinks(it->body))
                problems << QStringLiteral("topic %1: %2").arg(it.key()).arg(b);
        for (auto it = referenceBodies.cbegin(); it != referenceBodies.cend(); ++it)
            for (const QString &b : brokenLinks(*it))
                problems << QStringLiteral("reference %1: %2").arg(it.key()).arg(b);
        QVERIFY2(problems.isEmpty(), qPrintable(problems.mid(0, 20).join('\n')));
    }

    // The three ways of reaching a reference all occur, and reference ids never
    // collide with topic ids (a bare number would then open the topic instead).
    void referencesAreReachableInAllThreeWays()
    {
        for (auto it = referenceBodies.cbegin(); it != referenceBodies.cend(); ++it)
            QVERIFY2(!topics.contains(it.key()), qPrintable(QString::number(it.key())));
        // These count topics, not links: each contains() adds 0 or 1, so a body with ten such
        // links still adds one.
        int scheme = 0, bare = 0, anchored = 0;
        // Matches the numbered entry that a "[1]" in the text leads to. The way runs from "#ref-1"
        // to the anchor with the id ref-1, and from its href to the reference.
        static const QRegularExpression bareRef(QStringLiteral("<a id=\"ref-\\d+\" href=\"(\\d+)\""));
        // as_const keeps the range-for from asking the hash for writable iterators, which could
        // make it copy its shared data.
        for (const TopicRow &t : std::as_const(topics)) {
            scheme += t.body.contains(QLatin1String("href=\"reference:"));
            anchored += t.body.contains(QLatin1String("<a href=\"#ref-1\">[1]</a>"));
            const auto m = bareRef.match(t.body);
            // The number must also name a reference, since the same form of href could point to a
            // topic. Just the first entry of each body is looked at.
            bare += m.hasMatch() && referenceBodies.contains(m.captured(1).toLongLong());
        }
        // Lower bounds, so a link form that drops out of the seed, or a pattern that no longer
        // fits the markup, fails instead of passing unnoticed.
        QVERIFY(scheme > 1000);
        QVERIFY(bare > 1000);
        QVERIFY(anchored > 1000);
    }

    // Finds the licences reference by title, checks that its body still contains the required
    // wording, then checks that each topic links to it both by bare id and by the "reference:"
    // form.
    void everyTopicLinksToTheLicences()
    {
        qint64 licences = -1;
        for (auto it = referenceTitles.cbegin(); it != referenceTitles.cend(); ++it)
            if (*it == QLatin1String("Licences of the sources"))
                licences = it.key();
        // Has to precede referenceBodies[licences], which would insert an empty entry for -1.
        QVERIFY(licences > 0);
        const QString body = referenceBodies[licences];
        QVERIFY(body.contains(QLatin1String("WordNet 3.0 Copyright 2006 by Princeton University")));
        QVERIFY(body.contains(QLatin1String("MAKES NO REPRESENTATIONS OR WARRANTIES")));
        QVERIFY(body.contains(QLatin1String("public domain")));
        QVERIFY(body.contains(QLatin1String("CC BY 4.0")));
        // The quotes on both sides make this match the whole id; without the closing one, 12 would
        // also be found in a link to 123.
        const QString asAnchor = QStringLiteral("href=\"%1\"").arg(licences);
        const QString asScheme = QStringLiteral("href=\"reference:%1\"").arg(licences);
        QStringList missing;
        for (auto it = topics.cbegin(); it != topics.cend(); ++it)
            if (!it->body.contains(asAnchor) || !it->body.contains(asScheme))
                missing << QString::number(it.key());
        QVERIFY2(missing.isEmpty(), qPrintable(missing.mid(0, 20).join(',')));
    }

    // The reader swaps exactly these spans for pictures and deletes "&nbsp;" between
    // two tags, so any other "&nbsp;" would eat text on screen.
    void bodiesUseTheReaderMarkup()
    {
        // The four class names and the exact "&nbsp;" content are part of the match: a span with
        // another class or with a plain space is not counted, and its "&nbsp;" would be reported
        // as stray.
        static const QRegularExpression bulletSpan(
            QStringLiteral("<span class=\"(bullet_green|bullet_black|bullet_red|inner_bullet)\">&nbsp;</span>"));
        static const QRegularExpression icon(QStringLiteral("<img src=\"(Images/[^\"]+)\""));
        // Bullets are counted per occurrence, whereas the five counters below count the topics
        // that use a piece of markup at least once.
        QHash<QString, int> bullets;
        QSet<QString> pictures;
        int alsoKnown = 0, sub = 0, subsub = 0, sidenote = 0, spacer = 0;
        QStringList strayNbsp;
        for (auto it = topics.cbegin(); it != topics.cend(); ++it) {
            const QString &b = it->body;
            for (auto m = bulletSpan.globalMatch(b); m.hasNext();)
                ++bullets[m.next().captured(1)];
            for (auto m = icon.globalMatch(b); m.hasNext();)
                pictures.insert(m.next().captured(1));
            alsoKnown += b.contains(QLatin1String("<div class=\"hdkalsoknown\">"));
            sub += b.contains(QLatin1String("class=\"Subheadinghdk\""));
            subsub += b.contains(QLatin1String("class=\"hdksubsubheading\""));
            sidenote += b.contains(QLatin1String("<div class=\"sidenote\">"));
            spacer += b.contains(QLatin1String("<p>&nbsp;</p>"));
            // Works on a copy because remove() edits in place. With the known spans and the spacer
            // paragraphs taken out, any "&nbsp;" left is a stray: "<p>&nbsp;</p>" disappears,
            // while "5&nbsp;g" stays and is reported.
            QString rest = b;
            rest.remove(bulletSpan).remove(QStringLiteral("<p>&nbsp;</p>"));
            // The second test looks for four literal characters, a quote, a backslash, the letter
            // r and a quote, and not for a carriage return.
            if (rest.contains(QLatin1String("&nbsp;")) || b.contains(QLatin1String("\"\\r\"")))
                strayNbsp << QString::number(it.key());
        }
        QVERIFY2(strayNbsp.isEmpty(), qPrintable(strayNbsp.mid(0, 20).join(',')));
        // value() gives 0 for a class that was never met, so a bullet kind missing altogether
        // fails by name.
        for (const char *c : {"bullet_green", "bullet_black", "bullet_red", "inner_bullet"})
            QVERIFY2(bullets.value(QString::fromLatin1(c)) > 50, c);
        QVERIFY(alsoKnown > 500 && sub > 1000 && subsub > 1000 && sidenote > 100 && spacer > 2000);
        QVERIFY(pictures.contains(QStringLiteral("Images/Warning%20sign.png")));
        // Taken by value since the path is rewritten: "Images/Warning%20sign.png" is how the HTML
        // spells it, and "Images/Warning sign.png" is the file looked for under assets.
        for (QString p : std::as_const(pictures)) {
            p.replace(QStringLiteral("%20"), QStringLiteral(" "));
            QVERIFY2(QFile::exists(kRepo + "/assets/" + p), qPrintable(p));
        }
    }

    // The warning side-note sits on every topic whose own definition calls it poisonous or
    // toxic, on everything filed as poisonous, and on the plants named in other ways.
    void poisonousTopicsCarryTheWarning()
    {
        // The lookbehind skips "non-poisonous", and the word boundaries skip "toxicity" and
        // "nontoxic". Case counts, so the words are matched in lower case.
        static const QRegularExpression poison(QStringLiteral("(?<!non-)\\b(poisonous|toxic)\\b"));
        QStringList unwarned;
        const qint64 plants = idOf(QStringLiteral("Poisonous Plants"));
        const qint64 fungi = idOf(QStringLiteral("Poisonous Fungi"));
        // With -1 here isUnder would be false for each topic, and the rule for filed topics would
        // pass without testing anything.
        QVERIFY(plants > 0 && fungi > 0);
        for (auto it = topics.cbegin(); it != topics.cend(); ++it) {
            const bool filedPoisonous = isUnder(it.key(), plants) || isUnder(it.key(), fungi);
            // The rule on a topic's own wording applies below Plant Foods, while the rule on
            // filing applies to what lies under the two poisonous categories. A definition
            // elsewhere that says "toxic" is therefore not a failure here.
            const bool foodRoot = isUnder(it.key(), 6);
            const QString def = definitionOf(*it);
            // The two phrases stand for definitions that mention a poison without calling the
            // topic one: something compared to poison ivy, and something that detoxifies.
            const bool callsItself = poison.match(def).hasMatch() && !def.contains(QLatin1String("poison ivy"))
                                     && !def.contains(QLatin1String("detoxifies"));
            // A title with a colon and no definition of its own is a heading that divides a long
            // category. It has no harm to state and is excused from the warning.
            const bool group = it->title.contains(QStringLiteral(": ")) && def.isEmpty();
            if (((filedPoisonous && !group) || (foodRoot && callsItself)) && !warned(it->body))
                unwarned << it->title;
        }
        QVERIFY2(unwarned.isEmpty(), qPrintable(unwarned.mid(0, 20).join(", ")));
        // named by the sources in other ways: a poisonous extract, a toxin they yield, a
        // poisonous kind or part, the plant a food comes from
        for (const char *title : {"Belladonna", "Castor-oil plant", "Opium poppy", "Foxglove", "Mayapple",
                                  "Rhubarb", "Castor bean", "Death cap", "Nitric oxide", "Methanol"})
            QVERIFY2(warned(topics.value(idOf(QString::fromUtf8(title))).body), title);
    }

    void noWarningWhereThePoisonIsSomethingElse()
    {
        // "detoxifies poisonous substances", "non-poisonous members", "an irritant similar to poison
        // ivy", a disease with a toxic cause
        for (const char *title : {"Liver", "Anemia", "Contact dermatitis", "Aplastic anemia"}) {
            // The id is checked first, because a topic that had vanished would otherwise count as
            // unwarned and pass. The same guard precedes the negative checks in the tests below.
            const qint64 id = idOf(QString::fromUtf8(title));
            QVERIFY2(id > 0, title);
            QVERIFY2(!warned(topics[id].body), title);
        }
    }

    // A genus the sources call poisonous passes its statement, quoted and with the genus named,
    // to each of its species; a statement that holds for some kinds only ("some poisonous and
    // some edible") passes to none.
    void genusStatementsReachTheirSpecies_data()
    {
        QTest::addColumn<QString>("species");
        QTest::addColumn<QString>("genus");
        // This local list hides the member function rows() inside the slot, so a query could not
        // be made here without renaming it.
        const QList<QPair<const char *, const char *>> rows = {
            {"Common laburnum", "Laburnum"}, {"Scotch laburnum", "Laburnum"}, {"Hellebore", "Veratrum"},
            {"Rauwolfia (shrub)", "Rauwolfia"}, {"Dumb cane", "Dieffenbachia"}, {"Egyptian henbane", "Hyoscyamus"},
            {"Aconite", "Aconitum"}};
        for (const auto &[species, genus] : rows)
            QTest::newRow(species) << QString::fromUtf8(species) << QString::fromUtf8(genus);
    }

    void genusStatementsReachTheirSpecies()
    {
        QFETCH(QString, species);
        QFETCH(QString, genus);
        const qint64 id = idOf(species);
        QVERIFY2(id > 0, qPrintable(species));
        QVERIFY(warned(topics[id].body));
        QVERIFY2(visibleText(topics[id].body).contains(QStringLiteral("its genus, %1, as poisonous: \u201c").arg(genus)),
                 qPrintable(species));
    }

    // Checks both sides of the line: topics that must be warned and filed under Toxins, an edible
    // fungus that must be neither warned nor filed with the poisonous ones, and plants that must
    // carry the line on silent sources.
    void toxicPlantsAndSubstancesHaveTopics()
    {
        // warned, from what the sources say of them, their genus or a condition they cause
        for (const char *title : {"Laburnum", "Dieffenbachia", "Veratrum", "Aconite", "Oxalic acid", "Hydrogen cyanide",
                                  "Poison ivy (Rhus radicans)", "Poison ash", "Fly poison", "Henbane"}) {
            const qint64 id = idOf(QString::fromUtf8(title));
            QVERIFY2(id > 0 && warned(topics[id].body), title);
            // 5229 is the Toxins root, and any depth below it will do.
            QVERIFY2(isUnder(id, 5229), title);
        }
        QVERIFY(visibleText(topics[idOf(QStringLiteral("Poison ivy (Rhus radicans)"))].body)
                    .contains(QString::fromUtf8("a condition it causes: Poison ivy: \u201cdermatitis resulting from contact")));
        // the edible cep is no poisonous fungus because some of its genus are
        QVERIFY(!warned(topics.value(idOf(QStringLiteral("Boletus edulis"))).body));
        QVERIFY(!isUnder(idOf(QStringLiteral("Boletus edulis")), idOf(QStringLiteral("Poisonous Fungi"))));
        // the sources call neither poisonous: a topic with the silence line, no warning
        for (const char *title : {"Yew", "Lily of the valley"}) {
            // Being unwarned is not enough here: the next check requires the sentence on silent
            // sources, so that a missing warning is explained to the reader.
            const qint64 id = idOf(QString::fromUtf8(title));
            QVERIFY2(id > 0 && !warned(topics[id].body), title);
            QVERIFY2(topics[id].body.contains(QLatin1String("The sources describe no harm from")), title);
        }
    }

    // What other entries or a food's own definition say of how it harms or must be eaten is
    // quoted as a caution, without the warning sign.
    void foodHazardsStatedElsewhereAreCautions_data()
    {
        // Each quote is a fragment of the caution expected in the topic. The rows differ in where
        // the statement comes from: another entry that names the food, the food's own definition,
        // or single kinds within a group.
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("quote");
        QTest::newRow("apricot seeds") << "Apricot"
                                       << QString::fromUtf8("Amygdalin: \u201ca bitter cyanogenic glucoside extracted from the seeds of apricots");
        QTest::newRow("favism") << "Fava bean" << QString::fromUtf8("Favism: \u201canemia resulting from eating fava beans");
        QTest::newRow("never raw") << "Lima bean" << QString::fromUtf8("\u201cnever eaten raw\u201d");
        QTest::newRow("roasted only") << "Cashew" << "edible only when roasted";
        QTest::newRow("a kind, not all") << "Berry" << "Some kinds are described as poisonous or toxic in their own topics: Baneberry";
    }

    void foodHazardsStatedElsewhereAreCautions()
    {
        QFETCH(QString, title);
        QFETCH(QString, quote);
        const qint64 id = idOf(title);
        QVERIFY2(id > 0, qPrintable(title));
        // This local hides the free function text() of this file for the rest of the slot.
        const QString text = visibleText(topics[id].body);
        // The three checks belong together: the caution is present, it holds the expected quote,
        // and the warning picture is absent. Dropping the last would let a food be marked as
        // poisonous on the strength of a caution.
        QVERIFY2(text.contains(QLatin1String("Caution. What the sources say")), qPrintable(title));
        QVERIFY2(text.contains(quote), qPrintable(title));
        QVERIFY2(!warned(topics[id].body), qPrintable(title));
    }

    // Every plant, fungus and plant food without a warning says that the sources describe no
    // harm and that this is no evidence of safety, with a link to the About topic.
    void unwarnedPlantsSayTheSourcesAreSilent()
    {
        const qint64 about = idOf(QStringLiteral("About this encyclopedia"));
        // Starts with Plant Foods, id 6; the loop adds the categories that lie outside it. A topic
        // counts as a plant if it is below any of these.
        QList<qint64> plantCategories{6};
        for (const char *c : {"Medicinal Plants", "Poisonous Plants", "Poisonous Fungi", "Other Plants"})
            plantCategories << idOf(QString::fromUtf8(c));
        // "[^<]*" cannot cross a tag, so the two sentences have to be plain text right up to the
        // link. The captured number is the link's target, compared with the About topic below.
        static const QRegularExpression silence(
            QStringLiteral("<div class=\"sidenote\"><p>The sources describe no harm from [^<]*That is no evidence "
                           "that it is safe[^<]* See <a href=\"(\\d+)\">"));
        int plants = 0, silent = 0;
        QStringList neither, both;
        for (auto it = topics.cbegin(); it != topics.cend(); ++it) {
            // Skips group headings, which have no definition, before the costlier climb through
            // the categories.
            if (definitionOf(*it).isEmpty()
                || std::none_of(plantCategories.cbegin(), plantCategories.cend(),
                                [&](qint64 c) { return isUnder(it.key(), c); }))
                continue;
            ++plants;
            const auto m = silence.match(it->body);
            // The sentence counts only if its link leads to the About topic; with another target
            // the topic is treated as not saying it.
            const bool says = m.hasMatch() && m.captured(1).toLongLong() == about;
            silent += says;
            // Each plant must have exactly one of the two, the warning or the sentence. One list
            // collects those with none and the other those with both, since a plant both warned of
            // and called free of known harm would contradict itself.
            if (!says && !warned(it->body))
                neither << it->title;
            if (says && warned(it->body))
                both << it->title;
        }
        // Keeps the two lists from being empty for want of plants, for example if the categories
        // or the sentence were reworded.
        QVERIFY(plants > 600 && silent > 400);
        QVERIFY2(neither.isEmpty(), qPrintable(neither.mid(0, 20).join(", ")));
        QVERIFY2(both.isEmpty(), qPrintable(both.mid(0, 20).join(", ")));
    }

    // A warning states what the sources say of the part, kind or form concerned, and only that.
    void warningsStateWhatTheSourcesSay_data()
    {
        // "says" is the limited statement a warning must make and "never" the broader one it must
        // avoid. For Potato the vines are poisonous, and a text that describes Potato itself that
        // way fails.
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("says");
        QTest::addColumn<QString>("never");
        QTest::newRow("vines") << "Potato" << "the vines of Potato as poisonous" << "describe Potato as poisonous";
        QTest::newRow("leaves") << "Rhubarb" << "the leaves of Rhubarb as poisonous" << "describe Rhubarb as poisonous";
        QTest::newRow("gas") << "Chlorine" << "Chlorine, as a gas, as toxic" << "describe Chlorine as toxic";
        QTest::newRow("flammable gas") << "Fluorine" << "Fluorine, as a flammable gas, as toxic" << "describe Fluorine as toxic";
        QTest::newRow("alkaloid") << "Pseudoephedrine" << "Pseudoephedrine, as a crystalline alkaloid, as poisonous"
                                  << "describe Pseudoephedrine as poisonous";
        QTest::newRow("some kinds") << "Boletus" << "some kinds of Boletus as poisonous" << "describe Boletus as poisonous";
        QTest::newRow("named poisoning") << "Lead" << "a poisoning by it: Lead poisoning" << "listed among the toxins";
    }

    void warningsStateWhatTheSourcesSay()
    {
        QFETCH(QString, title);
        QFETCH(QString, says);
        QFETCH(QString, never);
        const qint64 id = idOf(title);
        // A missing warning is ruled out first, as "never" would trivially be absent from a topic
        // that has none.
        QVERIFY2(id > 0 && warned(topics[id].body), qPrintable(title));
        const QString text = visibleText(topics[id].body);
        QVERIFY2(text.contains(says), qPrintable(title));
        // This check catches the overstatement. "the vines of Potato as poisonous" does not
        // contain "describe Potato as poisonous", so the limited wording passes both conditions.
        QVERIFY2(!text.contains(never), qPrintable(title));
    }

    // The reverse of the warning tests: named topics, then everything under the root for the body
    // and its ailments, must be free of the warning picture.
    void noWarningWithoutASourceStatement()
    {
        // a body part is no poison, a fatal disease no poisoning, and a metal the sources say
        // nothing harmful of is not warned for being on our own list
        for (const char *title : {"Intestine", "Tin", "Bismuth", "Aluminum", "Plague", "Cholera", "Cancer"}) {
            const qint64 id = idOf(QString::fromUtf8(title));
            QVERIFY2(id > 0 && !warned(topics[id].body), title);
        }
        QStringList warnedBody;
        for (auto it = topics.cbegin(); it != topics.cend(); ++it)
            if (isUnder(it.key(), 3245) && warned(it->body))
                warnedBody << it->title;
        QVERIFY2(warnedBody.isEmpty(), qPrintable(warnedBody.mid(0, 20).join(", ")));
        // Covers all topics, so the wording may not come back anywhere, even where a warning is in
        // place.
        for (const TopicRow &t : std::as_const(topics))
            QVERIFY2(!t.body.contains(QLatin1String("is listed among the toxins")), qPrintable(t.title));
        // the aspartame pathway quotes the sources and adds no chemistry of its own
        QVERIFY(!topics[30301].body.contains(QLatin1String("breakdown in the gut")));
    }

    // Medicinal plants sit outside Plant Foods, and each one that has a definition must carry the
    // sentence on herbal use.
    void medicinalPlantsAreCautionedAndNotFiledAsFood()
    {
        const qint64 medicinal = idOf(QStringLiteral("Medicinal Plants"));
        QVERIFY(medicinal > 0);
        // Tested on the category, since one climb from there settles it for whatever is filed
        // below.
        QVERIFY(!isUnder(medicinal, 6));
        int plants = 0;
        QStringList missing;
        for (auto it = topics.cbegin(); it != topics.cend(); ++it) {
            // Group headings inside the category have no definition and need no caution, so they
            // are skipped and do not add to the count either.
            if (!isUnder(it.key(), medicinal) || definitionOf(*it).isEmpty())
                continue;
            ++plants;
            if (!it->body.contains(QLatin1String("a plant used in herbal medicine; it does not recommend its use")))
                missing << it->title;
        }
        QVERIFY(plants > 90);
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(", ")));
        // a food that comes from a medicinal plant says so too; comfrey is the plant only
        QVERIFY(topics[idOf(QStringLiteral("Basil (herb)"))].body.contains(
            QLatin1String("a food from a plant used in herbal medicine")));
        // A negative idOf is the wanted result for the food entry: comfrey may exist as a plant
        // and not as a second topic among the foods.
        QVERIFY(idOf(QStringLiteral("Comfrey (herb)")) < 0 && isUnder(idOf(QStringLiteral("Comfrey")), medicinal));
        // the sources say nothing of interactions, so no topic claims them
        for (const TopicRow &t : std::as_const(topics))
            QVERIFY2(!visibleText(t.body).contains(QLatin1String("can interact with medicines")), qPrintable(t.title));
    }

    // The loop makes no exception, so the About topic has to contain the link to itself as well.
    void everyTopicLinksToTheAboutTopic()
    {
        const qint64 about = idOf(QStringLiteral("About this encyclopedia"));
        QVERIFY(about > 0);
        const QString &body = topics[about].body;
        QVERIFY(body.contains(QLatin1String("no substitute for the advice")));
        QVERIFY(body.contains(QLatin1String("href=\"reference:50001\"")));
        QVERIFY(body.contains(QLatin1String("A plant without a warning is not thereby safe")));
        // Matches the whole anchor with its text, so a link to the right id under another label
        // does not count.
        const QString href = QStringLiteral("<a href=\"%1\">About this encyclopedia</a>").arg(about);
        QStringList missing;
        for (auto it = topics.cbegin(); it != topics.cend(); ++it)
            if (!it->body.contains(href))
                missing << it->title;
        QVERIFY2(missing.isEmpty(), qPrintable(missing.mid(0, 20).join(", ")));
    }

    // Words linked in a sense the text does not mean: a verb ("aids in", "burns with"), a
    // slang sense ("balls"), a rare sense ("breakdown" of fats, "dose").
    void noLinkFallsIntoAKnownTrap()
    {
        // One link that must not occur: the linked words, the title they lead to, and the topic in
        // which this is wrong. A null onlyIn forbids the pair in all topics.
        struct Trap { const char *anchor; const char *target; const char *onlyIn; };
        // The pairs limited to one topic are those whose words are rightly linked elsewhere.
        // "burns" to "Burn" is wrong in Calcium, where a metal burns, while Acute renal failure
        // must have that very link.
        const Trap traps[] = {{"aids", "AIDS", nullptr},         {"aid", "AIDS", nullptr},
                              {"breakdown", "Breakdown", nullptr}, {"bends", "Decompression sickness", nullptr},
                              {"balls", "Testis", nullptr},       {"ball", "Testis", nullptr},
                              {"dose", "Venereal disease", nullptr}, {"burns", "Burn", "Calcium"},
                              {"burns", "Burn", "Magnesium"},     {"burns", "Burn", "Sodium"},
                              // part of a longer name WordNet knows, or another sense than meant
                              {"custard apples", "Apple", nullptr}, {"custard", "Custard", nullptr},
                              {"betel", "Betel", "Betel palm"},   {"cuneiform bones", "Triquetral", nullptr},
                              {"poison", "Poisons", "Poison ivy"}, {"poison ivy", "Poisons", nullptr},
                              {"poison", "Poisons", "Contact dermatitis"}, {"poison", "Poisons", "Rue"},
                              {"poison", "Poisons", "Rue (herb)"},
                              {"redness", "Inflammation", nullptr}, {"burns", "Burn (pain)", nullptr},
                              {"burn", "Burn (pain)", nullptr}};
        // Matches anchors whose one attribute is a numeric href and whose text has no nested tag.
        // Numbered reference entries carry an id attribute first, so they are neither counted nor
        // tested.
        static const QRegularExpression link(QStringLiteral("<a href=\"(\\d+)\">([^<]*)</a>"));
        QStringList found;
        int links = 0;
        for (auto it = topics.cbegin(); it != topics.cend(); ++it) {
            for (auto m = link.globalMatch(it->body); m.hasNext();) {
                const auto hit = m.next();
                ++links;
                // value() yields an empty title for a number that is no topic, such as a
                // reference, and an empty title equals none of the trap targets.
                const QString target = topics.value(hit.captured(1).toLongLong()).title;
                for (const Trap &t : traps)
                    if (hit.captured(2) == QLatin1String(t.anchor) && target == QLatin1String(t.target)
                        && (!t.onlyIn || it->title == QLatin1String(t.onlyIn)))
                        found << it->title + ": " + hit.captured(2) + " -> " + target;
            }
        }
        // Without this, a change in how links are written would leave nothing to match, and the
        // test would pass.
        QVERIFY(links > 20000);
        QVERIFY2(found.isEmpty(), qPrintable(found.join('\n')));
        // the noun still links, to the injury ("associated with burns or other trauma")
        QVERIFY(topics[idOf(QStringLiteral("Acute renal failure"))].body.contains(
            QStringLiteral("<a href=\"%1\">burns</a>").arg(idOf(QStringLiteral("Burn")))));
        // Ties the title to the sense: Burn has to be the injury, or the link checked just above
        // would lead to the wrong meaning.
        QVERIFY(isUnder(idOf(QStringLiteral("Burn")), idOf(QStringLiteral("Injuries"))));
        QVERIFY(topics[idOf(QStringLiteral("Sunburn"))].body.contains(
            QStringLiteral("<a href=\"%1\">redness</a>").arg(idOf(QStringLiteral("Erythema")))));
    }

    // The numbers are kept as strings because leading zeros matter: "09085" would be looked up as
    // "9085" if it were stored as an integer, and the body would not contain it.
    void foodsUseTheirTypicalUsdaItem_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("ndb");
        const QList<QPair<const char *, const char *>> picks = {
            {"Baked potato", "11674"}, {"Currant (raisin)", "09085"}, {"Wax bean", "11722"},
            {"Yam", "11507"}, {"Yam (root vegetable)", "11601"}, {"Dried apricot", "09032"},
            {"White rice", "20444"}, {"Chickpea", "16056"}, {"Hazelnut", "12120"}, {"Coconut", "12104"},
            {"Sunflower seed", "12036"}, {"Zucchini", "11477"}, {"Litchi", "09164"},
            {"Passion fruit", "09231"}, {"Garlic", "11215"}, {"Turmeric", "02043"}, {"Okra", "11278"},
            // the nut, not the squash; the raw berry, not the dried sweetened one
            {"Butternut", "12084"}, {"Cranberry (berry)", "09078"}, {"Cantaloup", "09181"}, {"Black currant", "09083"},
            {"Bok choy", "11116"}, {"Pumpkin seed", "12014"}, {"Green pea", "11304"}, {"Apricot", "09021"}};
        for (const auto &[title, ndb] : picks)
            QTest::newRow(title) << QString::fromUtf8(title) << QString::fromUtf8(ndb);
    }

    void foodsUseTheirTypicalUsdaItem()
    {
        QFETCH(QString, title);
        QFETCH(QString, ndb);
        const qint64 id = idOf(title);
        QVERIFY2(id > 0, qPrintable(title));
        // The label and both brackets are part of the match, so a number cannot be found inside
        // another or elsewhere in the text.
        QVERIFY2(topics[id].body.contains(QStringLiteral("(NDB No. %1)").arg(ndb)), qPrintable(title));
    }

    // Added salt, sugar or a peel alone would lead the richest-food lists.
    void noSaltedOrProcessedItemChosen()
    {
        // Captures the name of the food item a nutrient table is based on; a topic without this
        // line has no table.
        static const QRegularExpression item(QStringLiteral("Values for <i>([^<]*)</i>"));
        // (canned or syrup-packed items stay where SR24 has nothing else, as for rambutan)
        static const QRegularExpression bad(QStringLiteral("with salt|salted|stewed|with added sugar|, skin,"));
        QStringList found;
        int tables = 0;
        for (const TopicRow &t : std::as_const(topics)) {
            // Just the item name is tested, not the body, where the same words may be used freely.
            // "with salt" does not match an item described as "without salt".
            const auto m = item.match(t.body);
            if (!m.hasMatch())
                continue;
            ++tables;
            if (bad.match(m.captured(1)).hasMatch())
                found << t.title + ": " + m.captured(1);
        }
        // Makes sure that tables were found at all, as a changed caption would leave nothing to
        // judge.
        QVERIFY(tables > 200);
        QVERIFY2(found.isEmpty(), qPrintable(found.join('\n')));
    }

    // Medicinal plants and foods share an item where they mean one food; a medicinal plant
    // that gives no food of the sources has no table ("Plantain", the Plantago weed).
    void foodsShareItemsAndMedicinalWeedsHaveNone()
    {
        // The plant and the berry are separate topics with the same item number. That is allowed,
        // so code that looks a food up by number must accept either of them.
        QVERIFY(topics[idOf(QStringLiteral("Cranberry"))].body.contains(QLatin1String("(NDB No. 09078)")));
        QVERIFY(topics[idOf(QStringLiteral("Cranberry (berry)"))].body.contains(QLatin1String("(NDB No. 09078)")));
        QVERIFY(!topics[idOf(QStringLiteral("Plantain"))].body.contains(QLatin1String("NDB No.")));
    }

    // The richest-food lists rank what the food holds, not what the kitchen or cannery added.
    void richestListsLeaveOutPreparedItems()
    {
        // Applied to the listed food's body, not to that of the topic holding the list: the list
        // names foods, and each food's own table tells which item its values come from.
        static const QRegularExpression item(QStringLiteral("Values for <i>([^<]*)</i>"));
        // The lookbehind lets "unprepared" through while "prepared" is caught.
        static const QRegularExpression prepared(QStringLiteral("with salt|salt added|salted|canned|(?<!un)prepared|fried|mashed"));
        // Requires the green bullet directly before the link, which picks the list entries and
        // leaves out links inside running text.
        static const QRegularExpression listed(QStringLiteral("<span class=\"bullet_green\">&nbsp;</span><a href=\"(\\d+)\">"));
        QStringList found;
        int lists = 0;
        for (auto it = topics.cbegin(); it != topics.cend(); ++it) {
            const int at = it->body.indexOf(QLatin1String(">Richest plant foods<"));
            if (at < 0)
                continue;
            ++lists;
            // Cuts the body from the heading to the reference block. With the heading at 1000 and
            // the block at 1600 this gives 600 characters, so green bullets before the heading or
            // after the block start are ignored.
            const QString section = it->body.mid(at, it->body.indexOf(QLatin1String("ref-container"), at) - at);
            for (auto m = listed.globalMatch(section); m.hasNext();) {
                // An id that is no topic gives a blank row, in whose body no item name is found,
                // so it is passed over here; everyLinkResolvesToATopicOrReference is the test that
                // reports it.
                const TopicRow food = topics.value(m.next().captured(1).toLongLong());
                const auto name = item.match(food.body);
                if (name.hasMatch() && prepared.match(name.captured(1)).hasMatch())
                    found << it->title + ": " + food.title + " (" + name.captured(1) + ")";
            }
        }
        QVERIFY(lists > 30);
        QVERIFY2(found.isEmpty(), qPrintable(found.mid(0, 10).join('\n')));
    }

    // Inflammations and syndromes are diseases; everyday anatomy, injuries, muscles and teeth
    // have categories of their own.
    void topicsAreFiledWhereReadersLook_data()
    {
        // The category is given by title and may lie several levels above the topic, so a long
        // category can be split into groups without changing these rows.
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("category");
        const QList<QPair<const char *, const char *>> rows = {
            {"Appendicitis", "Diseases and Ailments"}, {"Pancreatitis", "Diseases and Ailments"},
            {"Skin", "Tissues and Body Fluids"},       {"Blood", "Tissues and Body Fluids"},
            {"Tendon", "Tissues and Body Fluids"},     {"Lymph node", "Tissues and Body Fluids"},
            {"Saliva", "Tissues and Body Fluids"},     {"Joint", "Body Parts"},
            {"Mouth", "Body Parts"},                   {"Knee", "Body Parts"},
            {"Esophagus", "Body Parts"},               {"Wound", "Injuries"},
            {"Burn", "Injuries"},                      {"Fracture", "Injuries"},
            {"Sprain", "Injuries"},                    {"Bite", "Injuries"},
            {"Frostbite", "Injuries"},                 {"Biceps", "Muscles"},
            {"Diaphragm", "Muscles"},                  {"Molar", "Teeth"},
            {"Adenosine", "Other Substances"},         {"Lily of the valley", "Other Plants"}};
        for (const auto &[title, category] : rows)
            QTest::newRow(title) << QString::fromUtf8(title) << QString::fromUtf8(category);
    }

    void topicsAreFiledWhereReadersLook()
    {
        QFETCH(QString, title);
        QFETCH(QString, category);
        const qint64 id = idOf(title);
        QVERIFY2(id > 0, qPrintable(title));
        // On failure the title of the direct parent is shown, which tells where the topic was
        // filed instead.
        QVERIFY2(isUnder(id, idOf(category)), qPrintable(topics[topics[id].parent].title));
    }

    // Senses that do not belong here must have no topic, and some topics must stay out of
    // categories they could easily be mistaken for.
    void misfilingsAreGone()
    {
        for (const char *gone : {"Fang", "Conodont", "Crud", "Os"})
            QVERIFY2(idOf(QString::fromUtf8(gone)) < 0, gone);
        // A long category is divided into groups with titles of the form "Category: part". Taking
        // the section before the first colon gives the category in that case, and the whole title
        // if there is no colon.
        QCOMPARE(topics[topics[idOf(QStringLiteral("Cancer"))].parent].title.section(QLatin1Char(':'), 0, 0),
                 QStringLiteral("Diseases and Ailments"));
        QVERIFY(!isUnder(idOf(QStringLiteral("Esophagus")), idOf(QStringLiteral("Organ Systems"))));
        QVERIFY(!isUnder(idOf(QStringLiteral("Biceps")), idOf(QStringLiteral("Organs"))));
        QVERIFY(!isUnder(idOf(QStringLiteral("Molar")), idOf(QStringLiteral("Bones"))));
        QVERIFY(!isUnder(idOf(QStringLiteral("Adenosine")), idOf(QStringLiteral("Phytochemicals"))));
        QVERIFY(!isUnder(idOf(QStringLiteral("Comfrey")), 6));
    }

    // Every name a topic shows under "Also known as" can be found in the index, except the
    // chemical symbols and atomic numbers; a name shared by several topics is labelled with the
    // title of each, so that no index entry leads to two topics.
    void indexHoldsEveryShownNameOnce()
    {
        // The index in both directions: the names of each topic, and the topics of each name. Both
        // are case-folded, so names that differ only in case count as the same name.
        QHash<qint64, QSet<QString>> terms;
        QHash<QString, QSet<qint64>> targets;
        for (const auto &r : rows("SELECT data_id, title FROM xenon_index")) {
            terms[r[0].toLongLong()].insert(r[1].toCaseFolded());
            targets[r[1].toCaseFolded()].insert(r[0].toLongLong());
        }
        static const QRegularExpression alsoKnown(QStringLiteral("<div class=\"hdkalsoknown\"><b>Also known as:</b> ([^<]*)</div>"));
        // symbols, atomic numbers, and the names the index leaves out because they mislead
        static const QRegularExpression symbol(QStringLiteral("^([A-Za-z]|[A-Z][a-z]|atomic number \\d+|astragal|astragalus|dose)$"));
        QStringList missing;
        int names = 0;
        for (auto it = topics.cbegin(); it != topics.cend(); ++it) {
            const auto m = alsoKnown.match(it->body);
            if (!m.hasMatch())
                continue;
            // The shown names are separated by a comma and a space, so a name that contained that
            // pair itself would be taken as two.
            for (const QString &name : visibleText(m.captured(1)).split(QStringLiteral(", "))) {
                if (symbol.match(name).hasMatch())
                    continue;
                ++names;
                const QString plain = name.toCaseFolded();
                // Builds the form used for shared names: "Helmetflower" in the topic Skullcap
                // becomes "helmetflower (skullcap)". The two-argument arg() fills both places in
                // one pass, so a "%" in a name cannot be taken for a placeholder.
                const QString labelled = QStringLiteral("%1 (%2)").arg(name, it->title).toCaseFolded();
                // Either form is enough here. Whether a plain name is shared, and so needs the
                // label, is settled by the check on targets below.
                if (!terms[it.key()].contains(plain) && !terms[it.key()].contains(labelled))
                    missing << it->title + ": " + name;
            }
        }
        QVERIFY(names > 3000);
        QVERIFY2(missing.isEmpty(), qPrintable(missing.mid(0, 20).join(", ")));
        QStringList ambiguous;
        // The values are sets, so an index row that is merely repeated for one topic does not
        // count as ambiguous; two different topics under one name do.
        for (auto it = targets.cbegin(); it != targets.cend(); ++it)
            if (it.value().size() > 1)
                ambiguous << it.key();
        QVERIFY2(ambiguous.isEmpty(), qPrintable(ambiguous.mid(0, 20).join(", ")));
        // Proves that the labelled form is really in use, with one name that belongs to two
        // topics.
        QVERIFY(targets.contains(QStringLiteral("helmetflower (skullcap)")));
        QVERIFY(targets.contains(QStringLiteral("helmetflower (monkshood)")));
    }

    // What other entries and the Gene Ontology tie to a topic, quoted: the substances a plant
    // yields and back, a nutrient's processes and excess, the conditions naming an organ.
    void topicsGainWhatTheSourcesTieToThem_data()
    {
        // Each row names a topic, the heading of one of its sections, and words that must stand
        // within that section. Ephedra and Ephedrine are a pair that checks the relation in both
        // directions.
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("heading");
        QTest::addColumn<QString>("text");
        QTest::newRow("foxglove") << "Foxglove" << "Substances obtained from it" << "a powerful cardiac stimulant obtained from foxglove";
        QTest::newRow("cinchona") << "Cinchona" << "Substances obtained from it" << "extracted from chinchona bark";
        QTest::newRow("ephedra") << "Ephedra" << "Substances obtained from it" << "Ephedrine";
        QTest::newRow("ephedrine") << "Ephedrine" << "Obtained from" << "Ephedra";
        QTest::newRow("iron") << "Iron" << "In the body, by the Gene Ontology" << "Iron ion homeostasis (GO:0055072)";
        QTest::newRow("vitamin C") << "Vitamin C" << "In the body, by the Gene Ontology" << "L-ascorbic acid metabolic process";
        QTest::newRow("kidney") << "Kidney" << "Conditions whose definitions name it" << "Diabetes insipidus";
    }

    void topicsGainWhatTheSourcesTieToThem()
    {
        QFETCH(QString, title);
        QFETCH(QString, heading);
        QFETCH(QString, text);
        const qint64 id = idOf(title);
        QVERIFY2(id > 0, qPrintable(title));
        const QString &body = topics[id].body;
        // Matches the end of the heading's element, so the same words in running text are not
        // taken for the heading.
        const int at = body.indexOf(QStringLiteral(">%1</div>").arg(heading));
        QVERIFY2(at >= 0, qPrintable(heading));
        // The section ends where the next div with a class begins. This limit is what makes the
        // check strict: the words must stand under this heading and not just somewhere in the
        // topic.
        const int end = body.indexOf(QLatin1String("<div class=\""), at);
        QVERIFY2(visibleText(body.mid(at, end - at)).contains(text), qPrintable(title));
        // excess, beside deficiency, from the conditions' own definitions
        QVERIFY(visibleText(topics[idOf(QStringLiteral("Calcium"))].body)
                    .contains(QLatin1String("Excess: the sources name these conditions")));
    }

    // Many words have several senses, and these checks pin the one a health reader expects through
    // a phrase in the definition, the parent, or the absence of a topic for the wrong sense.
    void topicsHaveTheSenseAReaderMeans()
    {
        QVERIFY(definitionOf(topics[idOf(QStringLiteral("Anemia"))]).contains(QLatin1String("red blood cells")));
        QVERIFY(definitionOf(topics[idOf(QStringLiteral("Ammonia"))]).contains(QLatin1String("pungent gas")));
        // the pernicious kind is filed under, and links to, the blood disorder
        const qint64 pernicious = idOf(QStringLiteral("Pernicious anemia"));
        // Filing is half of the rule for this pair, and the climb accepts further levels between
        // the two topics.
        QVERIFY(isUnder(pernicious, idOf(QStringLiteral("Anemia"))));
        for (const char *gone : {"Passion", "Bummer", "Hickey", "Ammonia water", "Venation", "Snout", "Pastern",
                                 "Carnassial tooth", "Hypericism", "Spironolactone", "Protropin", "Lithium",
                                 "Strontium", "Gumbo", "Burn plant", "Fleawort", "Pieplant", "Betel nut"})
            QVERIFY2(idOf(QString::fromUtf8(gone)) < 0, gone);
        // Counterparts of some titles ruled out above, such as Okra where "Gumbo" must not be a
        // topic: the topic has to exist under the common name.
        for (const char *common : {"Okra", "Aloe vera", "Psyllium", "Rhubarb"})
            QVERIFY2(idOf(QString::fromUtf8(common)) > 0, common);
        // Compares the direct parent, so unlike isUnder it fails if another level is put in
        // between.
        QCOMPARE(topics[topics[idOf(QStringLiteral("Linolenic acid"))].parent].title,
                 QStringLiteral("Polyunsaturated fatty acid"));
        QCOMPARE(topics[topics[idOf(QStringLiteral("Diabetes"))].parent].title, QStringLiteral("Metabolic disorder"));
        QVERIFY(isUnder(idOf(QStringLiteral("Vanadium")), 5229));
        for (const char *condition : {"Obesity", "Osteoporosis", "Alzheimer's disease", "Dementia", "Stroke",
                                      "Atherosclerosis", "Malaria", "Peptic ulcer", "Allergy", "Menopause"})
            QVERIFY2(isUnder(idOf(QString::fromUtf8(condition)), 3245), condition);
    }

    // Fungi are kept apart from plants on both sides, the edible ones below Plant Foods and the
    // poisonous ones below Toxins.
    void fungiHaveTheirOwnPlace()
    {
        const qint64 plants = idOf(QStringLiteral("Poisonous Plants"));
        const qint64 fungi = idOf(QStringLiteral("Poisonous Fungi"));
        const qint64 edible = idOf(QStringLiteral("Edible Fungi"));
        QVERIFY(isUnder(edible, 6) && isUnder(fungi, 5229));
        static const QRegularExpression fungus(QStringLiteral("\\b(fungus|agaric|bolete)\\b"));
        int poisonousFungi = 0;
        for (auto it = topics.cbegin(); it != topics.cend(); ++it) {
            // Judged by the topic's own definition: if it says fungus, agaric or bolete, the topic
            // may not be filed among the poisonous plants. Topics without a definition pass, as
            // there is nothing to match.
            if (isUnder(it.key(), plants))
                QVERIFY2(!fungus.match(definitionOf(*it)).hasMatch(), qPrintable(it->title));
            if (isUnder(it.key(), fungi)) {
                ++poisonousFungi;
                // A botany section would describe a fungus as a plant, so its heading may not
                // appear.
                QVERIFY2(!it->body.contains(QLatin1String(">Botany<")), qPrintable(it->title));
            }
        }
        QVERIFY(poisonousFungi >= 15);
        QVERIFY(isUnder(idOf(QStringLiteral("Mushroom")), edible));
        QVERIFY(isUnder(idOf(QStringLiteral("Truffle")), edible));
    }

    // A tap on a hot spot of the body navigator searches its term in titles and visible
    // text. WordNet has no lemma for these nerves, so no topic can name them.
    void navigatorTermsFindATopic()
    {
        // The order matters as much as the names: the final comparison is between lists, and the
        // failing terms arrive in the order in which the images and their points supply them.
        // Reordering the hot spots means reordering this list.
        const QStringList withoutLemma = {
            "Intercostal Nerve",      "Subcostal Nerve",     "Pudendal Nerve",        "Superficial Peroneal Nerve",
            "Deep Peroneal Nerve",    "Common Peroneal Nerve", "Obturator Nerve",     "Genitofemoral Nerve",
            "Iliohypogastric Nerve",  "Median Nerve",        "Musculocutaneous Nerve", "Muscular Branches"};
        // The visible text is worked out once per topic and kept, because each of the terms is
        // then searched through all topics.
        QList<QPair<QString, QString>> searchable;   // title, visible text
        for (const TopicRow &t : std::as_const(topics))
            searchable.append({t.title, visibleText(t.body)});
        QStringList terms, nothing;
        // A term used by several points or images is kept once, at its first appearance, which
        // fixes the order that the comparison below depends on.
        for (const NavigatorViewImage *image : navigatorViewImages())
            for (const NavigatorViewImagePoint &point : image->points())
                if (!terms.contains(point.searchTerm()))
                    terms << point.searchTerm();
        QVERIFY(terms.size() > 80);
        for (const QString &term : std::as_const(terms)) {
            // A case-insensitive substring match in the title or the text is enough; the term need
            // not be a title of its own.
            const bool found = std::any_of(searchable.cbegin(), searchable.cend(), [&](const auto &t) {
                return t.first.contains(term, Qt::CaseInsensitive) || t.second.contains(term, Qt::CaseInsensitive);
            });
            if (!found)
                nothing << term;
        }
        // Equality works both ways. A term that stops matching fails the test, and so does one on
        // the list that starts to match, which keeps the list of exceptions from going stale.
        QCOMPARE(nothing, withoutLemma);
        // the everyday names the seed adds to WordNet's
        for (const auto &[term, title] : {std::pair{"Arch of Aorta", "Aortic arch"},
                                          std::pair{"Pulmonary Circuit", "Pulmonary circulation"}})
            QVERIFY2(visibleText(topics[idOf(QString::fromUtf8(title))].body)
                         .contains(QString::fromUtf8(term), Qt::CaseInsensitive), term);
    }

    // The word a category is built on ("vitamin") is the category: no thin topic of that title
    // beside its kinds, which name it as their broader topic but are filed elsewhere; the
    // category quotes its definition, and the index and the links of the kinds lead there.
    void genericWordsAreTheirCategory()
    {
        // The pathways root 6309 is left out, so for the topics below it categoryOf gives -1 and
        // they are not judged.
        const QList<qint64> roots{830, 6, 3245, 5229};
        // Returns the ancestor that sits directly below a root. For a topic a with parent b, where
        // b has the parent 3245, the answer is b, and for b itself it is b as well. A root gives
        // -1. The limit of 20 steps ends the climb if the parents form a loop.
        const auto categoryOf = [&](qint64 id) -> qint64 {
            for (int depth = 0; depth < 20 && topics.contains(id) && topics[id].hasParent; ++depth) {
                if (roots.contains(topics[id].parent))
                    return id;
                id = topics[id].parent;
            }
            return -1;
        };
        // Counts direct children. A topic that is missing from this hash has none, which is the
        // test for "childless" further down.
        QHash<qint64, int> children;
        for (const TopicRow &t : std::as_const(topics))
            if (t.hasParent)
                ++children[t.parent];
        static const QRegularExpression broader(
            QStringLiteral("<span class=\"bullet_black\">&nbsp;</span><a href=\"(\\d+)\">"));
        QHash<qint64, int> namedBroader;   // childless topic -> topics of its category naming it
        int sections = 0;
        for (auto it = topics.cbegin(); it != topics.cend(); ++it) {
            // The heading marks the section; topics without a broader topic do not have it and are
            // skipped.
            const int at = it->body.indexOf(QLatin1String(">Broader topics</div>"));
            if (at < 0)
                continue;
            ++sections;
            // Searching from at + 20 starts at the last character of the heading's own tag, so the
            // next opening div ends the section. If there is none, the -1 below makes mid() take
            // the rest of the body.
            const int end = it->body.indexOf(QLatin1String("<div"), at + 20);
            const QString section = it->body.mid(at, end < 0 ? -1 : end - at);
            for (auto m = broader.globalMatch(section); m.hasNext();) {
                const qint64 target = m.next().captured(1).toLongLong();
                // Three conditions: the named topic has no children, it lies in the same category
                // as the topic naming it, and that category is a real one. The last is needed
                // because two topics without a category would both give -1 and compare as equal.
                if (!children.contains(target) && categoryOf(target) == categoryOf(it.key()) && categoryOf(target) > 0)
                    ++namedBroader[target];
            }
        }
        QVERIFY(sections > 1000);
        QStringList thin;
        // A childless topic named as broader by two or more topics of its category acts as a
        // heading without being one. Its kinds should be filed under it, or it should be merged
        // into the category.
        for (auto it = namedBroader.cbegin(); it != namedBroader.cend(); ++it)
            if (it.value() > 1)   // one: a kind with two broader topics, filed under the other
                thin << QStringLiteral("%1 (%2)").arg(topics[it.key()].title).arg(it.value());
        QVERIFY2(thin.isEmpty(), qPrintable(thin.join(", ")));

        // Unlike the index test above, this keeps the case of the terms, and it keeps a list
        // instead of a set, so a repeated row would show up as a second entry.
        QHash<QString, QList<qint64>> index;
        for (const auto &r : rows("SELECT title, data_id FROM xenon_index"))
            index[r[0]] << r[1].toLongLong();
        // A general word that has been merged into its category: the word itself, the category's
        // title, a phrase from the word's definition, and one kind that must be filed below the
        // category and link to it.
        struct Folded { const char *word; const char *category; const char *gloss; const char *kind; };
        const Folded folded[] = {
            {"Vitamin", "Vitamins", "essential in small quantities to normal metabolism", "Fat-soluble vitamin"},
            {"Amino acid", "Amino Acids", "containing an amino group and a carboxylic acid group", "Essential amino acid"},
            {"Hormone", "Hormones and Neurotransmitters", "transmitted by the blood to the tissue", "Steroid hormone"},
            {"Symptom", "Symptoms", "associated with a particular disease", "Pain"}};
        for (const Folded &f : folded) {
            const QString word = QString::fromUtf8(f.word);
            const qint64 category = idOf(QString::fromUtf8(f.category));
            QVERIFY2(category > 0, f.category);
            QVERIFY2(idOf(word) < 0, f.word);
            const QString &body = topics[category].body;
            // The definition stands under the word and not under the category's title, so
            // definitionOf, which searches by title, would not find it; "Vitamin" is defined
            // inside the topic "Vitamins".
            const int at = body.indexOf(QStringLiteral("<b>%1</b>: ").arg(word));
            QVERIFY2(at >= 0, f.word);
            QVERIFY2(visibleText(body.mid(at)).contains(QLatin1String(f.gloss)), f.word);
            // Comparing the whole list demands one entry for the word, leading to the category and
            // nowhere else.
            QCOMPARE(index.value(word), QList<qint64>{category});
            const qint64 kind = idOf(QString::fromUtf8(f.kind));
            QVERIFY2(kind > 0 && isUnder(kind, category), f.kind);
            QVERIFY2(topics[kind].body.contains(QStringLiteral("<a href=\"%1\">").arg(category)), f.kind);
        }
    }

    // Counts direct children per parent and allows at most 40; a longer category has to be divided
    // into groups. The pathways root 6309 is exempt and keeps its pathways in one list.
    void noListIsTooLongToScan()
    {
        QHash<qint64, int> children;
        for (const TopicRow &t : std::as_const(topics))
            if (t.hasParent)
                ++children[t.parent];
        for (auto it = children.cbegin(); it != children.cend(); ++it)
            QVERIFY2(it.value() <= 40 || it.key() == 6309, qPrintable(topics[it.key()].title));
    }

    // Each check pins a correction made to what the sources give, so a rebuild of the seed that
    // loses one of them fails here.
    void sourceErrorsAreCorrected()
    {
        // the scientific name in use, from the genus, not an older synonym
        QVERIFY(topics[idOf(QStringLiteral("Turmeric"))].body.contains(QLatin1String("Scientific name: <i>Curcuma longa</i>")));
        QVERIFY(topics[idOf(QStringLiteral("Feverfew"))].body.contains(QLatin1String("Scientific name: <i>Tanacetum parthenium</i>")));
        // a common name shaped like a binomial ("Egyptian pea") is not taken for one
        QVERIFY(topics[idOf(QStringLiteral("Chickpea"))].body.contains(QLatin1String("Chickpea, <i>Cicer arietinum</i>")));
        QVERIFY(!definitionOf(topics[idOf(QStringLiteral("Nitric oxide"))]).contains(QLatin1String("red-brown")));
        // The right spelling must exist as a topic, and the loop below makes sure that the
        // misspelled ending occurs in no index term.
        QVERIFY(idOf(QStringLiteral("Alpha-tocopherol")) > 0);
        for (const auto &r : rows("SELECT title FROM xenon_index"))
            QVERIFY2(!r[0].contains(QLatin1String("tocopheral")), qPrintable(r[0]));
    }

    void indexHoldsNoMisleadingTerms()
    {
        QHash<QString, QStringList> targets;   // term -> titles
        // The join leaves out index rows whose topic does not exist. Such rows are not missed:
        // indexPointsEveryTermToATopic reads the index without a join and fails on them.
        for (const auto &r : rows("SELECT i.title, d.title FROM xenon_index i JOIN xenon_data d ON d.id = i.data_id"))
            targets[r[0]] << r[1];
        static const QRegularExpression atomic(QStringLiteral("^Atomic number \\d+$"));
        for (auto it = targets.cbegin(); it != targets.cend(); ++it) {
            // One-letter terms, such as the chemical symbol "C", would turn up in a search as
            // entries that tell the reader nothing.
            QVERIFY2(it.key().size() > 1, qPrintable(it.key()));
            QVERIFY2(!atomic.match(it.key()).hasMatch(), qPrintable(it.key()));
        }
        // nor slang, plain or labelled
        static const QRegularExpression slang(QStringLiteral("^(Os|Dose|Astragalus|Zit|Rabbit food|Crud|Cob)( \\(.*\\))?$"));
        // The pattern is anchored and allows a bracketed label, so both "Dose" and a labelled
        // "Dose (...)" are refused while a longer word that contains it is not.
        for (auto it = targets.cbegin(); it != targets.cend(); ++it)
            QVERIFY2(!slang.match(it.key()).hasMatch(), qPrintable(it.key()));
        // Everyday or alternative names, each with the title it must lead to. Where both are the
        // same, the row checks that the title itself is in the index.
        const QList<QPair<const char *, const char *>> aliases = {
            {"Alpha-tocopherol", "Alpha-tocopherol"}, {"Dietary fiber", "Dietary fibre"}, {"Roughage", "Dietary fibre"},
            {"Fluoride", "Fluorine"}, {"Coenzyme Q10", "Ubiquinone"}, {"Vitamin B9", "Folic acid"},
            {"Vitamin B3", "Niacin"}, {"Vitamin B5", "Pantothenic acid"}, {"Vitamin B7", "Biotin"},
            {"Myocardial infarction", "Myocardial infarction"}, {"Salt", "Salt"}};
        // contains() asks that the title is among the targets and does not object to others; that
        // a term has one target is checked in indexHoldsEveryShownNameOnce.
        for (const auto &[term, title] : aliases)
            QVERIFY2(targets.value(QString::fromUtf8(term)).contains(QString::fromUtf8(title)), term);
    }

    // Checks the index in both directions: each row must point to an existing topic, and each
    // topic must be listed under its own title in the same spelling.
    void indexPointsEveryTermToATopic()
    {
        QHash<qint64, QStringList> terms;
        for (const auto &r : rows("SELECT data_id, title FROM xenon_index"))
            terms[r[0].toLongLong()] << r[1];
        int total = 0, several = 0;
        bool digit = false;
        for (auto it = terms.cbegin(); it != terms.cend(); ++it) {
            QVERIFY2(topics.contains(it.key()), qPrintable(QString::number(it.key())));
            total += it->size();
            // Counts the topics that have more than one term, which shows that synonyms are
            // present and not just titles.
            several += it->size() > 1;
            // The empty test comes first because front() may not be called on an empty string.
            for (const QString &t : *it)
                digit = digit || (!t.isEmpty() && t.front().isDigit());
        }
        for (auto it = topics.cbegin(); it != topics.cend(); ++it)
            QVERIFY2(terms.value(it.key()).contains(it->title), qPrintable(it->title));
        // If each topic had just its title, the total would equal the number of topics; the
        // surplus is made up of synonyms.
        QVERIFY(total > topics.size());
        QVERIFY(several > 500);
        QVERIFY(digit);
        // synonyms from the Gene Ontology lead to the pathway
        QVERIFY(terms.value(30282).contains(QStringLiteral("Krebs cycle")));
        QVERIFY(terms.value(30282).contains(QStringLiteral("TCA cycle")));
    }

    // Values read back from the nutrient tables of the food topics (per 100 g).
    void nutrientValuesArePlausible_data()
    {
        // The bounds are declared as double, so they are written 50.0 and not 50: a value of
        // another type would not fit its column. Each range leaves room for small differences
        // while still catching a swapped column, unit or food.
        QTest::addColumn<QString>("ndb");
        QTest::addColumn<QString>("nutrient");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<double>("low");
        QTest::addColumn<double>("high");
        QTest::newRow("vitamin C of raw oranges") << "09200" << "Vitamin C" << "mg" << 50.0 << 57.0;
        QTest::newRow("iron of raw spinach") << "11457" << "Iron" << "mg" << 2.4 << 3.0;
        QTest::newRow("energy of raw spinach") << "11457" << "Energy" << "kcal" << 20.0 << 26.0;
        QTest::newRow("selenium of brazil nuts") << "12078" << "Selenium" << "\u00b5g" << 1500.0 << 2100.0;
        QTest::newRow("protein of almonds") << "12061" << "Protein" << "g" << 19.0 << 23.0;
        QTest::newRow("vitamin A of raw carrots") << "11124" << "Vitamin A" << "IU" << 15000.0 << 18000.0;
    }

    void nutrientValuesArePlausible()
    {
        QFETCH(QString, ndb);
        QFETCH(QString, nutrient);
        QFETCH(QString, unit);
        QFETCH(double, low);
        QFETCH(double, high);
        // Several topics may share an item, and whichever is found will do, as the table is taken
        // from the same item.
        const QString body = findBody(QStringLiteral("(NDB No. %1)").arg(ndb));
        QVERIFY2(!body.isEmpty(), qPrintable(ndb));
        // The name may be a link, hence the optional closing tag before the cell ends. The first
        // number is the value per 100 g and the second that per portion, and the unit in the last
        // cell must match too. Both inserted texts are escaped so that they are read literally.
        const QRegularExpression row(
            QStringLiteral(">%1(?:</a>)?</td><td align=\"right\">([0-9.]+)</td><td align=\"right\">([0-9.]+)</td><td>%2</td>")
                .arg(QRegularExpression::escape(nutrient), QRegularExpression::escape(unit)));
        const auto m = row.match(body);
        QVERIFY2(m.hasMatch(), qPrintable(nutrient));
        // The first of the two numbers, to be compared with the range; the second is used further
        // down.
        const double v = m.captured(1).toDouble();
        QVERIFY2(v >= low && v <= high, qPrintable(QString::number(v)));
        // the portion column is the same value for SR24's first household measure
        static const QRegularExpression measure(QStringLiteral("<th align=\"right\">Per portion \\(([0-9.]+) g\\)</th>"));
        const auto portion = measure.match(body);
        QVERIFY2(portion.hasMatch(), qPrintable(ndb));
        // The portion is in grams and the value is per 100 g. As an example, 50 mg per 100 g and a
        // portion of 140 g give 50 * 140 / 100 = 70 mg.
        const double expected = v * portion.captured(1).toDouble() / 100;
        // Printed values are rounded, so 1 percent is allowed, plus 0.001 for values close to
        // zero, where a percentage alone would leave no room. For an expected 70 the margin is
        // 0.701.
        QVERIFY2(qAbs(m.captured(2).toDouble() - expected) <= 0.01 * expected + 0.001, qPrintable(m.captured(2)));
    }

    // Each line holds a name and a code separated by a semicolon, beginning with English. Further
    // fields are permitted, but each code may occur once.
    void languageListHasTheReaderFormat()
    {
        QFile f(kRepo + "/assets/language.csv");
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString all = QString::fromUtf8(f.readAll());
        // A newline at the end would make split() return an extra empty line, which has no fields
        // and would fail below.
        QVERIFY(!all.endsWith('\n'));
        const QStringList lines = all.split('\n');
        QVERIFY(lines.size() >= 25);
        QCOMPARE(lines.first().trimmed(), QStringLiteral("English;en"));
        QSet<QString> codes;
        for (const QString &line : lines) {
            // The file is opened without text mode, so a line may still end in a carriage return;
            // trimming keeps it from becoming part of the last field.
            const QStringList fields = line.trimmed().split(';');
            QVERIFY2(fields.size() >= 2 && !fields[0].isEmpty() && !fields[1].isEmpty(), qPrintable(line));
            QVERIFY2(!codes.contains(fields[1]), qPrintable(line));
            codes.insert(fields[1]);
        }
    }

    // Checks that the page template and the style sheet exist with some content, and that the
    // style sheet mentions the classes found in the stored bodies.
    void printAssetsShip()
    {
        for (const char *name : {"template.html", "css.css"}) {
            QFile f(kRepo + "/assets/" + name);
            QVERIFY2(f.open(QIODevice::ReadOnly), name);
            // Merely existing would not be enough: an empty or nearly empty file would open
            // without an error and print an unstyled page.
            QVERIFY(f.size() > 100);
        }
        QFile css(kRepo + "/assets/css.css");
        QVERIFY(css.open(QIODevice::ReadOnly));
        const QString rules = QString::fromUtf8(css.readAll());
        // the classes the stored bodies use are styled on paper too
        for (const char *cls : {".hdkalsoknown", ".sidenote", ".Subheadinghdk", ".hdksubsubheading",
                                ".bullet_green", ".inner_bullet", "h1.main-title"})
            QVERIFY2(rules.contains(QLatin1String(cls)), cls);
    }
};

// The class is declared in this .cpp file, so the output of moc has to be included after it;
// without that line the meta-object behind Q_OBJECT is undefined and the test does not link.
QUILLION_TEST_MAIN(core, TestSeedData)
#include "tst_seed_data.moc"
