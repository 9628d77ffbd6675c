// Checks the committed seed database and the assets that ship beside it
// against what the reader needs of them.
#include "test_runner.h"
#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>


namespace {

const QString kRepo = QStringLiteral(QUILLION_SOURCE_DIR);

QString seedPath() { return kRepo + QStringLiteral("/assets/radon0.12"); }

QString text(sqlite3_stmt *st, int col)
{
    const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(st, col));
    return p ? QString::fromUtf8(p) : QString();
}

struct TopicRow {
    qint64 parent = 0;
    bool hasParent = false;
    QString title;
    QString body;
};

} // namespace

class TestSeedData : public QObject
{
    Q_OBJECT

    sqlite3 *db = nullptr;
    QHash<qint64, TopicRow> topics;
    QHash<qint64, QString> referenceBodies;
    QHash<qint64, QString> referenceTitles;

    // Runs a query and returns every row as strings.
    QList<QStringList> rows(const char *sql)
    {
        sqlite3_stmt *st = nullptr;
        QList<QStringList> out;
        if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) {
            qWarning() << sqlite3_errmsg(db);
            return out;
        }
        while (sqlite3_step(st) == SQLITE_ROW) {
            QStringList r;
            for (int i = 0; i < sqlite3_column_count(st); ++i)
                r << text(st, i);
            out << r;
        }
        sqlite3_finalize(st);
        return out;
    }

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
        static const QRegularExpression href(QStringLiteral("href=\"([^\"]*)\""));
        QStringList bad;
        for (auto m = href.globalMatch(body); m.hasNext();) {
            const QString target = m.next().captured(1);
            bool ok = false;
            if (target.startsWith(QLatin1String("reference:"))) {
                const qint64 id = target.mid(10).toLongLong(&ok);
                if (!ok || !referenceBodies.contains(id))
                    bad << target;
            } else if (target.startsWith(QLatin1Char('#'))) {
                // "#x" opens the reference named by the href of the anchor whose id is x
                const QRegularExpression anchor(QStringLiteral("<a id=\"%1\" href=\"(\\d+)\"")
                                                    .arg(QRegularExpression::escape(target.mid(1))));
                const auto a = anchor.match(body);
                if (!a.hasMatch() || !referenceBodies.contains(a.captured(1).toLongLong()))
                    bad << target;
            } else {
                const qint64 id = target.toLongLong(&ok);
                if (!ok || (!topics.contains(id) && !referenceBodies.contains(id)))
                    bad << target;
            }
        }
        return bad;
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(QFile::exists(seedPath()), qPrintable(seedPath()));
        QCOMPARE(sqlite3_open_v2(seedPath().toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr),
                 SQLITE_OK);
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
        QVERIFY(!topics.isEmpty());
    }

    void cleanupTestCase() { sqlite3_close(db); }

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

    void userTablesAssignTheirIds()
    {
        QFETCH(QString, insert);
        QFETCH(QString, table);
        QTemporaryDir dir;
        const QString copy = dir.filePath(QStringLiteral("copy.db"));
        QVERIFY(QFile::copy(seedPath(), copy));
        QFile::setPermissions(copy, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        sqlite3 *w = nullptr;
        QCOMPARE(sqlite3_open(copy.toUtf8().constData(), &w), SQLITE_OK);
        for (int i = 0; i < 2; ++i)
            QCOMPARE(sqlite3_exec(w, insert.toUtf8().constData(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_stmt *st = nullptr;
        const QByteArray sql = QStringLiteral("SELECT id, typeof(id) FROM %1 ORDER BY id").arg(table).toUtf8();
        QCOMPARE(sqlite3_prepare_v2(w, sql.constData(), -1, &st, nullptr), SQLITE_OK);
        QList<qint64> ids;
        while (sqlite3_step(st) == SQLITE_ROW) {
            QCOMPARE(text(st, 1), QStringLiteral("integer"));
            ids << sqlite3_column_int64(st, 0);
        }
        sqlite3_finalize(st);
        sqlite3_close(w);
        QCOMPARE(ids.size(), 2);
        QVERIFY(ids[0] > 0 && ids[1] > ids[0]);
    }

    void userTablesShipEmptyAndOneUpdateKey()
    {
        for (const char *sql : {"SELECT count(*) FROM xenon_bookmark", "SELECT count(*) FROM xenon_note",
                                "SELECT count(*) FROM xenon_annotation2"})
            QCOMPARE(rows(sql).first().first(), QStringLiteral("0"));
        const auto keys = rows("SELECT key, val FROM xenon_config");
        QCOMPARE(keys.size(), 1);
        QCOMPARE(keys[0][0], QStringLiteral("updatekey"));
        QVERIFY(!keys[0][1].isEmpty());
    }

    void fixedTopicsHaveTheirIdsAndTitles_data()
    {
        QTest::addColumn<qint64>("id");
        QTest::addColumn<QString>("title");
        QTest::addColumn<qint64>("parent"); // 0: a root
        const QList<QPair<qint64, const char *>> roots = {
            {830, "Nutrients & other Substances"}, {6, "Plant Foods"},
            {3245, "The Human Body and its Ailments"}, {5229, "Toxins"}, {6309, "Biochemical Pathways"}};
        for (const auto &[id, title] : roots)
            QTest::addRow("root %lld", id) << id << QString::fromUtf8(title) << qint64(0);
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

    void fixedTopicsHaveTheirIdsAndTitles()
    {
        QFETCH(qint64, id);
        QFETCH(QString, title);
        QFETCH(qint64, parent);
        QVERIFY2(topics.contains(id), qPrintable(QString::number(id)));
        const TopicRow &t = topics[id];
        QCOMPARE(t.title, title);
        QVERIFY(!t.body.isEmpty());
        if (parent == 0) {
            QVERIFY(!t.hasParent || !topics.contains(t.parent));
            QVERIFY(id == 6309 || !rows(QStringLiteral("SELECT 1 FROM xenon_data WHERE parent = %1 LIMIT 1")
                                            .arg(id).toUtf8().constData()).isEmpty());
        } else {
            QCOMPARE(t.parent, parent);
        }
    }

    void everyTopicIsReachableFromARoot()
    {
        const QSet<qint64> roots{830, 6, 3245, 5229, 6309};
        QStringList stranded;
        for (auto it = topics.cbegin(); it != topics.cend(); ++it) {
            qint64 id = it.key();
            QSet<qint64> seen;
            while (!roots.contains(id)) {
                if (seen.contains(id) || !topics.contains(id) || !topics[id].hasParent) {
                    stranded << QString::number(it.key());
                    break;
                }
                seen.insert(id);
                id = topics[id].parent;
            }
        }
        QVERIFY2(stranded.isEmpty(), qPrintable(stranded.mid(0, 20).join(',')));
    }

    void titlesArePresentAndUnique()
    {
        QVERIFY2(topics.size() >= 2000, qPrintable(QString::number(topics.size())));
        QHash<QString, qint64> seen;
        for (auto it = topics.cbegin(); it != topics.cend(); ++it) {
            QVERIFY2(!it->title.trimmed().isEmpty(), qPrintable(QString::number(it.key())));
            const QString key = it->title.toCaseFolded();
            QVERIFY2(!seen.contains(key), qPrintable(it->title));
            seen.insert(key, it.key());
        }
    }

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
        int scheme = 0, bare = 0, anchored = 0;
        static const QRegularExpression bareRef(QStringLiteral("<a id=\"ref-\\d+\" href=\"(\\d+)\""));
        for (const TopicRow &t : std::as_const(topics)) {
            scheme += t.body.contains(QLatin1String("href=\"reference:"));
            anchored += t.body.contains(QLatin1String("<a href=\"#ref-1\">[1]</a>"));
            const auto m = bareRef.match(t.body);
            bare += m.hasMatch() && referenceBodies.contains(m.captured(1).toLongLong());
        }
        QVERIFY(scheme > 1000);
        QVERIFY(bare > 1000);
        QVERIFY(anchored > 1000);
    }

    void everyTopicLinksToTheLicences()
    {
        qint64 licences = -1;
        for (auto it = referenceTitles.cbegin(); it != referenceTitles.cend(); ++it)
            if (*it == QLatin1String("Licences of the sources"))
                licences = it.key();
        QVERIFY(licences > 0);
        const QString body = referenceBodies[licences];
        QVERIFY(body.contains(QLatin1String("WordNet 3.0 Copyright 2006 by Princeton University")));
        QVERIFY(body.contains(QLatin1String("MAKES NO REPRESENTATIONS OR WARRANTIES")));
        QVERIFY(body.contains(QLatin1String("public domain")));
        QVERIFY(body.contains(QLatin1String("CC BY 4.0")));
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
        static const QRegularExpression bulletSpan(
            QStringLiteral("<span class=\"(bullet_green|bullet_black|bullet_red|inner_bullet)\">&nbsp;</span>"));
        static const QRegularExpression icon(QStringLiteral("<img src=\"(Images/[^\"]+)\""));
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
            QString rest = b;
            rest.remove(bulletSpan).remove(QStringLiteral("<p>&nbsp;</p>"));
            if (rest.contains(QLatin1String("&nbsp;")) || b.contains(QLatin1String("\"\\r\"")))
                strayNbsp << QString::number(it.key());
        }
        QVERIFY2(strayNbsp.isEmpty(), qPrintable(strayNbsp.mid(0, 20).join(',')));
        for (const char *c : {"bullet_green", "bullet_black", "bullet_red", "inner_bullet"})
            QVERIFY2(bullets.value(QString::fromLatin1(c)) > 50, c);
        QVERIFY(alsoKnown > 500 && sub > 1000 && subsub > 1000 && sidenote > 100 && spacer > 2000);
        QVERIFY(pictures.contains(QStringLiteral("Images/Warning%20sign.png")));
        for (QString p : std::as_const(pictures)) {
            p.replace(QStringLiteral("%20"), QStringLiteral(" "));
            QVERIFY2(QFile::exists(kRepo + "/assets/" + p), qPrintable(p));
        }
    }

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
            several += it->size() > 1;
            for (const QString &t : *it)
                digit = digit || (!t.isEmpty() && t.front().isDigit());
        }
        for (auto it = topics.cbegin(); it != topics.cend(); ++it)
            QVERIFY2(terms.value(it.key()).contains(it->title), qPrintable(it->title));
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
        const QString body = findBody(QStringLiteral("(NDB No. %1)").arg(ndb));
        QVERIFY2(!body.isEmpty(), qPrintable(ndb));
        const QRegularExpression row(
            QStringLiteral(">%1(?:</a>)?</td><td align=\"right\">([0-9.]+)</td><td>%2</td>")
                .arg(QRegularExpression::escape(nutrient), QRegularExpression::escape(unit)));
        const auto m = row.match(body);
        QVERIFY2(m.hasMatch(), qPrintable(nutrient));
        const double v = m.captured(1).toDouble();
        QVERIFY2(v >= low && v <= high, qPrintable(QString::number(v)));
    }

    void languageListHasTheReaderFormat()
    {
        QFile f(kRepo + "/assets/language.csv");
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString all = QString::fromUtf8(f.readAll());
        QVERIFY(!all.endsWith('\n'));
        const QStringList lines = all.split('\n');
        QVERIFY(lines.size() >= 25);
        QCOMPARE(lines.first().trimmed(), QStringLiteral("English;en"));
        QSet<QString> codes;
        for (const QString &line : lines) {
            const QStringList fields = line.trimmed().split(';');
            QVERIFY2(fields.size() >= 2 && !fields[0].isEmpty() && !fields[1].isEmpty(), qPrintable(line));
            QVERIFY2(!codes.contains(fields[1]), qPrintable(line));
            codes.insert(fields[1]);
        }
    }

    void printAssetsShip()
    {
        for (const char *name : {"template.html", "css.css"}) {
            QFile f(kRepo + "/assets/" + name);
            QVERIFY2(f.open(QIODevice::ReadOnly), name);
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

QUILLION_TEST_MAIN(core, TestSeedData)
#include "tst_seed_data.moc"
