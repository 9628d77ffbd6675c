/*
 * Checks how prepared page HTML is turned into HTML that QTextDocument can show, mostly by loading
 * the result into a real document and reading back its text runs, pictures, tables and margins.
 * show() converts and loads with one shared set of options; runs() then flattens the document into
 * a list, which formatOf() and pictures() search. A method ending in _data fills a table of named
 * rows, and Qt Test runs the method it is named after once per row. Some tests also query the
 * style table directly, and the last one checks that a page fed in slices gives the same document
 * as the page in one piece.
 */
#include "html_widget_tests.h"

#include "features/html_widget/bullet_images.h"
#include "features/html_widget/html_render_adapter.h"

#include <QRegularExpression>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>

using namespace quillion;

namespace {

// The expected values below depend on these: #807060 and #102030 turn up in the img-btn rules, 16
// is the pixel size that em values are multiplied by, and "asset:" is put before relative picture
// sources.
const HtmlRenderOptions kOptions{{QColor(0x1C, 0x1B, 0x1F), QColor(0x80, 0x70, 0x60), QColor(0x10, 0x20, 0x30)}, 16,
                                 QStringLiteral("asset:")};

// What the page shows: one entry per text run or picture, in order.
struct Run {
    QString text;
    QTextCharFormat format;
};

// Walks the blocks in document order, which takes in the blocks inside table cells. Neighbouring
// text with the same format comes back as one fragment, so a word is a run of its own only if its
// format differs from the text around it.
QList<Run> runs(QTextDocument &document)
{
    QList<Run> out;
    for (QTextBlock b = document.begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            out.append({it.fragment().text(), it.fragment().charFormat()});
    return out;
}

// The text must equal a whole run, and the first such run wins. With no match the result is an
// empty format, which reads as not bold, not italic and without a background, just like unstyled
// text.
QTextCharFormat formatOf(QTextDocument &document, const QString &text)
{
    for (const Run &run : runs(document))
        if (run.text == text)
            return run.format;
    return {};
}

// Gives one "name WxH" string per picture, in document order. A size of 0x0 means the HTML set
// none, and a data: source is shortened to "spacer" so that expected lists stay readable.
QStringList pictures(QTextDocument &document)
{
    QStringList names;
    // arg() fills the lowest place marker left. The %20 in an encoded name such as Leaf%20A.png
    // counts as marker 20, so the width and height still land in %2 and %3.
    for (const Run &run : runs(document))
        if (run.format.isImageFormat())
            names.append(QStringLiteral("%1 %2x%3")
                             .arg(run.format.toImageFormat().name().startsWith(u"data:") ? QStringLiteral("spacer")
                                                                                          : run.format.toImageFormat().name())
                             .arg(run.format.toImageFormat().width())
                             .arg(run.format.toImageFormat().height()));
    return names;
}

// setHtml() replaces the previous content, so a test may call this several times on one document.
void show(QTextDocument &document, const QString &prepared)
{
    document.setHtml(renderableHtml(prepared, kOptions));
}

} // namespace

// When several rules could match, just one is applied and the order of names in the attribute does
// not decide which: "bold highlight" comes out yellow but not bold, and "underline strikethrough"
// struck but not underlined.
void HtmlRenderAdapterTest::styleRulesTakeTheFirstMatch_data()
{
    QTest::addColumn<QString>("classes");
    QTest::addColumn<bool>("yellow");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<bool>("italic");
    QTest::addColumn<bool>("struck");
    QTest::addColumn<bool>("underlined");
    QTest::newRow("highlight") << "highlight" << true << false << false << false << false;
    QTest::newRow("highlight bold") << "bold highlight" << true << false << false << false << false;
    QTest::newRow("bold italic") << "italic bold" << false << true << false << false << false;
    QTest::newRow("italic") << "italic" << false << false << true << false << false;
    QTest::newRow("strikethrough underline") << "underline strikethrough" << false << false << false << true << false;
    QTest::newRow("underline") << "underline" << false << false << false << false << true;
    QTest::newRow("case matters") << "Bold" << false << false << false << false << false;
}

void HtmlRenderAdapterTest::styleRulesTakeTheFirstMatch()
{
    QFETCH(QString, classes);
    QTextDocument document;
    show(document, "<p>a <span class=\"" + classes + "\">marked</span> b</p>");
    const QTextCharFormat f = formatOf(document, QStringLiteral("marked"));
    QFETCH(bool, yellow);
    // An unset background still reports a colour, so the brush style is tested along with it.
    QCOMPARE(f.background().style() != Qt::NoBrush && f.background().color() == QColor(255, 255, 0), yellow);
    QTEST(f.fontWeight() == QFont::Bold, "bold");
    QTEST(f.fontItalic(), "italic");
    QTEST(f.fontStrikeOut(), "struck");
    QTEST(f.fontUnderline(), "underlined");
}

void HtmlRenderAdapterTest::tableRowsAndColours()
{
    const CssDeclarations *row = htmlStyle(QStringLiteral("img-btn"));
    // Stops the test before the pointer is dereferenced if the table has no such row.
    QVERIFY(row);
    QCOMPARE(*row, *htmlStyle(QStringLiteral("img-btn-small")));
    QVERIFY(row->contains(CssDeclaration("width", "250px")));
    QVERIFY(row->contains(CssDeclaration("color", "on-surface"))); // stored with the placeholder
    // htmlStyle() gives the row as stored, while htmlStyleRules() swaps the colour placeholders
    // for the colours passed in: "on-surface" above becomes #102030 here.
    const CssDeclarations rules = htmlStyleRules(QStringLiteral("img-btn"), kOptions.colors);
    QCOMPARE(rules.first(), CssDeclaration("background", "#807060"));
    QVERIFY(rules.contains(CssDeclaration("border", "1px solid #807060")));
    QVERIFY(rules.contains(CssDeclaration("color", "#102030")));
    QCOMPARE(htmlStyleRules(QStringLiteral("img-btn:hover"), kOptions.colors).last(), CssDeclaration("color", "#807060"));
    // The whole attribute is the key: a second class finds no row.
    QVERIFY(htmlStyleRules(QStringLiteral("qlx-width-50 qlx-clearfix"), kOptions.colors).isEmpty());
    // A key may look like a descendant selector, but it is still looked up as one string.
    QVERIFY(htmlStyleRules(QStringLiteral("qlx-main-content h4"), kOptions.colors).contains(CssDeclaration("font-size", "1em")));

    QTextDocument document;
    show(document, "<p><a class=\"img-btn\" href=\"3\">Button</a> <span class=\"font-12\">small</span> "
                   "<span class=\"hdksubsubheading\">sub</span></p>");
    QCOMPARE(formatOf(document, QStringLiteral("Button")).foreground().color(), QColor(0x10, 0x20, 0x30));
    // The size is set in pixels, so it is read from the pixel size property rather than as a point
    // size.
    QCOMPARE(formatOf(document, QStringLiteral("small")).intProperty(QTextFormat::FontPixelSize), 12);
    const QTextCharFormat sub = formatOf(document, QStringLiteral("sub"));
    // 1.17 x 16 is 18.72, so the size is rounded, not cut down to 18. The same goes for 1.8 x 16 =
    // 28.8, which gives 29 below.
    QCOMPARE(sub.intProperty(QTextFormat::FontPixelSize), 19); // 1.17em of 16 px
    QCOMPARE(sub.fontWeight(), int(QFont::Bold));

    // A heading the table resizes shows at that size (QTextDocument's heading size would win).
    show(document, "<h3 class=\"Subheadinghdk\">Overview</h3><h3>Plain</h3>");
    const QFont heading = formatOf(document, QStringLiteral("Overview")).font();
    QCOMPARE(heading.pixelSize(), 29); // 1.8em
    // The table's row also takes away the bold that an h3 has by default; the plain h3 next to it
    // keeps it.
    QCOMPARE(heading.weight(), QFont::Normal);
    QCOMPARE(formatOf(document, QStringLiteral("Plain")).fontWeight(), int(QFont::Bold));
}

// QMarginsF takes left, top, right, bottom, so the first row means 11 on the left and 20 on the
// right. Whatever cannot be read as a margin counts as zero, not as an error.
void HtmlRenderAdapterTest::getMarginFromCss_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QMarginsF>("margins");
    QTest::newRow("bullet_black") << "bullet_black" << QMarginsF(11, 0, 20, 0);
    QTest::newRow("inner_bullet") << "inner_bullet" << QMarginsF(46, 0, 20, 0);
    // The key differs from "inner_bullet" just in word order, which is enough to find nothing.
    QTest::newRow("no row") << "bullet_inner" << QMarginsF();
    QTest::newRow("percent is not a number") << "qlx-back" << QMarginsF();
    QTest::newRow("shorthand is not read") << "ref-container ol" << QMarginsF();
    QTest::newRow("top") << "qlx-topic" << QMarginsF(0, 30, 0, 0);
    // This key does have a row, used above for its 1.8em heading size, but the row yields no
    // margins.
    QTest::newRow("Subheadinghdk") << "Subheadinghdk" << QMarginsF();
}

void HtmlRenderAdapterTest::getMarginFromCss()
{
    QFETCH(QString, key);
    // The leading :: is needed because this test method has the same name as the function and
    // would hide it.
    QTEST(::getMarginFromCss(key), "margins");
}

// The side margins of the picture's id become 1 pixel high spacer pictures around it: 11 and 20
// give "spacer 11x1" before the bullet and "spacer 20x1" after it. Zero margins add no spacers.
void HtmlRenderAdapterTest::bulletPictureWithMargins_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QStringList>("expected");
    // The bullet keeps its raw source as its name, so pictures() lists it in full and not as a
    // spacer.
    const QString leaf = QString::fromLatin1(kBulletBlackImage) + " 0x0";
    QTest::newRow("bullet_black") << "bullet_black" << QStringList{"spacer 11x1", leaf, "spacer 20x1"};
    QTest::newRow("inner_bullet") << "inner_bullet" << QStringList{"spacer 46x1", leaf, "spacer 20x1"};
    QTest::newRow("bullet_inner, no row") << "bullet_inner" << QStringList{leaf};
}

void HtmlRenderAdapterTest::bulletPictureWithMargins()
{
    QFETCH(QString, id);
    QFETCH(QStringList, expected);
    const QString img = QStringLiteral("<img src=\"%1\" id=\"%2\"/>").arg(QLatin1String(kBulletBlackImage), id);
    // The third block has the text before the picture and "listcross" as the second of two
    // classes. It must give the same result as the others, so the picture is moved to the front
    // and the class is found within the list.
    for (const QString &block : {QStringLiteral("<p>%1Zinc</p>"), QStringLiteral("<div class=\"hdkbullet1\">%1Zinc</div>"),
                                 QStringLiteral("<div class=\"x listcross\">Zinc%1</div>")}) {
        QTextDocument document;
        show(document, block.arg(img));
        QCOMPARE(pictures(document), expected);
        QCOMPARE(runs(document).last().text, QStringLiteral("Zinc")); // picture first, then the text
    }
    // Outside the blocks that build pictures, a raw Base64 source is relative: not shown.
    QTextDocument document;
    // A plain div without a class is not one of the blocks that build pictures.
    show(document, "<div>" + img + "Zinc</div>");
    QCOMPARE(pictures(document), QStringList());
}

void HtmlRenderAdapterTest::assetPictureAtTwentyPixels()
{
    QTextDocument document;
    show(document, "<p>Leaf <img src=\"assets/Images/Leaf A.png\"> text</p>");
    // The source reaches loadResource URL-encoded; QUrl::path() gives the file name back.
    QCOMPARE(pictures(document), QStringList{"asset:assets/Images/Leaf%20A.png 20x20"});
    // "Leaf" comes before the picture in the source, yet the picture is the first run: it is moved
    // to the start of the paragraph.
    QCOMPARE(runs(document).first().format.isImageFormat(), true);
}

// A relative source is shown just for the first picture directly in the paragraph. The second one
// there, the one in a div despite its explicit size, and the one wrapped in a span are all
// dropped. A source with a scheme of its own, here qrc:, passes through unchanged.
void HtmlRenderAdapterTest::relativePicturesNeverLoadOtherwise()
{
    QTextDocument document;
    show(document, "<p>a <img src=\"assets/Images/one.png\"> <img src=\"assets/Images/two.png\"></p>"
                   "<div><img src=\"assets/Images/three.png\" width=\"300\" height=\"200\"></div>"
                   "<p><span><img src=\"Images/four.png\"></span>b</p>"
                   "<div><img src=\"qrc:/logo.png\"></div>");
    // The extra parentheses keep the macro from splitting its arguments at the comma inside the
    // braces.
    QCOMPARE(pictures(document), (QStringList{"asset:assets/Images/one.png 20x20", "qrc:/logo.png 0x0"}));
}

// Two neighbouring half-width divs share a table row, and the space between them does not part
// them. The third div opens a second table. The last one stays an ordinary block, since its full
// class attribute has no row in the style table.
void HtmlRenderAdapterTest::floatedWidthsBecomeTableCells()
{
    QTextDocument document;
    show(document, "<div class=\"qlx-width-50\">left</div> <div class=\"qlx-width-50\">right</div>"
                   "<div class=\"qlx-width-50\">next row</div><p>after</p>"
                   "<div class=\"qlx-width-50 qlx-clearfix\">plain</div>");
    QList<QTextTable *> tables;
    // Child frames need not be tables, so the cast picks out those that are.
    for (QTextFrame *frame : document.rootFrame()->childFrames())
        if (auto *table = qobject_cast<QTextTable *>(frame))
            tables.append(table);
    QCOMPARE(tables.size(), 2);
    QCOMPARE(tables[0]->columns(), 2);
    QCOMPARE(tables[0]->cellAt(0, 1).firstCursorPosition().block().text(), QStringLiteral("right"));
    const auto widths = tables[0]->format().columnWidthConstraints();
    QCOMPARE(widths.size(), 2);
    QCOMPARE(widths[0].type(), QTextLength::PercentageLength);
    // The cell gets 49 percent although the class name says 50.
    QCOMPARE(widths[0].rawValue(), 49.0);
    QCOMPARE(tables[1]->cellAt(0, 0).firstCursorPosition().block().text(), QStringLiteral("next row"));
    QCOMPARE(document.lastBlock().text(), QStringLiteral("plain"));
    // Text alone would not show that the div stayed outside a table, so the cursor is asked as
    // well.
    QVERIFY(!QTextCursor(document.lastBlock()).currentTable());
}

void HtmlRenderAdapterTest::boxesBecomeOneCellTables()
{
    QTextDocument document;
    show(document, "<div class=\"hdkalsoknown\">Also known as <b>x</b><p>second</p></div><div class=\"content\">c</div>");
    // value(0) gives null when there are no frames, and the cast passes null on, so a missing
    // table fails the check below instead of crashing.
    auto *table = qobject_cast<QTextTable *>(document.rootFrame()->childFrames().value(0));
    QVERIFY(table);
    QCOMPARE(table->rows(), 1);
    QCOMPARE(table->columns(), 1);
    QCOMPARE(table->format().border(), 1.0);
    QCOMPARE(table->format().cellPadding(), 10.0);
    QCOMPARE(table->format().borderBrush().color(), QColor(0xcc, 0xcc, 0xcc));
    // The fill belongs to the cell's format, while the border and padding belong to the table's.
    QCOMPARE(table->cellAt(0, 0).format().background().color(), QColor(0xee, 0xee, 0xee));
    // A paragraph nested in the box stays in the same cell, as its last block.
    QCOMPARE(table->cellAt(0, 0).lastCursorPosition().block().text(), QStringLiteral("second"));
    // Padding alone becomes margins.
    QCOMPARE(document.lastBlock().text(), QStringLiteral("c"));
    QCOMPARE(document.lastBlock().blockFormat().leftMargin(), 15.0);

    // A box around a whole long page stays a block: Qt lays a table out in
    // one piece. Its text and its inner boxes are kept.
    QString paragraphs;
    for (int i = 1; i <= 1500; ++i)
        paragraphs += QStringLiteral("<p>Paragraph %1 of a page in one box, <b>bold</b> <i>words</i>.</p>").arg(i);
    QTextDocument wrapped;
    show(wrapped, QStringLiteral("<div class=\"sidenote\">") + paragraphs
                      + QStringLiteral("<div class=\"hdkalsoknown\">inner</div><p>last</p></div>"));
    const QList<QTextFrame *> frames = wrapped.rootFrame()->childFrames();
    QCOMPARE(frames.size(), 1); // the inner box only
    QCOMPARE(qobject_cast<QTextTable *>(frames.first())->cellAt(0, 0).firstCursorPosition().block().text(),
             QStringLiteral("inner"));
    QCOMPARE(wrapped.firstBlock().text(), QStringLiteral("Paragraph 1 of a page in one box, bold words."));
    QCOMPARE(wrapped.lastBlock().text(), QStringLiteral("last"));
    // With no table to carry it, the box's fill goes on the paragraph's own block format.
    QCOMPARE(wrapped.firstBlock().blockFormat().background().color(), QColor(0xFE, 0xEF, 0xB3));
}

// Unknown tags lose their name but keep their text, while script and button go together with their
// content: "alert(1)" and "press" are absent from the expected text.
void HtmlRenderAdapterTest::tagsNormalised()
{
    QTextDocument document;
    show(document, "<p>one<custom-tag>two</custom-tag>three</p><section><p>four</p></section>"
                   "<p><strike>five</strike> <del>six</del> <ins>seven</ins></p>"
                   "<script>alert(1)</script><p>eight<button>press</button></p>");
    const QString text = document.toPlainText();
    QCOMPARE(text, QStringLiteral("onetwothree\nfour\nfive six seven\neight"));
    QVERIFY(formatOf(document, QStringLiteral("five")).fontStrikeOut());
    QVERIFY(formatOf(document, QStringLiteral("six")).fontStrikeOut());
    QVERIFY(formatOf(document, QStringLiteral("seven")).fontUnderline());
    // What an unknown element holds decides its replacement: with a paragraph inside, x-a becomes
    // a div; with bare text, x-c becomes a span.
    const QString html = renderableHtml(QStringLiteral("<x-a><p>b</p></x-a><x-c>d</x-c>"), kOptions);
    QVERIFY2(html.contains(u"<div><p>b</p></div><span>d</span>"), qPrintable(html));
}

// The input holds a backslash and the letter r, not a real carriage return. The four characters
// "\r", quotes included, are removed, and the same two without quotes stay. The expected string
// also shows the html, head and body wrapper that a fragment is given.
void HtmlRenderAdapterTest::quotedCarriageReturnRemoved()
{
    const QString html = renderableHtml(QStringLiteral("<p>a\"\\r\"b \\r c</p>"), kOptions);
    QCOMPARE(html, QStringLiteral("<html><head></head><body><p>ab \\r c</p></body></html>"));
}

namespace {
// Counts levels below the given frame: 0 without children, 1 for a table, 2 for a table within it.
// Siblings do not add up; the deepest one counts.
int frameDepth(QTextFrame *frame)
{
    int deepest = 0;
    // Frames nest only as deep as the tables the adapter lets through.
    for (QTextFrame *child : frame->childFrames())
        deepest = std::max(deepest, 1 + frameDepth(child));
    return deepest;
}
}

void HtmlRenderAdapterTest::deepBodiesKeepEveryWord_data()
{
    QTest::addColumn<QString>("body");
    // Repeats the opening and closing tags equally often, so the markup stays balanced at any
    // depth.
    const auto nested = [](const QString &open, const QString &close, int levels, const QString &inner) {
        return open.repeated(levels) + inner + close.repeated(levels);
    };
    // Very deep markup must neither lose text nor end the process. "innermost" sits at the deepest
    // point and "lastword" after the nest, so finding both shows that the body was read to its
    // end.
    QTest::newRow("2000 nested tables")
        << nested(QStringLiteral("<table border=\"1\"><tr><td>cell "), QStringLiteral("</td></tr></table>"), 2000,
                  QStringLiteral("innermost")) + QStringLiteral("<p>lastword</p>");
    QTest::newRow("10000 nested divs")
        << nested(QStringLiteral("<div>"), QStringLiteral("</div>"), 10000, QStringLiteral("innermost"))
               + QStringLiteral("<p>lastword</p>");
    QTest::newRow("300 nested spans")
        << nested(QStringLiteral("<span>"), QStringLiteral("</span>"), 300, QStringLiteral("innermost"))
               + QStringLiteral("<p>lastword</p>");
    // A box with a border and fill normally becomes a table, so 40 of them would nest 40 frames
    // deep if each were converted.
    QTest::newRow("nested coloured boxes")
        << nested(QStringLiteral("<div style=\"background-color: #eee; border: 1px solid #000\">"),
                  QStringLiteral("</div>"), 40, QStringLiteral("innermost"))
               + QStringLiteral("<p>lastword</p>");
    // embed has no closing tag, so the text after it must not be taken for its content and lost
    // with it.
    QTest::newRow("embed") << QStringLiteral("<p>before <embed src=\"x.swf\"> innermost</p><p>lastword</p>");
}

void HtmlRenderAdapterTest::deepBodiesKeepEveryWord()
{
    QFETCH(QString, body);
    QTextDocument document;
    show(document, body);
    // A fixed width makes the document break its lines, and asking for the size below makes it
    // finish the layout.
    document.setTextWidth(800);
    QVERIFY(document.size().height() > 0); // laid out
    const QString text = document.toPlainText();
    QVERIFY(text.contains(QStringLiteral("innermost")));
    QVERIFY(text.trimmed().endsWith(QStringLiteral("lastword")));
    // Levels beyond the limit must give up their frames but not their words: 2000 nested tables
    // may leave at most 5 nested frames.
    QVERIFY2(frameDepth(document.rootFrame()) <= 5, qPrintable(QString::number(frameDepth(document.rootFrame()))));
}

// "cut" says whether the page must fall into more than five slices at a size of 300. The 60
// paragraphs come to about 3,500 characters, so roughly a dozen slices.
void HtmlRenderAdapterTest::slicesAddUpToTheWholePage_data()
{
    QTest::addColumn<QString>("prepared");
    QTest::addColumn<bool>("cut");
    QString flat;
    for (int i = 1; i <= 60; ++i)
        flat += QStringLiteral("<p>Paragraph %1 <b>bold</b> <a href=\"#ref-%1\">[%1]</a></p>\n").arg(i);
    QTest::newRow("paragraphs") << flat << true;
    // Mixes blocks that may start a slice with content that may not, such as loose text, tables
    // and floated pairs.
    QString mixed;
    for (int i = 1; i <= 20; ++i)
        mixed += QStringLiteral("<div class=\"Subheadinghdk\">Section %1</div>"
                                "<p class=\"hdkbullet1\"><span class=\"bullet_green\">&nbsp;</span>Stem %1</p>"
                                "<table border=\"1\"><tr><td>Water</td><td>%1 g</td></tr></table>"
                                "loose text %1 <i>and</i> more<br/>"
                                "<ul><li>one</li><li>two</li></ul>"
                                "<h3>Heading %1</h3><!-- note -->"
                                "<div class=\"sidenote\"><p>Note %1</p></div>"
                                "<div style=\"float:left; width:50%\">left</div><div style=\"float:left; width:50%\">right</div>"
                                "<p>after %1</p>")
                     .arg(i);
    QTest::newRow("tables, lists, loose text, floats, boxes") << mixed << true;
    // Never cut inside an element: one slice.
    QTest::newRow("one wrapper") << QStringLiteral("<div>") + flat + QStringLiteral("</div>") << false;
    // Even an empty page has to give one slice, because the test takes the first without checking.
    QTest::newRow("empty") << QString() << false;
}

// A long page is cut between top-level blocks and put on screen a slice at a
// time; joined, it is the page set in one piece.
void HtmlRenderAdapterTest::slicesAddUpToTheWholePage()
{
    QFETCH(QString, prepared);
    QFETCH(bool, cut);
    const QString whole = renderableHtml(prepared, kOptions);
    // Finds the end of the body tag in two steps, so attributes on the tag would be skipped too.
    // In "<html><head></head><body>" the tag starts at 19 and closes at 24, so the content starts
    // at 25.
    const qsizetype open = whole.indexOf(u'>', whole.indexOf(QStringLiteral("<body"))) + 1;
    const QString body = whole.mid(open, whole.lastIndexOf(QStringLiteral("</body>")) - open);
    QTextDocument one;
    one.setHtml(whole);

    // Size 1 asks for a cut wherever one is allowed, 300 for a handful of blocks per slice, and 1
    // << 20 is longer than any of these pages, so nothing needs cutting.
    for (qsizetype size : {qsizetype(1), qsizetype(300), qsizetype(1 << 20)}) {
        const QStringList slices = renderableHtmlSlices(prepared, kOptions, size);
        // White space after a block, where a cut may drop it, shows nothing.
        static const QRegularExpression afterBlock(
            QStringLiteral("(</(?:p|div|table|ul|ol|h[1-6]|dl|pre|blockquote)>|<hr[^>]*>)\\s+"));
        // replace() changes the string in place, so the constant body is copied first.
        QCOMPARE(slices.join(QString()).replace(afterBlock, QStringLiteral("\\1")),
                 QString(body).replace(afterBlock, QStringLiteral("\\1")));
        // Slicing the finished HTML must give the same list as converting and slicing in one call.
        QCOMPARE(renderableSlices(whole, size), slices);
        // Fed as the page feeds them: each slice after the first opens a
        // block of its own, which its first element (a paragraph) fills.
        QTextDocument fed;
        fed.setHtml(slices.first());
        QTextCursor end(&fed);
        for (qsizetype i = 1; i < slices.size(); ++i) {
            // The prefix "<h" lets headings through as well as paragraphs.
            QVERIFY2(slices.at(i).startsWith(u"<p") || slices.at(i).startsWith(u"<h"), qPrintable(slices.at(i).left(40)));
            end.movePosition(QTextCursor::End);
            // The default formats keep the previous slice's last block from passing its margins or
            // font on to the new one.
            end.insertBlock(QTextBlockFormat(), QTextCharFormat());
            end.insertHtml(slices.at(i));
        }
        // Equal text and block counts show that no join left an empty block behind or ran two
        // paragraphs together.
        QCOMPARE(fed.toPlainText(), one.toPlainText());
        QCOMPARE(fed.blockCount(), one.blockCount());
    }
    // Counts slices at 300 only. The wrapped page is as long as the flat one but must not exceed
    // five, since its blocks all sit inside one div.
    QCOMPARE(renderableHtmlSlices(prepared, kOptions, 300).size() > 5, cut);
}
