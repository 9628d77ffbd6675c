#include "features/hotkeys/action_registry.h"
#include "features/html_widget/html_render_adapter.h"
#include "features/html_widget/desktop_html_widget_controller.h"
#include "features/html_widget/html_document.h"
#include "features/topic/topic_controller.h"
#include "features/html_widget/page_find.h"
#include "features/html_widget/page_parts.h"
#include "features/html_widget/page_zoom.h"
#include "features/html_widget/views/desktop_html_widget_view.h"
#include "features/html_widget/views/find_bar.h"
#include "features/settings/appearance.h"
#include "features/topic/views/reader_comfort_plugin.h"
#include "features/topic/views/topic_view.h"
#include "shared/services/local_db.h"
#include "shared/services/local_storage.h"
#include "test_runner.h"
#include "topic_tests.h"
#include "utils/run_async.h"
#include "utils/theme.h"

#include <QAbstractTextDocumentLayout>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextTable>
#include <QThread>
#include <QWheelEvent>
#include <QtMath>

#include <atomic>

using namespace quillion;

namespace {
// "root" stands in text, across a bold tag, in upper case, and in attributes
// (title, alt, class, data-*, href) that a reader never sees.
const QString kFindBody = QStringLiteral(
    "<p>Ginger <b>ro</b>ot helps. <a href=\"root\" title=\"root\">link</a> "
    "<img alt=\"root\" src=\"data:image/png;base64,root\"/></p>"
    "<p class=\"root\">Rooted roots, ROOT.</p><div data-root=\"root\">nothing here</div>");

QString longBody(int paragraphs)
{
    QString body;
    for (int i = 1; i <= paragraphs; ++i)
        body += QStringLiteral("<p>Paragraph %1 tells of leaves and stems.</p>").arg(i);
    return body;
}

void press(QWidget *target, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QTest::keyClick(target, key, modifiers);
}

QString topBlockText(DesktopHtmlWidgetView *view)
{
    return blockAtHeight(*view->document(), view->verticalScrollBar()->value()).text();
}

// Sections with headings, bold runs, tables, bullets and reference links, the
// references at the end, a stored mark near the end; about `size` characters.
QString bigBody(int size)
{
    QString body;
    int section = 0;
    while (body.size() < size) {
        ++section;
        body += QStringLiteral("<div class=\"Subheadinghdk\">Section %1</div>"
                               "<p>Section %1 speaks of <b>ro</b>ots and leaves. <a href=\"#ref-%2\">[%2]</a></p>"
                               "<p class=\"hdkbullet1\"><span class=\"bullet_green\">&nbsp;</span>Stem %1</p>"
                               "<table border=\"1\"><tr><td>Water</td><td>%1 g</td></tr></table>"
                               "<div class=\"sidenote\"><p>Note %1, in italics.</p></div>")
                    .arg(section)
                    .arg(section % 40 + 1);
    }
    body += QStringLiteral("<p>Closing words and the <span class=\"highlight\">marked passage</span> at the end.</p>"
                           "<div class=\"ref-container\"><ol>");
    for (int i = 1; i <= 40; ++i)
        body += QStringLiteral("<li><a id=\"ref-%1\" href=\"%2\">Source %1</a></li>").arg(i).arg(12);
    body += QStringLiteral("</ol></div>");
    return body;
}

int bigBodySections(const QString &body) { return int(body.count(QStringLiteral("class=\"Subheadinghdk\""))); }

// Selects "Closing words" on the page and marks it bold: true once stored.
bool markClosingWordsBold(TopicFixture &f, TopicView *topic, DesktopHtmlWidgetView *view)
{
    const QTextCursor closing = view->document()->find(QStringLiteral("Closing words"));
    if (closing.isNull())
        return false;
    view->setTextCursor(closing);
    view->updateSelectionToMark();
    runDetached(topic->controller()->annotateSelection(AnnotationType::bold));
    return QTest::qWaitFor(
        [&] { return f.storedBody(301).contains(QStringLiteral("<span class=\"bold\">Closing words</span>")); }, 20000);
}

// Stores the body as topic 301 and shows it on a tab of 900 by 700.
TopicView *showTopicWithBody(TopicFixture &f, const QString &body)
{
    waitTask(f.registry->localDb().rawQuery(QStringLiteral("UPDATE xenon_data SET body = ? WHERE id = 301"),
                                            QVariantList() << body));
    auto *topic = new TopicView(*f.registry, 301, f.window.get());
    topic->setGeometry(0, 0, 900, 700);
    f.window->resize(900, 700);
    f.window->show();
    return topic;
}
}

void ReaderComfortTest::initTestCase() { AppTheme::loadFonts(); }

void ReaderComfortTest::init()
{
    const QString sql = QStringLiteral("INSERT INTO xenon_data (id, parent, title, body) VALUES "
                                       "(300, 830, 'Ginger', '%1'), (301, 830, 'Long', '%2');")
                            .arg(kFindBody, longBody(300));
    m_f = std::make_unique<TopicFixture>(sql);
    registerReaderComfort(*m_f->registry, m_f->registry->actions());
}

void ReaderComfortTest::cleanup()
{
    DesktopHtmlWidgetView::setWindowedSize(0);
    Appearance::instance().setMode(AppearanceMode::light);
    PageZoom::instance().detach();
    PageZoom::instance().reset();
    m_f.reset();
}

void ReaderComfortTest::findCountsOnlyVisibleText()
{
    TopicView *topic = m_f->showTopic(300);
    QVERIFY(topic);
    DesktopHtmlWidgetView *view = TopicFixture::htmlView(topic);
    const QString shownBefore = view->toPlainText();
    FindBar *bar = topic->page()->findBar();
    QVERIFY(bar->isHidden());

    m_f->registry->actions().invoke(NamedIntent::FindInPageIntent);
    QVERIFY(bar->isVisible());
    QTRY_VERIFY(bar->field()->hasFocus());
    QTest::keyClicks(bar->field(), QStringLiteral("root"));
    // "ro" + "ot" across the bold tag, Rooted, roots, ROOT; no attribute counts.
    QCOMPARE(bar->matches().size(), 4);
    QCOMPARE(bar->countText(), QStringLiteral("1 of 4"));
    QCOMPARE(view->extraSelections().size(), 4);
    const QTextCursor first = view->extraSelections().first().cursor;
    QCOMPARE(first.selectedText(), QStringLiteral("root"));
    // The current match is drawn differently from the others.
    QVERIFY(view->extraSelections().at(0).format.background() != view->extraSelections().at(1).format.background());

    QTest::keyClicks(bar->field(), QStringLiteral("s"));
    QCOMPARE(bar->countText(), QStringLiteral("1 of 1"));
    bar->field()->clear();
    QTest::keyClicks(bar->field(), QStringLiteral("leaf"));
    QCOMPARE(bar->countText(), QStringLiteral("0 of 0"));

    // Nothing of the page or its stored body changed.
    QCOMPARE(view->toPlainText(), shownBefore);
    QCOMPARE(m_f->storedBody(300), kFindBody);
}

void ReaderComfortTest::findStepsWrapScrollAndEscapeClears()
{
    TopicView *topic = m_f->showTopic(301, {700, 400});
    QVERIFY(topic);
    DesktopHtmlWidgetView *view = TopicFixture::htmlView(topic);
    FindBar *bar = topic->page()->findBar();
    m_f->registry->actions().invoke(NamedIntent::FindInPageIntent);
    // "Paragraph 2" is in 2, 20-29, 200-299: 111 matches.
    QTest::keyClicks(bar->field(), QStringLiteral("paragraph 2"));
    QCOMPARE(bar->countText(), QStringLiteral("1 of 111"));
    press(bar->field(), Qt::Key_Return);
    QCOMPARE(bar->countText(), QStringLiteral("2 of 111"));
    press(bar->field(), Qt::Key_Return, Qt::ShiftModifier);
    press(bar->field(), Qt::Key_Return, Qt::ShiftModifier);
    QCOMPARE(bar->countText(), QStringLiteral("111 of 111")); // wrapped backwards
    // The page went down to the last match and shows it.
    QVERIFY(view->verticalScrollBar()->value() > 0);
    QTextCursor at(view->document());
    at.setPosition(bar->matches().last().position);
    QVERIFY(view->viewport()->rect().contains(view->cursorRect(at)));
    QVERIFY(topBlockText(view) != QStringLiteral("Paragraph 1 tells of leaves and stems."));

    press(bar->field(), Qt::Key_Return);
    QCOMPARE(bar->countText(), QStringLiteral("1 of 111")); // wrapped forwards
    // F3 and Shift+F3 step from the page too.
    view->setFocus();
    QTRY_VERIFY(view->hasFocus());
    press(view, Qt::Key_F3);
    QCOMPARE(bar->countText(), QStringLiteral("2 of 111"));
    press(view, Qt::Key_F3, Qt::ShiftModifier);
    QCOMPARE(bar->countText(), QStringLiteral("1 of 111"));

    // Escape closes the bar and clears every mark.
    press(view, Qt::Key_Escape);
    QVERIFY(bar->isHidden());
    QVERIFY(view->extraSelections().isEmpty());
    // Opened again, it searches anew; Escape in the field closes it as well.
    m_f->registry->actions().invoke(NamedIntent::FindInPageIntent);
    QVERIFY(bar->isVisible());
    QCOMPARE(view->extraSelections().size(), 111);
    press(bar->field(), Qt::Key_Escape);
    QVERIFY(bar->isHidden());
    QVERIFY(view->extraSelections().isEmpty());
}

void ReaderComfortTest::zoomKeepsTopParagraphAndPersists()
{
    TopicView *topic = m_f->showTopic(301, {700, 500});
    QVERIFY(topic);
    DesktopHtmlWidgetView *view = TopicFixture::htmlView(topic);
    const QTextBlock target = view->document()->findBlockByNumber(
        view->document()->find(QStringLiteral("Paragraph 120 ")).block().blockNumber());
    view->verticalScrollBar()->setValue(
        qRound(view->document()->documentLayout()->blockBoundingRect(target).top()));
    QCOMPARE(topBlockText(view), QStringLiteral("Paragraph 120 tells of leaves and stems."));
    const qreal heightBefore = view->document()->documentLayout()->blockBoundingRect(target).height();

    int renders = view->renderCount();
    m_f->registry->actions().invoke(NamedIntent::ZoomInIntent);
    m_f->registry->actions().invoke(NamedIntent::ZoomInIntent);
    QCOMPARE(PageZoom::instance().percent(), 125);
    QTRY_VERIFY(view->renderCount() > renders);
    const QTextBlock zoomed = view->document()->findBlockByNumber(target.blockNumber());
    QVERIFY(view->document()->documentLayout()->blockBoundingRect(zoomed).height() > heightBefore * 1.15);
    QCOMPARE(topBlockText(view), QStringLiteral("Paragraph 120 tells of leaves and stems."));

    // Control and the wheel step too; the page keeps its place again.
    renders = view->renderCount();
    QWheelEvent wheel(QPointF(50, 50), view->viewport()->mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view->viewport(), &wheel);
    QCOMPARE(PageZoom::instance().percent(), 110);
    QTRY_VERIFY(view->renderCount() > renders);
    QCOMPARE(topBlockText(view), QStringLiteral("Paragraph 120 tells of leaves and stems."));

    // Bounds: 300 and 50.
    for (int i = 0; i < 20; ++i)
        PageZoom::instance().zoomIn();
    QCOMPARE(PageZoom::instance().percent(), 300);
    for (int i = 0; i < 20; ++i)
        PageZoom::instance().zoomOut();
    QCOMPARE(PageZoom::instance().percent(), 50);
    m_f->registry->actions().invoke(NamedIntent::ZoomResetIntent);
    QCOMPARE(PageZoom::instance().percent(), 100);
    m_f->registry->actions().invoke(NamedIntent::ZoomInIntent);

    // Kept in the preference store: a later run starts at 110 %.
    LocalStorage &storage = m_f->registry->localStorage();
    PageZoom restored;
    QTRY_VERIFY_WITH_TIMEOUT((waitTask(restored.attach(storage)), restored.percent() == 110), 10000);
}

void ReaderComfortTest::themeSwitchKeepsPlaceAndRecolours()
{
    // A long page with a side note and a link near the paragraph read.
    QString body = longBody(300);
    body.replace(QStringLiteral("<p>Paragraph 121 "), QStringLiteral("<div class=\"sidenote\"><p>Side words.</p></div>"
                                                                      "<p><a href=\"300\">Ginger link</a></p><p>Paragraph 121 "));
    waitTask(m_f->registry->localDb().rawQuery(QStringLiteral("UPDATE xenon_data SET body = ? WHERE id = 301"),
                                               QVariantList() << body));
    TopicView *topic = m_f->showTopic(301, {700, 500});
    QVERIFY(topic);
    DesktopHtmlWidgetView *view = TopicFixture::htmlView(topic);
    const auto place = [view] { return view->document()->find(QStringLiteral("Paragraph 120 ")).block(); };
    view->verticalScrollBar()->setValue(qRound(view->document()->documentLayout()->blockBoundingRect(place()).top()));
    QCOMPARE(topBlockText(view), QStringLiteral("Paragraph 120 tells of leaves and stems."));
    topic->page()->findBar()->open();
    QTest::keyClicks(topic->page()->findBar()->field(), QStringLiteral("leaves"));

    struct Shown {
        QColor base, text, link, sidenote, findMark;
    };
    const auto shown = [view] {
        const QTextCursor side = view->document()->find(QStringLiteral("Side words."));
        const QTextTable *box = side.currentTable();
        const QList<QTextEdit::ExtraSelection> marks = view->extraSelections();
        return Shown{view->palette().color(QPalette::Base), view->palette().color(QPalette::Text),
                     view->document()->find(QStringLiteral("Ginger link")).charFormat().foreground().color(),
                     box ? box->cellAt(side).format().background().color() : QColor(),
                     marks.size() > 1 ? marks[1].format.background().color() : QColor()};
    };
    const Shown light = shown();
    QCOMPARE(light.base, AppTheme::lightScheme().background);
    QCOMPARE(light.link, AppTheme::lightScheme().primary);
    QCOMPARE(light.sidenote, QColor(0xFE, 0xEF, 0xB3));
    QCOMPARE(light.findMark, AppTheme::findColors().matchBackground);

    // Dark from the settings: the page is drawn anew in place, no restart.
    const int renders = view->renderCount();
    Appearance::instance().setMode(AppearanceMode::dark);
    QVERIFY(AppTheme::isDark());
    QTRY_VERIFY(view->renderCount() > renders);
    QCOMPARE(topBlockText(view), QStringLiteral("Paragraph 120 tells of leaves and stems."));
    const HtmlThemeColors dark = AppTheme::pageColors();
    const Shown now = shown();
    QCOMPARE(now.base, dark.pageBackground);
    QCOMPARE(now.text, dark.pageText);
    QCOMPARE(now.link, dark.link);
    QCOMPARE(now.sidenote.rgb(), dark.fillColors.value(QStringLiteral("#feefb3")).rgb());
    QCOMPARE(now.findMark, AppTheme::findColors().matchBackground);
    QVERIFY(now.findMark != light.findMark);
    QVERIFY(now.base != light.base && now.link != light.link && now.sidenote != light.sidenote);

    // And back to light: the very colours of before, the place still kept.
    const int darkRenders = view->renderCount();
    Appearance::instance().setMode(AppearanceMode::light);
    QTRY_VERIFY(view->renderCount() > darkRenders);
    QCOMPARE(topBlockText(view), QStringLiteral("Paragraph 120 tells of leaves and stems."));
    const Shown back = shown();
    QCOMPARE(back.base, light.base);
    QCOMPARE(back.link, light.link);
    QCOMPARE(back.sidenote, light.sidenote);
    QCOMPARE(back.findMark, light.findMark);
}

void ReaderComfortTest::findBarScreenshots()
{
    if (screenshotFolder().isEmpty())
        QSKIP("set QUILLION_SCREENSHOTS to write screenshots");
    QTemporaryDir data;
    QVERIFY(QFile::copy(QStringLiteral(QUILLION_SOURCE_DIR "/assets/radon0.12"), data.filePath(QStringLiteral("db"))));
    Registry::Options options;
    options.databasePath = data.filePath(QStringLiteral("db"));
    options.settingsPath = data.filePath(QStringLiteral("settings.ini"));
    options.assetsRoot = QStringLiteral(QUILLION_SOURCE_DIR);
    auto registry = std::make_unique<Registry>(options);
    waitTask(registry->localStorage().init());
    waitTask(registry->localDb().init());
    QObject ticker;
    registry->homeController()->setTickerProvider(&ticker);
    const DbRows rows = waitTask(registry->localDb().rawQuery(
        QStringLiteral("SELECT id FROM xenon_data WHERE title = 'Potato'"), {}));
    QVERIFY(!rows.isEmpty());
    const int potato = rows.first().value(QStringLiteral("id")).toInt();
    for (const AppearanceMode mode : {AppearanceMode::light, AppearanceMode::dark}) {
        Appearance::instance().setMode(mode);
        for (int width : {1280, 500}) {
            QWidget window;
            window.setPalette(AppTheme::palette());
            window.setAutoFillBackground(true);
            window.resize(width, 760);
            auto *topic = new TopicView(*registry, potato, &window);
            topic->setGeometry(window.rect());
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            QVERIFY(TopicFixture::htmlView(topic));
            topic->page()->findBar()->open();
            QTest::keyClicks(topic->page()->findBar()->field(), QStringLiteral("potato"));
            press(topic->page()->findBar()->field(), Qt::Key_Return);
            QTest::qWait(50);
            saveScreenshot(&window, QStringLiteral("find_%1_%2").arg(Appearance::name(mode)).arg(width));
        }
    }
}

void ReaderComfortTest::largeBodyArrivesWholeWithAnchorsAndMarks()
{
    const QString body = bigBody(500 * 1024);
    const int section = bigBodySections(body);
    QVERIFY(body.size() > 500 * 1024);
    auto *topic = showTopicWithBody(*m_f, body);
    QVERIFY(QTest::qWaitForWindowExposed(m_f->window.get()));
    QTRY_VERIFY(topic->page());
    DesktopHtmlWidgetView *view = topic->page()->htmlView();
    QTRY_VERIFY_WITH_TIMEOUT(!view->document()->isEmpty(), 20000);
    // The first screen comes before the whole page.
    QCOMPARE(view->renderCount(), 0);
    QVERIFY(!view->toPlainText().contains(QStringLiteral("marked passage")));
    saveScreenshot(m_f->window.get(), QStringLiteral("large_first_screen"));
    QTRY_VERIFY_WITH_TIMEOUT(view->renderCount() == 1, 30000);
    saveScreenshot(m_f->window.get(), QStringLiteral("large_whole"));
    if (!screenshotFolder().isEmpty()) {
        view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum() / 2);
        saveScreenshot(m_f->window.get(), QStringLiteral("large_half_way"));
        view->verticalScrollBar()->setValue(0);
    }

    // Whole: the same text and blocks as the page put on screen in one piece.
    QTextDocument whole;
    whole.setDefaultFont(view->document()->defaultFont());
    whole.setDefaultStyleSheet(view->document()->defaultStyleSheet());
    HtmlRenderOptions options;
    whole.setHtml(renderableHtml(view->controller()->state(), options));
    QCOMPARE(view->document()->blockCount(), whole.blockCount());
    QCOMPARE(view->toPlainText(), whole.toPlainText());

    // The stored mark near the end is drawn.
    QCOMPARE(view->document()->find(QStringLiteral("marked passage")).charFormat().background().color(),
             QColor(0xff, 0xff, 0));
    // Anchors at the end: the page scrolls to one, and "#ref-n" finds its reference.
    view->scrollToAnchor(QStringLiteral("ref-40"));
    QVERIFY(view->verticalScrollBar()->value() > view->verticalScrollBar()->maximum() * 9 / 10);
    QCOMPARE(view->controller()->anchorHrefs(QStringLiteral("ref-40")), QStringList{QStringLiteral("12")});
    // A page this long keeps no tree of its body, only its anchors.
    QVERIFY(view->controller()->document().isNull());
    // Find sees the whole page.
    FindBar *bar = topic->page()->findBar();
    bar->open();
    QTest::keyClicks(bar->field(), QStringLiteral("roots"));
    QCOMPARE(bar->matches().size(), section);
    if (!screenshotFolder().isEmpty()) {
        // The find marks beside the stored highlight at the end.
        view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum() / 2);
        bar->findPrevious();
        view->revealOnPage(view->findOnPage(QStringLiteral("marked passage")).first().position);
        saveScreenshot(m_f->window.get(), QStringLiteral("large_find_and_marks"));
    }

    // A new mark at the end is written and shown.
    QVERIFY(markClosingWordsBold(*m_f, topic, view));
    QTRY_VERIFY_WITH_TIMEOUT(view->document()->find(QStringLiteral("Closing words")).charFormat().fontWeight() >= QFont::Bold,
                             30000);
}

void ReaderComfortTest::bigPageKeepsItsPlaceWhenRedrawn()
{
    // Long enough to arrive in slices.
    waitTask(m_f->registry->localDb().rawQuery(QStringLiteral("UPDATE xenon_data SET body = ? WHERE id = 301"),
                                               QVariantList() << bigBody(200 * 1024)));
    auto *topic = new TopicView(*m_f->registry, 301, m_f->window.get());
    // The reader's place from last time, far below the first screen.
    topic->setReadingPlace(70000);
    topic->setGeometry(0, 0, 900, 700);
    m_f->window->resize(900, 700);
    m_f->window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_f->window.get()));
    QTRY_VERIFY(topic->page());
    DesktopHtmlWidgetView *view = topic->page()->htmlView();
    QTRY_VERIFY_WITH_TIMEOUT(view->renderCount() == 1, 30000);
    QScrollBar *bar = view->verticalScrollBar();
    QTRY_COMPARE(bar->value(), 70000);
    QCOMPARE(topic->readingPlace(), 70000);
    // A paragraph at the top that says where it is.
    QTextBlock paragraph = blockAtHeight(*view->document(), bar->value());
    while (paragraph.isValid() && !paragraph.text().contains(QStringLiteral(" speaks of ")))
        paragraph = paragraph.next();
    QVERIFY(paragraph.isValid());
    bar->setValue(qCeil(view->document()->documentLayout()->blockBoundingRect(paragraph).top()) + 1);
    const QString top = topBlockText(view);
    QCOMPARE(top, paragraph.text());

    // What the reader sees on every turn of the loop: the page held as it
    // was, or the page at that paragraph; never another place.
    QStringList seen{top};
    QTimer sampler;
    connect(&sampler, &QTimer::timeout, this, [&] {
        auto *held = view->findChild<QLabel *>(QStringLiteral("heldFrame"));
        const QString shown = held && held->isVisible() ? top : topBlockText(view);
        if (seen.last() != shown)
            seen << shown;
    });
    sampler.start(0);

    // A long page's documents are freed on the thread that paints them (the
    // find marks and the selection hold cursors into them): the one a redraw
    // replaces, and the last one when the page closes.
    std::atomic<int> freed{0};
    std::atomic<int> freedOnUiThread{0};
    QThread *uiThread = QThread::currentThread();
    const auto watchFreeing = [&, uiThread](QTextDocument *document) {
        connect(document, &QObject::destroyed, this, [&, uiThread] {
            freedOnUiThread += QThread::currentThread() == uiThread ? 1 : 0;
            ++freed;
        }, Qt::DirectConnection);
    };
    watchFreeing(view->document());

    topic->resize(700, 700);
    QTRY_COMPARE(view->width(), 700);
    // Drawn anew: the body changes (a mark or a translation would), then the zoom.
    view->setSourceHtml(view->sourceHtml() + QStringLiteral("<p>More</p>"));
    QTRY_VERIFY_WITH_TIMEOUT(view->renderCount() == 2, 30000);
    QCOMPARE(seen, QStringList{top});
    PageZoom::instance().zoomIn();
    QTRY_VERIFY_WITH_TIMEOUT(view->renderCount() == 3, 30000);
    QCOMPARE(seen, QStringList{top});
    QVERIFY(view->toPlainText().endsWith(QStringLiteral("More")));
    QVERIFY(view->findChild<QLabel *>(QStringLiteral("heldFrame"))->isHidden());

    QTRY_COMPARE(freed.load(), 1);
    watchFreeing(view->document());
    sampler.stop();
    delete topic;
    QTRY_COMPARE(freed.load(), 2);
    QCOMPARE(freedOnUiThread.load(), 2);
}

// A long page keeps only the parts near the window in its document; the rest
// stand there as empty blocks of their height. The reader must not tell:
// the page is as long, find, anchors, copying and marks reach all of it.
void ReaderComfortTest::longPageHoldsOnlyPartsNearTheWindow()
{
    DesktopHtmlWidgetView::setWindowedSize(64 * 1024);
    const QString body = bigBody(400 * 1024);
    const int section = bigBodySections(body);
    auto *topic = showTopicWithBody(*m_f, body);
    QVERIFY(QTest::qWaitForWindowExposed(m_f->window.get()));
    QTRY_VERIFY(topic->page());
    DesktopHtmlWidgetView *view = topic->page()->htmlView();
    QTRY_VERIFY_WITH_TIMEOUT(view->renderCount() == 1, 60000);
    QVERIFY(view->isWindowed());
    const PageParts &parts = view->pageParts();
    QVERIFY(parts.isComplete());
    QVERIFY(parts.size() > 10);
    QScrollBar *bar = view->verticalScrollBar();

    // The page in one piece, for reference.
    QTextDocument whole;
    whole.setDefaultFont(view->document()->defaultFont());
    whole.setDefaultStyleSheet(view->document()->defaultStyleSheet());
    whole.setDocumentMargin(0);
    // As the view renders it.
    HtmlRenderOptions options;
    options.colors = AppTheme::pageColors();
    options.fontScale = PageZoom::instance().factor();
    options.baseFontPixelSize = qRound(15 * options.fontScale);
    whole.setHtml(renderableHtml(view->controller()->state(), options));
    QCOMPARE(parts.text(0, parts.pageLength()), whole.toRawText());
    const auto sameHeight = [&](qreal width) {
        whole.setTextWidth(width);
        return qAbs(parts.measuredHeight() - whole.size().height()) < whole.size().height() / 100;
    };
    QVERIFY(sameHeight(view->document()->textWidth() - 20));
    QVERIFY(bar->maximum() + bar->pageStep() > parts.measuredHeight());

    // Each part in the document is its text, where the parts say it is.
    const auto partsInPlace = [&] {
        const QString text = view->document()->toRawText();
        for (int i = 0; i < parts.size(); ++i) {
            const QString expected = parts.isLoaded(i) ? parts.info(i).text : QString();
            if (text.mid(parts.documentStart(i), expected.size()) != expected)
                return false;
        }
        return true;
    };
    const auto loadedCount = [&] {
        int n = 0;
        for (int i = 0; i < parts.size(); ++i)
            n += parts.isLoaded(i) ? 1 : 0;
        return n;
    };
    QVERIFY(partsInPlace());
    QVERIFY(loadedCount() < parts.size() / 3);
    QVERIFY(view->document()->characterCount() < parts.pageLength() / 3);

    // Scrolled to the middle and the end, the parts there come in and those
    // left behind go out; the window never shows an empty stand-in.
    for (const int target : {bar->maximum() / 2, bar->maximum()}) {
        bar->setValue(target);
        const int part = parts.partAtHeight(bar->value() - 10);
        QTRY_VERIFY(parts.isLoaded(part));
        QTRY_VERIFY(!topBlockText(view).isEmpty());
        QVERIFY(partsInPlace());
        QVERIFY(loadedCount() < parts.size() / 3);
    }
    QVERIFY(!parts.isLoaded(parts.size() / 4));
    saveScreenshot(m_f->window.get(), QStringLiteral("long_page_end"));

    // Find counts the whole page; going to a match far above brings its part
    // in, and the marks sit on the matched text.
    FindBar *find = topic->page()->findBar();
    find->open();
    QTest::keyClicks(find->field(), QStringLiteral("roots"));
    QCOMPARE(find->matches().size(), section);
    const PageMatch match = find->matches().at(section / 3);
    QVERIFY(view->documentCursor(match).isNull());
    view->revealOnPage(match.position);
    QTRY_VERIFY(!view->documentCursor(match).isNull());
    QCOMPARE(view->documentCursor(match).selectedText(), QStringLiteral("roots"));
    const QRect shown = view->cursorRect(view->documentCursor(match));
    QVERIFY(shown.top() >= 0 && shown.bottom() < view->viewport()->height());
    QTRY_VERIFY(!view->extraSelections().isEmpty());
    for (const QTextEdit::ExtraSelection &mark : view->extraSelections())
        QCOMPARE(mark.cursor.selectedText().toLower(), QStringLiteral("roots"));
    find->close();

    // An anchor at the end, in a part that is out.
    QTRY_VERIFY(!parts.isLoaded(parts.size() - 1));
    view->revealAnchor(QStringLiteral("ref-40"));
    QTRY_VERIFY(parts.isLoaded(parts.size() - 1));
    QTRY_VERIFY(bar->value() > bar->maximum() * 9 / 10);

    // Copying everything gives the whole page, link text left out.
    view->selectAll();
    const QString copied = view->reportedSelection();
    QVERIFY(copied.startsWith(QStringLiteral("Long")) || copied.contains(QStringLiteral("Section 1 speaks of roots")));
    QVERIFY(copied.contains(QStringLiteral("Section %1 speaks of roots").arg(section)));
    QVERIFY(copied.contains(QStringLiteral("Closing words")));
    QVERIFY(!copied.contains(QStringLiteral("Source 40")));
    QVERIFY(!copied.contains(QStringLiteral("[2]")));

    // A mark at the end is written, and the page drawn anew keeps its place there.
    QVERIFY(markClosingWordsBold(*m_f, topic, view));
    QTRY_VERIFY_WITH_TIMEOUT(view->renderCount() == 2, 60000);
    QTRY_VERIFY(view->document()->find(QStringLiteral("Closing words")).charFormat().fontWeight() >= QFont::Bold);
    QVERIFY(bar->value() > bar->maximum() * 9 / 10);

    // Narrower, the parts that are out take their new heights.
    topic->resize(600, 700);
    QTRY_VERIFY_WITH_TIMEOUT(sameHeight(view->document()->textWidth() - 20), 60000);
}

void ReaderComfortTest::paintsWhilePagesPartsAndMarksChange_data()
{
    QTest::addColumn<bool>("windowed");
    QTest::newRow("whole page") << false;
    QTest::newRow("long page") << true;
}

// Paints on every turn while the page is drawn anew, parts of a long page
// come and go, and the find marks change: each new page replaces a document
// that the marks and the reader's selection point into.
void ReaderComfortTest::paintsWhilePagesPartsAndMarksChange()
{
    QFETCH(bool, windowed);
    if (windowed)
        DesktopHtmlWidgetView::setWindowedSize(64 * 1024);
    const QString body = bigBody(160 * 1024);
    auto *topic = showTopicWithBody(*m_f, body);
    QVERIFY(QTest::qWaitForWindowExposed(m_f->window.get()));
    QTRY_VERIFY(topic->page());
    DesktopHtmlWidgetView *view = topic->page()->htmlView();
    QTRY_VERIFY_WITH_TIMEOUT(view->renderCount() == 1, 30000);
    QCOMPARE(view->isWindowed(), windowed);
    FindBar *bar = topic->page()->findBar();
    bar->open();
    const QStringList needles{QStringLiteral("roots"), QStringLiteral("Water"), QStringLiteral("Section 1")};
    QScrollBar *scroll = view->verticalScrollBar();
    for (int round = 1; round <= 8; ++round) {
        const int renders = view->renderCount();
        view->setTextCursor(view->document()->find(QStringLiteral("Water")));
        view->setSourceHtml(body + QStringLiteral("<p>Round %1</p>").arg(round));
        QElapsedTimer clock;
        clock.start();
        for (int turn = 0; view->renderCount() == renders; ++turn) {
            QVERIFY2(clock.elapsed() < 30000, qPrintable(QStringLiteral("round %1").arg(round)));
            bar->field()->setText(needles.at(turn % needles.size()));
            scroll->setValue(scroll->maximum() * ((turn * 7) % 10) / 10);
            view->viewport()->repaint();
            QCoreApplication::processEvents();
        }
        view->viewport()->repaint();
    }
    QCOMPARE(view->findOnPage(QStringLiteral("Round 8")).size(), 1);
    bar->field()->setText(QStringLiteral("roots"));
    QTRY_COMPARE(bar->matches().size(), bigBodySections(body));
}
