/*
 * Tests the steps that turn stored HTML into what the page shows: search marking on a parsed
 * document, then textual fixes for bullets, colours, picture paths and spacers. Most tests compare
 * whole strings, because the fixes match exact spellings and a small change in serialising would
 * stop them from applying. Later tests check that preparing in one go gives the controller the
 * same result as the separate steps, and that a long body can be cut to a usable head.
 */
#include "html_widget_tests.h"

#include "features/html_widget/bullet_images.h"
#include "features/html_widget/desktop_html_widget_controller.h"
#include "features/html_widget/html_prepare.h"

#include <QHash>
#include <QImage>
#include <QTest>

using namespace quillion;

namespace {

// The first colour is the one that replaces white in the fixHtml rows, where it appears as
// #1c1b1f.
const HtmlThemeColors kColors{QColor(0x1C, 0x1B, 0x1F), QColor(0x80, 0x70, 0x60), QColor(0x10, 0x20, 0x30)};

QString img(const char *image, const char *id)
{
    return QStringLiteral("<img src=\"%1\" id=\"%2\"/>").arg(QLatin1String(image), QLatin1String(id));
}

// Expected search results need this frame, because the parsed document is written out with html,
// head and body even when the input was a fragment.
QString body(const QString &inner)
{
    return QStringLiteral("<html><head></head><body>") + inner + QStringLiteral("</body></html>");
}

} // namespace

void HtmlPrepareTest::addImageToBulletMatchesExactly_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("expected");
    const QString red = img(kBulletRedImage, "bullet_red");
    QTest::newRow("bullet") << "<p><span class=\"bullet_red\">&nbsp;</span>Zinc</p>" << "<p>" + red + "Zinc</p>";
    QTest::newRow("every occurrence") << "<span class=\"bullet_red\">&nbsp;</span>a<span class=\"bullet_red\">&nbsp;</span>"
                                      << red + "a" + red;
    // Near misses that have to come back unchanged: an extra class or attribute, a plain space,
    // single quotes, a doubled entity, another case and another bullet. They pin the match to one
    // literal spelling.
    const QStringList untouched = {
        "<span class=\"bullet_red extra\">&nbsp;</span>", "<span class=\"bullet_red\" id=\"x\">&nbsp;</span>",
        "<span class=\"bullet_red\"> </span>",            "<span class='bullet_red'>&nbsp;</span>",
        "<span class=\"bullet_red\">&nbsp;&nbsp;</span>", "<span class=\"BULLET_RED\">&nbsp;</span>",
        "<span class=\"bullet_green\">&nbsp;</span>",
    };
    for (const QString &html : untouched)
        QTest::newRow(qPrintable(html)) << html << html;
}

void HtmlPrepareTest::addImageToBulletMatchesExactly()
{
    QFETCH(QString, html);
    QFETCH(QString, expected);
    QCOMPARE(addImageToBullet(QStringLiteral("bullet_red"), html, QString::fromLatin1(kBulletRedImage)), expected);
}

void HtmlPrepareTest::fixHtml_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("expected");
    auto bullet = [](const char *cls) { return QStringLiteral("<span class=\"%1\">&nbsp;</span>").arg(QLatin1String(cls)); };
    // The last two classes share one picture but keep their own ids, so the id has to come from
    // the class and not from the image.
    QTest::newRow("five bullet classes")
        << bullet("bullet_black") + bullet("bullet_green") + bullet("bullet_red") + bullet("bullet_inner") + bullet("inner_bullet")
        << img(kBulletBlackImage, "bullet_black") + img(kBulletGreenImage, "bullet_green") + img(kBulletRedImage, "bullet_red")
               + img(kBulletInnerImage, "bullet_inner") + img(kBulletInnerImage, "inner_bullet");
    // The spacer pattern would swallow a bullet if it ran first.
    QTest::newRow("bullet before spacer removal") << "<p>" + bullet("bullet_black") + "Iron</p>"
                                                  << "<p>" + img(kBulletBlackImage, "bullet_black") + "Iron</p>";
    // Only the upper-case spelling is replaced; the lower-case one is left as it is.
    QTest::newRow("white, upper case only") << "<font color=\"#FFFFFF\">a</font><font color=\"#ffffff\">b</font>"
                                            << "<font color=\"#1c1b1f\">a</font><font color=\"#ffffff\">b</font>";
    // Two changes to one path: the assets/ prefix is added and %20 turns into a real space.
    QTest::newRow("picture path and %20") << "<img src=\"Images/Leaf%20A.png\">"
                                          << "<img src=\"assets/Images/Leaf A.png\">";
    QTest::newRow("empty paragraph") << "<p>a</p><p>&nbsp;</p><p>b</p>" << "<p>a</p><p>b</p>";
    // The spacer goes together with the tag on each side of it, so the closing b and the opening i
    // disappear along with the entity.
    QTest::newRow("closing and opening tag joined") << "<b>bold</b>&nbsp;<i>italic</i>" << "<b>bolditalic</i>";
    // Here the entity has letters on both sides instead of tags, so the spacer rule must not touch
    // it.
    QTest::newRow("nbsp inside text stays") << "<p>a&nbsp;b</p>" << "<p>a&nbsp;b</p>";
    QTest::newRow("nothing to fix") << "<p class=\"x\">Plain <a href=\"12\">text</a></p>"
                                    << "<p class=\"x\">Plain <a href=\"12\">text</a></p>";
}

void HtmlPrepareTest::fixHtml()
{
    QFETCH(QString, html);
    QFETCH(QString, expected);
    // The leading :: is needed, as the bare name would mean this test slot inside the class.
    QCOMPARE(::fixHtml(html, kColors), expected);
}

void HtmlPrepareTest::bulletImagesArePngsOfTheRightKind_data()
{
    QTest::addColumn<QString>("base64");
    QTest::addColumn<int>("colourType");
    QTest::addColumn<QColor>("mainTone");
    // In PNG, colour type 4 is greyscale with alpha and 6 is RGB with alpha, so the black leaf is
    // the one picture stored without colour channels.
    QTest::newRow("A black leaf") << QString::fromLatin1(kBulletBlackImage) << 4 << QColor(38, 38, 38);
    QTest::newRow("B green leaf") << QString::fromLatin1(kBulletGreenImage) << 6 << QColor(90, 175, 84);
    QTest::newRow("C red leaf") << QString::fromLatin1(kBulletRedImage) << 6 << QColor(255, 42, 33);
    QTest::newRow("D triangle") << QString::fromLatin1(kBulletInnerImage) << 6 << QColor(124, 124, 124);
}

void HtmlPrepareTest::bulletImagesArePngsOfTheRightKind()
{
    QFETCH(QString, base64);
    QFETCH(int, colourType);
    QFETCH(QColor, mainTone);
    QVERIFY(base64.startsWith(u"iVBORw0KGgo"));
    // fixHtml's later replacements must not touch the pictures.
    QVERIFY(!base64.contains(u"Images/"));
    // Read from the raw bytes because QImage hides the stored format. The 8-byte signature, 8
    // bytes of chunk length and name, and 4 each for width and height put the bit depth at offset
    // 24 and the colour type at 25.
    const QByteArray png = QByteArray::fromBase64(base64.toLatin1());
    QCOMPARE(int(quint8(png.at(24))), 8); // bit depth
    QCOMPARE(int(quint8(png.at(25))), colourType);
    const QImage image = QImage::fromData(png).convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(image.size(), QSize(16, 16));
    QCOMPARE(image.pixelColor(0, 0).alpha(), 0); // transparent background
    // Counts fully opaque pixels only, so half-transparent edge pixels cannot affect the main
    // tone.
    QHash<QRgb, int> opaque;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            if (qAlpha(image.pixel(x, y)) == 255)
                ++opaque[image.pixel(x, y)];
    // Zero is a transparent value and so can't be a key in the map, which makes the first entry
    // win whatever its count. With no opaque pixel it stays zero and becomes black, which matches
    // none of the expected tones.
    QRgb commonest = 0;
    for (auto it = opaque.cbegin(); it != opaque.cend(); ++it)
        if (!opaque.contains(commonest) || it.value() > opaque.value(commonest))
            commonest = it.key();
    QCOMPARE(QColor(commonest), mainTone);
}

void HtmlPrepareTest::highlightSearch_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("expected");
    const QString hl = QStringLiteral("<span class=\"highlight\">%1</span>");
    QTest::newRow("table element untouched, word marked")
        << "<table><tr><td>cell</td></tr></table><p>Table of contents</p>" << "table"
        << body("<table><tr><td>cell</td></tr></table><p>" + hl.arg("Table") + " of contents</p>");
    QTest::newRow("attribute values untouched")
        << "<p><a href=\"table.html\" title=\"table\">link</a></p>" << "table"
        << body("<p><a href=\"table.html\" title=\"table\">link</a></p>");
    QTest::newRow("case kept as written") << "<p>Iron and IRON</p>" << "iron"
                                          << body("<p>" + hl.arg("Iron") + " and " + hl.arg("IRON") + "</p>");
    // Read as a regular expression, the bracket would be an error and the dot would match any
    // character; taken literally, "(aX" stays unmarked.
    QTest::newRow("literal, no pattern") << "<p>x (a.b (aXb</p>" << "(a."
                                         << body("<p>x " + hl.arg("(a.") + "b (aXb</p>");
    // The search goes on after the end of a match, so the third "a" has no partner left and stays
    // plain.
    QTest::newRow("left to right, no overlap") << "<p>aaa</p>" << "aa" << body("<p>" + hl.arg("aa") + "a</p>");
    QTest::newRow("inside longer words, whole node") << "<p>ironclad</p>" << "ironclad"
                                                     << body("<p>" + hl.arg("ironclad") + "</p>");
    // The query is compared with decoded text, where "& c" matches "& C"; the ampersand is escaped
    // again on the way out.
    QTest::newRow("entities decoded, re-escaped") << "<p>Fish &amp; Chips</p>" << "& c"
                                                  << body("<p>Fish " + hl.arg("&amp; C") + "hips</p>");
    // "ir" and "on" read as one word on the page but lie in two text nodes, so they are not
    // marked.
    QTest::newRow("nested elements, never across nodes")
        << "<div><p>ir<b>on</b> iron <i>IRON</i></p></div>" << "iron"
        << body("<div><p>ir<b>on</b> " + hl.arg("iron") + " <i>" + hl.arg("IRON") + "</i></p></div>");
    // The capital sigma in the query has to match the final form in the text, which needs case
    // folding rather than plain lower-casing.
    QTest::newRow("Greek final sigma folds") << "<p>λόγος</p>" << "ΟΣ" << body("<p>λόγ" + hl.arg("ος") + "</p>");
    QTest::newRow("accented capitals") << "<p>Été</p>" << "été" << body("<p>" + hl.arg("Été") + "</p>");
    // Folding works one character to one character; matching "ss" here would need a match of
    // another length than the query.
    QTest::newRow("sharp s is not ss") << "<p>Straße</p>" << "strasse" << body("<p>Straße</p>");
    // Text directly under body is skipped, while the same word inside a paragraph is marked.
    QTest::newRow("only inside body's elements") << "<h2>t</h2>iron<p>iron</p>" << "iron"
                                                 << body("<h2>t</h2>iron<p>" + hl.arg("iron") + "</p>");
    // Two UTF-16 units are enough, as for any query: one character outside
    // the basic plane.
    QTest::newRow("one astral character") << "<p>Smile 😀 here</p>" << "😀"
                                          << body("<p>Smile " + hl.arg("😀") + " here</p>");
    // A span inside a script would become part of its code.
    QTest::newRow("scripts not marked") << "<div>ab<script>var ab;</script></div>" << "ab"
                                        << body("<div>" + hl.arg("ab") + "<script>var ab;</script></div>");
}

void HtmlPrepareTest::highlightSearch()
{
    QFETCH(QString, html);
    QFETCH(QString, query);
    QFETCH(QString, expected);
    HtmlDocument document = HtmlDocument::parse(html);
    // The document is passed in to be changed: the function returns the marked HTML and also
    // leaves the marks in the tree, so both are compared.
    QCOMPARE(::highlightSearch(document, html, query), expected);
    QCOMPARE(document.toHtml(), expected); // the controller keeps the marked document
}

void HtmlPrepareTest::shortQueryStillSerialisesTheDocument()
{
    const QString html = QStringLiteral("<p>a b</p>");
    // All of these are under two UTF-16 units. The accented letter takes two bytes in UTF-8 but
    // one unit here, so a length counted in bytes would wrongly let it through.
    for (const QString &query : {QString(), QStringLiteral(""), QStringLiteral("a"), QStringLiteral("é")}) {
        HtmlDocument document = HtmlDocument::parse(html);
        QCOMPARE(::highlightSearch(document, html, query), body("<p>a b</p>"));
    }
    HtmlDocument empty = HtmlDocument::parse(QString());
    QCOMPARE(::highlightSearch(empty, QString(), QStringLiteral("ab")), body(QString()));
}

void HtmlPrepareTest::highlightKeepsBulletsForFixHtml()
{
    const QString html = QStringLiteral("<p><span class=\"bullet_green\">&nbsp;</span>Iron&nbsp;rich</p>");
    HtmlDocument document = HtmlDocument::parse(html);
    // Highlighting runs first and writes the page out anew. The bullet span and the entity have to
    // survive that in their exact spelling, or fixHtml would no longer recognise the bullet.
    const QString prepared = ::fixHtml(::highlightSearch(document, html, QStringLiteral("iron")), kColors);
    QCOMPARE(prepared, body("<p>" + img(kBulletGreenImage, "bullet_green")
                            + "<span class=\"highlight\">Iron</span>&nbsp;rich</p>"));
}

void HtmlPrepareTest::anchorHrefsReadTheNewDocument()
{
    const QString html = QStringLiteral("<p><a id=\"r1\" href=\"7\">x</a><a id=\"r2\" href=\"8\">y</a>"
                                        "<a id=\"r1\" href=\"9\">z</a></p>");
    // Starts from another page on purpose: highlightSearch has to fill the document from the html
    // argument, not mark the tree it was given.
    HtmlDocument document = HtmlDocument::parse(QStringLiteral("<p>old</p>"));
    ::highlightSearch(document, html, QStringLiteral("xyz"));
    // Two anchors share the id r1, and both targets are returned in page order. The query matches
    // nothing, so reading the anchors does not depend on a hit.
    QCOMPARE(document.anchorHrefs(QStringLiteral("r1")), QStringList({"7", "9"}));
    QCOMPARE(document.anchorHrefs(QStringLiteral("none")), QStringList());
}

void HtmlPrepareTest::preparedInOneGoEqualsThePass_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<bool>("searching");
    QTest::addColumn<std::optional<QString>>("query");
    // Gives each kind of fix something to do: a bullet, upper-case white, a picture path with %20,
    // and words to mark inside and outside a nested tag. The id ref-1 occurs twice so that lookups
    // have to return a list.
    const QString html = QStringLiteral("<p class=\"hdkbullet1\"><span class=\"bullet_green\">&nbsp;</span>Green "
                                        "leaf, <b>leaf</b> tea</p><p style=\"color:#FFFFFF\"><img src=\"Images/a%20b.png\"/></p>"
                                        "<a id=\"ref-1\" href=\"12\">[1]</a><p>again <a id=\"ref-1\" href=\"14\">[1]</a> "
                                        "<a id=\"ref-2\" href=\"#ref-1\">[2]</a> <a href=\"15\">none</a></p>");
    // A query is present although searching is off. The stepwise side never highlights in this
    // case, so prepare() has to ignore the query.
    QTest::newRow("reading") << html << false << std::optional<QString>(QStringLiteral("leaf"));
    QTest::newRow("searching, no query") << html << true << std::optional<QString>();
    QTest::newRow("searching, short query") << html << true << std::optional<QString>(QStringLiteral("l"));
    QTest::newRow("searching") << html << true << std::optional<QString>(QStringLiteral("LEAF"));
    QTest::newRow("empty body") << QString() << true << std::optional<QString>(QStringLiteral("leaf"));
}

// Long bodies are prepared on a worker in one go; the page must end up with
// what the step-by-step pass gives.
void HtmlPrepareTest::preparedInOneGoEqualsThePass()
{
    QFETCH(QString, html);
    QFETCH(bool, searching);
    QFETCH(std::optional<QString>, query);
    // This side sets the standard: init, then highlighting if searching, then the fixes.
    DesktopHtmlWidgetController stepwise(1);
    stepwise.init(html);
    if (searching)
        stepwise.highlightSearch(query);
    stepwise.fixHtml(kColors);

    DesktopHtmlWidgetController adopted(2);
    int changes = 0;
    // Connected before adopt(), so that its signal is counted; adopting has to announce itself
    // once, not once per step.
    connect(&adopted, &DesktopHtmlWidgetController::changed, this, [&] { ++changes; });
    adopted.adopt(DesktopHtmlWidgetController::prepare(html, searching, query, kColors));
    QCOMPARE(changes, 1);
    QCOMPARE(adopted.state(), stepwise.state());
    QCOMPARE(adopted.html(), stepwise.html());
    QCOMPARE(adopted.document().toHtml(), stepwise.document().toHtml());
    QCOMPARE(adopted.document().anchorHrefs(QStringLiteral("ref-1")), stepwise.document().anchorHrefs(QStringLiteral("ref-1")));

    // A long page lets its tree go and keeps only its anchors: they answer
    // link taps as the tree does.
    PreparedHtml light = DesktopHtmlWidgetController::prepare(html, searching, query, kColors);
    light.keepAnchorsOnly();
    DesktopHtmlWidgetController anchored(3);
    anchored.adopt(std::move(light));
    QVERIFY(anchored.document().isNull());
    QCOMPARE(anchored.state(), stepwise.state());
    // Includes an id that no anchor has and an empty one, so lookups without a hit have to agree
    // with the tree as well.
    for (const QString id : {"ref-1", "ref-2", "ref-3", ""})
        QCOMPARE(anchored.anchorHrefs(id), stepwise.document().anchorHrefs(id));
    // Comparing with the tree alone would also pass if both were wrong, so the targets are spelled
    // out. The empty body has no anchors and is left out.
    if (!html.isEmpty())
        QCOMPARE(anchored.anchorHrefs(QStringLiteral("ref-1")), QStringList({"12", "14"}));
    // The step-by-step pass (short pages) keeps its tree again.
    anchored.init(html);
    QVERIFY(!anchored.document().isNull());
    QCOMPARE(anchored.anchorHrefs(QStringLiteral("ref-2")), stepwise.document().anchorHrefs(QStringLiteral("ref-2")));
}

void HtmlPrepareTest::headKeepsWholeLeadingElements()
{
    QString html;
    for (int i = 1; i <= 100; ++i)
        html += QStringLiteral("<p>Paragraph %1 of leaves</p>").arg(i);
    // Both offsets point at the opening tag of a paragraph, so html.left(tenth) holds paragraphs 1
    // to 9 and html.left(eleventh) holds 1 to 10.
    const qsizetype tenth = html.indexOf(QStringLiteral("<p>Paragraph 10 "));
    const qsizetype eleventh = html.indexOf(QStringLiteral("<p>Paragraph 11 "));

    // Short bodies are their own head.
    QCOMPARE(htmlHead(QStringLiteral("<p>a</p><p>b"), 100), QStringLiteral("<p>a</p><p>b"));
    // A cut inside the tenth paragraph keeps the nine before it, whole.
    QCOMPARE(htmlHead(html, tenth + 5), html.left(tenth));
    // One character short of the eleventh paragraph, the closing tag of the tenth is incomplete,
    // so the tenth is dropped. The next check, two characters further on, keeps it.
    QCOMPARE(htmlHead(html, eleventh - 1), html.left(tenth));
    QCOMPARE(htmlHead(html, eleventh + 1), html.left(eleventh));
    // One element holding everything is kept, cut short.
    const QString wrapped = QStringLiteral("<div>") + html + QStringLiteral("</div>");
    // Keeping only whole elements would leave nothing here, as the div is the sole one. The result
    // may go past the limit of 200 a little, since the open tags still have to be closed, but must
    // stay below 260.
    const QString head = htmlHead(wrapped, 200);
    QVERIFY(head.startsWith(QStringLiteral("<div><p>Paragraph 1 of leaves</p>")));
    QVERIFY(head.size() < 260);
    QVERIFY(head.endsWith(QStringLiteral("</div>")));
}
