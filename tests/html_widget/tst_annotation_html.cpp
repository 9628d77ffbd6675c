/*
 * Tests that annotations can be put into a page's HTML and taken out again without disturbing the
 * rest of the source. Selections come from a QTextDocument showing the same body, so the functions
 * get the text as a reader would select it, not as the HTML spells it. Adding wraps each touched
 * text node in its own span; removing has to give back the earlier body exactly. An empty optional
 * means the text could not be used, which differs from a body returned unchanged.
 */
#include "html_widget_tests.h"

#include "features/annotations/annotation_html.h"

#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

using namespace quillion;

namespace {

// The text QTextBrowser reports for a selection from `first` to `last` on the page
// showing `body` (paragraph separators, decoded entities and all).
QString pageSelection(const QString &body, const QString &first, const QString &last)
{
    QTextDocument document;
    document.setHtml(body);
    const QTextCursor from = document.find(first, 0, QTextDocument::FindCaseSensitively);
    // The second search begins at the start of the first match, not its end, so passing the same
    // word twice selects just that word.
    const QTextCursor to = document.find(last, from.selectionStart(), QTextDocument::FindCaseSensitively);
    if (from.isNull() || to.isNull())
        return QStringLiteral("<not on the page>");
    // The first position sets the anchor and the second drags the selection to the end of the last
    // word. selectedText() then gives U+2029 between paragraphs where the HTML has tags.
    QTextCursor cursor(&document);
    cursor.setPosition(from.selectionStart());
    cursor.setPosition(to.selectionEnd(), QTextCursor::KeepAnchor);
    return cursor.selectedText();
}

// Builds the span expected around one piece of text; the annotation type is used as its class.
QString mark(const QString &text, const char *type = "highlight")
{
    return QStringLiteral("<span class=\"%1\">%2</span>").arg(QLatin1String(type), text);
}

} // namespace

void AnnotationHtmlTest::addWrapsPerTextNode_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("last");
    QTest::addColumn<QString>("expected");
    QTest::newRow("inside one node") << "<p>Iron helps blood</p>" << "helps" << "helps"
                                     << "<p>Iron " + mark("helps") + " blood</p>";
    // One selection over three text nodes gives three spans, since a single span would cross the b
    // element. The spaces at the node edges belong to the selection but stay outside the spans.
    QTest::newRow("across elements") << "<p>Iron <b>helps</b> blood</p>" << "Iron" << "blood"
                                     << "<p>" + mark("Iron") + " <b>" + mark("helps") + "</b> " + mark("blood") + "</p>";
    // The selection holds a paragraph separator here, while the source has tags and a line break,
    // and none of that gets wrapped.
    QTest::newRow("across paragraphs") << "<p>one two</p>\n<p>three four</p>" << "two" << "three"
                                       << "<p>one " + mark("two") + "</p>\n<p>" + mark("three") + " four</p>";
    // The selection arrives decoded, as "& chips, été — l'eau", yet the span has to enclose the
    // entities as they were spelled.
    QTest::newRow("entities kept as written") << "<p>Fish &amp; chips, &eacute;t&eacute; &#8212; l&#39;eau</p>"
                                              << "&" << "eau"
                                              << "<p>Fish " + mark("&amp; chips, &eacute;t&eacute; &#8212; l&#39;eau")
                                                     + "</p>";
    // Without an occurrence argument the first match is taken, even though the page has two.
    QTest::newRow("first match in the body") << "<p>zinc</p><p>more zinc</p>" << "zinc" << "zinc"
                                             << "<p>" + mark("zinc") + "</p><p>more zinc</p>";
    // The title and the comment hold the same word but must not count as matches, and the
    // capitalised "Iron" differs in case, so the link text is the first hit.
    QTest::newRow("attributes and comments are not text")
        << "<p title=\"iron\"><!-- iron -->Iron <a href=\"12\">iron</a></p>" << "iron" << "iron"
        << "<p title=\"iron\"><!-- iron -->Iron <a href=\"12\">" + mark("iron") + "</a></p>";
    QTest::newRow("non-ASCII and apostrophes") << "<p>Ça n’est pas l'été — 日本</p>" << "n’est" << "日本"
                                               << "<p>Ça " + mark("n’est pas l'été — 日本") + "</p>";
    QTest::newRow("list items") << "<ul><li>a <i>b</i></li><li>c</li></ul>" << "b" << "c"
                                << "<ul><li>a <i>" + mark("b") + "</i></li><li>" + mark("c") + "</li></ul>";
}

void AnnotationHtmlTest::addWrapsPerTextNode()
{
    QFETCH(QString, body);
    QFETCH(QString, first);
    QFETCH(QString, last);
    const auto added = addAnnotationToBody(body, pageSelection(body, first, last), QStringLiteral("highlight"));
    // Has to come before the dereference below: a failed QVERIFY leaves the function, so an empty
    // result is never read.
    QVERIFY(added);
    QTEST(*added, "expected");
}

void AnnotationHtmlTest::roundTripIsByteExact_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("last");
    QTest::addColumn<QString>("type");
    // Mixes line endings, quote styles, named and numeric entities, runs of spaces and a character
    // outside the basic plane. Parsing and writing the page out again would normalise some of
    // these, and the byte comparison would show it.
    const QString stored = QStringLiteral(
        "<div class=\"content\">\r\n  <h3>Vitamin&nbsp;C &amp; iron</h3>\n"
        "<p><span class=\"bullet_black\">&nbsp;</span>Helps <b>absorb <i>non-heme</i></b> iron &mdash; "
        "see <a href='12' title=\"it's\">Iron&#x27;s page</a>.</p>\n"
        "<p>Doesn't fit &lt;here&gt;; caf&eacute; &#233;t&#xE9; – naïve 😀 test</p>\n"
        "<table><tr><td>cell one</td><td>cell two</td></tr></table>\n"
        "<p>Spaces   and\n\tbreaks<br/>after<br>line</p></div>");
    QTest::newRow("heading") << stored << "Vitamin" << "iron" << "highlight";
    QTest::newRow("nested tags") << stored << "absorb" << "page" << "bold";
    QTest::newRow("entities") << stored << "Doesn't" << "😀" << "italic";
    // Both ends fall inside words: the selection starts in "non-heme" within nested tags and stops
    // before the apostrophe of "Doesn't".
    QTest::newRow("across paragraphs") << stored << "heme" << "Doesn" << "underline";
    QTest::newRow("table cells") << stored << "one" << "cell two" << "strikethrough";
    QTest::newRow("whitespace and breaks") << stored << "and" << "line" << "highlight";
}

void AnnotationHtmlTest::roundTripIsByteExact()
{
    QFETCH(QString, body);
    QFETCH(QString, first);
    QFETCH(QString, last);
    QFETCH(QString, type);
    const QString selection = pageSelection(body, first, last);
    const auto added = addAnnotationToBody(body, selection, type);
    QVERIFY2(added, qPrintable(selection));
    // Without this, an add that did nothing would pass the round trip below.
    QVERIFY(*added != body);
    // The page shows the same text, now marked.
    QTextDocument before, after;
    before.setHtml(body);
    after.setHtml(*added);
    QCOMPARE(after.toPlainText(), before.toPlainText());
    // The same selected text serves for adding and removing, so removal has to find it although
    // tags now split it differently.
    const auto removed = removeAnnotationFromBody(*added, selection, type);
    QVERIFY(removed);
    QCOMPARE(removed->toUtf8(), body.toUtf8());
}

void AnnotationHtmlTest::selectedOccurrenceIsMarked()
{
    // The page shows the body after a title; the user selects the second "zinc".
    const QString body = QStringLiteral("<p>Zinc and zinc</p><p>more <b>zinc</b></p>");
    QTextDocument page;
    // The title holds the word too, but is not part of the body, so counting from the top of the
    // page would be off.
    page.setHtml("<h2>Zinc</h2>" + body);
    QTextCursor cursor = page.find(QStringLiteral("zinc"), page.firstBlock().next().position(),
                                   QTextDocument::FindCaseSensitively);
    cursor = page.find(QStringLiteral("zinc"), cursor, QTextDocument::FindCaseSensitively);
    // Covers the text from the first block after the title up to the selection, which is what the
    // occurrence is counted in.
    QTextCursor before(&page);
    before.setPosition(page.firstBlock().next().position());
    before.setPosition(cursor.selectionStart(), QTextCursor::KeepAnchor);
    // The text before is "Zinc and zinc", a separator and "more ". Matching is by case, so one
    // earlier "zinc" counts and the index is 1, with 0 standing for the first match.
    const int occurrence = annotationOccurrence(before.selectedText(), cursor.selectedText());
    QCOMPARE(occurrence, 1);
    QCOMPARE(*addAnnotationToBody(body, cursor.selectedText(), QStringLiteral("bold"), occurrence),
             "<p>Zinc and zinc</p><p>more <b>" + mark("zinc", "bold") + "</b></p>");
}

void AnnotationHtmlTest::selectionNotFound()
{
    const QString body = QStringLiteral("<p>Iron</p>");
    QCOMPARE(addAnnotationToBody(body, QStringLiteral("Zinc"), QStringLiteral("bold")), std::nullopt);
    // Spaces and a paragraph separator alone leave nothing to mark.
    QCOMPARE(addAnnotationToBody(body, QStringLiteral(" \u2029 "), QStringLiteral("bold")), std::nullopt);
    // Occurrences count from 0, so 1 asks for a second "Iron" that the body lacks; it does not
    // fall back to the first.
    QCOMPARE(addAnnotationToBody(body, QStringLiteral("Iron"), QStringLiteral("bold"), 1), std::nullopt);
    // Nothing marks the text: the body back as it is.
    QCOMPARE(removeAnnotationFromBody(body, QStringLiteral("Iron"), QStringLiteral("bold")), body);
    // Empty text is refused outright, unlike text that merely has no mark.
    QCOMPARE(removeAnnotationFromBody(body, QString(), QStringLiteral("bold")), std::nullopt);
}

void AnnotationHtmlTest::nestedTypesAndOrders()
{
    const QString body = QStringLiteral("<p>aa bb cc</p><p>aa bb cc</p>");
    // The second occurrence, overlapping marks of two types, removed in either order.
    const QString h = *addAnnotationToBody(body, QStringLiteral("aa bb"), QStringLiteral("highlight"), 1);
    QCOMPARE(h, "<p>aa bb cc</p><p>" + mark("aa bb") + " cc</p>");
    // "bb cc" starts inside the highlight and ends outside it, so the bold becomes two spans, one
    // nested in the highlight and one after it.
    const QString hb = *addAnnotationToBody(h, QStringLiteral("bb cc"), QStringLiteral("bold"), 1);
    QCOMPARE(hb, "<p>aa bb cc</p><p>" + mark("aa " + mark("bb", "bold")) + " " + mark("cc", "bold") + "</p>");
    // No occurrence is passed to removal. The unmarked "aa bb" in the first paragraph must not
    // stop it from finding the marked one in the second.
    const QString b = *removeAnnotationFromBody(hb, QStringLiteral("aa bb"), QStringLiteral("highlight"));
    QCOMPARE(b, "<p>aa bb cc</p><p>aa " + mark("bb", "bold") + " " + mark("cc", "bold") + "</p>");
    QCOMPARE(*removeAnnotationFromBody(b, QStringLiteral("bb cc"), QStringLiteral("bold")), body);
    QCOMPARE(*removeAnnotationFromBody(*removeAnnotationFromBody(hb, QStringLiteral("bb cc"), QStringLiteral("bold")),
                                       QStringLiteral("aa bb"), QStringLiteral("highlight")),
             body);

    // Two marks of one type, then a third across both: removing them in any order
    // ends with the stored body.
    const QString one = *addAnnotationToBody(body, QStringLiteral("aa"), QStringLiteral("highlight"));
    const QString two = *addAnnotationToBody(one, QStringLiteral("cc"), QStringLiteral("highlight"));
    // The long mark wraps the nodes inside the existing spans, so "aa" and "cc" end up doubly
    // wrapped and "bb" singly. All the spans share one class, so nothing in the HTML says which
    // mark a span came from.
    const QString three = *addAnnotationToBody(two, QStringLiteral("aa bb cc"), QStringLiteral("highlight"));
    QCOMPARE(three, "<p>" + mark(mark("aa")) + " " + mark("bb") + " " + mark(mark("cc")) + "</p><p>aa bb cc</p>");
    const QStringList texts = {"aa", "cc", "aa bb cc"};
    // Indexes into texts: the first order takes the long mark away first, the second takes it
    // last, and the third takes it between the two short ones.
    const QList<QList<int>> orders = {{2, 1, 0}, {0, 1, 2}, {1, 2, 0}};
    for (const auto &order : orders) {
        QString current = three;
        for (int i : order)
            current = *removeAnnotationFromBody(current, texts[i], QStringLiteral("highlight"));
        QCOMPARE(current, body);
    }
}

void AnnotationHtmlTest::removeLeavesForeignSpans()
{
    // A span of the same class that the content had, wider than the text: not ours to remove.
    const QString body = QStringLiteral("<p><span class=\"bold\">Iron and zinc</span></p>");
    QCOMPARE(removeAnnotationFromBody(body, QStringLiteral("zinc"), QStringLiteral("bold")), body);
    // Now two bold spans enclose "zinc". Removal has to take the inner one, which fits the text,
    // and leave the wider one from the content.
    const QString added = *addAnnotationToBody(body, QStringLiteral("zinc"), QStringLiteral("bold"));
    QCOMPARE(added, QStringLiteral("<p><span class=\"bold\">Iron and <span class=\"bold\">zinc</span></span></p>"));
    QCOMPARE(removeAnnotationFromBody(added, QStringLiteral("zinc"), QStringLiteral("bold")), body);
}
