#include "html_widget_tests.h"

#include "features/html_widget/html_render_adapter.h"
#include "features/html_widget/page_document.h"
#include "features/html_widget/page_find.h"
#include "features/html_widget/page_parts.h"
#include "features/html_widget/views/layout_pacer.h"

#include <QAbstractTextDocumentLayout>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <QThread>

using namespace quillion;

namespace {

const HtmlRenderOptions kOptions{{QColor(0x1C, 0x1B, 0x1F), QColor(0x80, 0x70, 0x60), QColor(0x10, 0x20, 0x30)}, 16,
                                 QStringLiteral("asset:"), 1.0};
const QString kPixel = QStringLiteral(
    "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAAC0lEQVR42mNgAAIAAAUAAen63NgAAAAASUVORK5CYII=");

// Sections with bullet pictures in the text, a floated picture, tables,
// boxes, lists and references at the end.
QString sections(int count)
{
    QString body;
    for (int i = 1; i <= count; ++i)
        body += QStringLiteral("<div class=\"Subheadinghdk\">Section %1</div>"
                               "<p class=\"hdkbullet1\"><img src=\"%2\" width=\"12\" height=\"12\" "
                               "style=\"vertical-align: middle\"/> Stem %1 <a href=\"#ref-%1\">[%1]</a></p>"
                               "<p><img src=\"%2\" width=\"40\" height=\"30\" style=\"float: right\"/>Floated %1</p>"
                               "<table border=\"1\"><tr><td>Water <img src=\"%2\" width=\"8\" height=\"8\"/></td>"
                               "<td>%1 g</td></tr></table>"
                               "<div class=\"sidenote\"><p>Note %1</p></div>"
                               "<ul><li>one</li><li>two</li></ul>")
                    .arg(i)
                    .arg(kPixel);
    body += QStringLiteral("<ol>");
    for (int i = 1; i <= count; ++i)
        body += QStringLiteral("<li><a id=\"ref-%1\" href=\"12\">Source %1</a></li>").arg(i);
    return body + QStringLiteral("</ol>");
}

struct Picture {
    QString name;
    double width, height;
    int alignment;
    bool operator==(const Picture &) const = default;
};

QList<Picture> pictures(const QTextDocument &document)
{
    QList<Picture> out;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextImageFormat f = it.fragment().charFormat().toImageFormat();
            if (it.fragment().charFormat().isImageFormat())
                out << Picture{f.name(), f.width(), f.height(), int(f.verticalAlignment())};
        }
    }
    return out;
}

// Frames of the document by kind: tables, floated pictures, pictures in the flow.
struct Frames {
    int tables = 0, floated = 0, inFlow = 0;
};

Frames frames(QTextFrame *frame, Frames counted = {})
{
    for (QTextFrame *child : frame->childFrames()) {
        if (qobject_cast<QTextTable *>(child))
            ++counted.tables;
        else if (child->frameFormat().position() != QTextFrameFormat::InFlow)
            ++counted.floated;
        else
            ++counted.inFlow;
        counted = frames(child, counted);
    }
    return counted;
}

std::unique_ptr<QTextDocument> longDocument(int paragraphs)
{
    QString html;
    for (int i = 1; i <= paragraphs; ++i) {
        html += QStringLiteral("<p>Paragraph %1 says a few words about roots, stems and leaves, enough to fill "
                               "a line or two of the page.</p>")
                    .arg(i);
        if (i % 50 == 0)
            html += QStringLiteral("<table border=\"1\"><tr><td>%1</td><td>cell</td></tr></table>").arg(i);
    }
    auto document = std::make_unique<QTextDocument>();
    document->setHtml(html);
    return document;
}

} // namespace

// A long page's document is built on a worker from slices and handed to the
// view's thread; it must show what the page set in one piece shows.
void PageDocumentTest::builtOnAWorkerEqualsTheOnePiecePage()
{
    const QString prepared = sections(40);
    const QString whole = renderableHtml(prepared, kOptions);
    const PageDocumentSetup setup{QFont(QStringLiteral("Roboto"), 12), QStringLiteral("p { margin-top: 3px; }"), 10};
    QTextDocument one;
    one.setDefaultFont(setup.font);
    one.setDefaultStyleSheet(setup.styleSheet);
    one.setDocumentMargin(setup.margin);
    one.setHtml(whole);

    for (qsizetype size : {qsizetype(300), qsizetype(1 << 20)}) {
        QThread *here = QThread::currentThread();
        QThread *worker = nullptr;
        const QStringList slices = renderableHtmlSlices(prepared, kOptions, size);
        QCOMPARE(slices.size() > 5, size == 300);
        std::unique_ptr<QTextDocument> built;
        std::unique_ptr<QThread> thread(QThread::create([&] {
            worker = QThread::currentThread();
            built = buildPageDocument(slices, setup, here);
        }));
        thread->start();
        QVERIFY(thread->wait(60000));
        QVERIFY(worker != here);
        // Handed over with everything it owns, its frames included.
        QCOMPARE(built->thread(), here);
        QCOMPARE(built->rootFrame()->thread(), here);

        QCOMPARE(built->toPlainText(), one.toPlainText());
        QCOMPARE(built->blockCount(), one.blockCount());
        QCOMPARE(pictures(*built), pictures(one));
        // Pictures in the text lost their frames; tables and floats kept theirs.
        const Frames oneFrames = frames(one.rootFrame());
        const Frames builtFrames = frames(built->rootFrame());
        QVERIFY(oneFrames.inFlow >= 80);
        QCOMPARE(builtFrames.inFlow, 0);
        QCOMPARE(builtFrames.tables, oneFrames.tables);
        QCOMPARE(builtFrames.floated, oneFrames.floated);
        QVERIFY(builtFrames.floated >= 40);
        // Laid out at one width, the two pages have one height: a picture
        // without a frame takes the room it took with one.
        one.setTextWidth(700);
        built->setTextWidth(700);
        // (A paragraph that opens a slice loses its top margin to the block it
        // is fed into: the reference is the same slices fed with their frames.)
        QTextDocument fed;
        fed.setDefaultFont(setup.font);
        fed.setDefaultStyleSheet(setup.styleSheet);
        fed.setDocumentMargin(setup.margin);
        fed.setHtml(slices.first());
        QTextCursor end(&fed);
        for (qsizetype i = 1; i < slices.size(); ++i) {
            end.movePosition(QTextCursor::End);
            end.insertBlock(QTextBlockFormat(), QTextCharFormat());
            end.insertHtml(slices.at(i));
        }
        QTextDocument &reference = slices.size() == 1 ? one : fed;
        reference.setTextWidth(700);
        QCOMPARE(built->size(), reference.size());
        // The last reference is where the page with frames has it.
        const QTextBlock last = built->findBlock(built->toPlainText().lastIndexOf(QStringLiteral("Source 40")));
        const QTextBlock lastThere = reference.findBlock(reference.toPlainText().lastIndexOf(QStringLiteral("Source 40")));
        QCOMPARE(built->documentLayout()->blockBoundingRect(last), reference.documentLayout()->blockBoundingRect(lastThere));
    }
}

// The pacer lays a long document out in many small steps from the event loop
// in place of Qt's own growing ones, and again after the width changes.
void PageDocumentTest::pacerLaysOutInStepsToTheEnd()
{
    std::unique_ptr<QTextDocument> document = longDocument(3000);
    LayoutPacer pacer;
    pacer.setBudgetForTests(0, 500);
    QList<int> frontier;
    connect(&pacer, &LayoutPacer::advanced, this, [&] { frontier << pacer.frontier().position(); });
    QSignalSpy completed(&pacer, &LayoutPacer::completed);
    QAbstractTextDocumentLayout *layout = document->documentLayout();
    QSignalSpy sizes(layout, &QAbstractTextDocumentLayout::documentSizeChanged);
    document->setPageSize(QSizeF(600, -1)); // as the editor does: a lazy layout from the top
    pacer.watch(document.get());
    QVERIFY(!pacer.isComplete());

    QTRY_VERIFY_WITH_TIMEOUT(pacer.isComplete(), 60000);
    QTRY_COMPARE(completed.size(), 1);
    QVERIFY2(frontier.size() > 10, qPrintable(QString::number(frontier.size())));
    QVERIFY(std::is_sorted(frontier.cbegin(), frontier.cend()));
    QVERIFY(sizes.size() >= frontier.size());
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
        QVERIFY(LayoutPacer::isLaidOut(block));
    const double height = layout->blockBoundingRect(document->lastBlock()).bottom();

    // A new width lays it out again from the top, in steps again.
    frontier.clear();
    document->setPageSize(QSizeF(200, -1));
    QVERIFY(!pacer.isComplete());
    QTRY_VERIFY_WITH_TIMEOUT(pacer.isComplete(), 60000);
    QTRY_COMPARE(completed.size(), 2);
    QVERIFY(frontier.size() > 10);
    QVERIFY(layout->blockBoundingRect(document->lastBlock()).bottom() > height);

    // A document it no longer watches is left to Qt.
    pacer.watch(nullptr);
    document->setPageSize(QSizeF(600, -1));
    QTRY_VERIFY_WITH_TIMEOUT(LayoutPacer::isLaidOut(document->lastBlock()), 60000);
    QCOMPARE(completed.size(), 2);
}

// A long page keeps each part's text, height, anchors and links: together
// they must answer as the whole page laid out as one document does.
void PageDocumentTest::measuredPartsStandForTheWholePage()
{
    const QString prepared = sections(40);
    const QStringList slices = renderableHtmlSlices(prepared, kOptions, 300);
    QVERIFY(slices.size() > 20);
    const PageDocumentSetup setup{QFont(QStringLiteral("Roboto"), 12), QStringLiteral("p { margin-top: 3px; }"), 0};
    const auto whole = buildPageDocument(slices, setup);
    whole->setTextWidth(700);

    // Measured in two batches, as the view measures them.
    const int split = 7;
    PageParts parts(slices);
    parts.addMeasured(measurePageParts(slices.mid(0, split), setup, 700, true));
    QVERIFY(!parts.isComplete());
    parts.addMeasured(measurePageParts(slices.mid(split), setup, 700, false));
    QVERIFY(parts.isComplete());

    QCOMPARE(parts.text(0, parts.pageLength()), whole->toRawText());
    // Each part starts a block of the page.
    for (int i = 0; i < parts.size(); ++i)
        QCOMPARE(whole->findBlock(parts.pageStart(i)).position(), parts.pageStart(i));
    // Heights add up to the page's, give or take the margins where batches meet.
    QVERIFY2(qAbs(parts.measuredHeight() - whole->size().height()) < 20,
             qPrintable(QStringLiteral("%1 vs %2").arg(parts.measuredHeight()).arg(whole->size().height())));

    // Find gives what it gives on the whole document, at the same positions.
    for (const QString &needle : {QStringLiteral("stem"), QStringLiteral("Section 1"), QStringLiteral("SOURCE 4"),
                                  QStringLiteral("one"), QStringLiteral("g Note"), QStringLiteral("  ")}) {
        QCOMPARE(parts.find(needle), findInPage(*whole, needle));
    }
    QVERIFY(parts.find(QStringLiteral("Source 40")).size() == 1);

    // Anchors and links.
    const int source40 = parts.find(QStringLiteral("Source 40")).first().position;
    QCOMPARE(parts.partOfAnchor(QStringLiteral("ref-40")), parts.partAtPage(source40));
    QCOMPARE(parts.partOfAnchor(QStringLiteral("nowhere")), std::nullopt);
    const QString withoutLinks = parts.textWithoutLinks(0, parts.pageLength());
    QVERIFY(withoutLinks.contains(QStringLiteral("Stem 40")));
    QVERIFY(!withoutLinks.contains(QStringLiteral("[40]")));
    QVERIFY(!withoutLinks.contains(QStringLiteral("Source")));

    // Positions while only some parts are in: part 3 in, the others out.
    for (int i = 0; i < parts.size(); ++i)
        parts.setLoaded(i, i == 3);
    const int inside = parts.pageStart(3) + 5;
    QCOMPARE(parts.toDocument(inside), std::optional<int>(3 + 5));
    QCOMPARE(parts.toPage(3 + 5), inside);
    QCOMPARE(parts.toDocument(parts.pageStart(4) + 1), std::nullopt);
    // An out part's block stands for its start.
    QCOMPARE(parts.toPage(parts.documentStart(5)), parts.pageStart(5));
    QCOMPARE(parts.partAtHeight(parts.top(6) + 1), 6);
}
