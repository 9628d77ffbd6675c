/*
 * Drives the topic page through real widgets: links, selection menu, annotations, toolbar and
 * printing, reference dialogs, tab history, session restore and search marks. init gives each test
 * a fresh TopicFixture with seeded rows, and tests that need other content replace it. Helpers
 * turn words on the page into mouse positions and read colours back from the document, so the
 * checks follow what a reader sees. Taps and cleared selections wait on one shared debouncer,
 * which tests flush instead of waiting. Results that arrive on a later turn of the event loop are
 * polled with the QTRY macros.
 */
#include "test_runner.h"
#include "features/home/home_controller.h"
#include "features/home/menu_items.h"
#include "features/html_widget/page_find.h"
#include "features/home/home_session_keeper.h"
#include "features/home/views/home_view_navigator_body.h"
#include "features/html_widget/desktop_html_widget_controller.h"
#include "features/html_widget/views/desktop_html_widget_view.h"
#include "features/html_widget/views/html_widget_view.h"
#include "features/html_widget/views/selection_menu.h"
#include "features/reference/views/reference_view.h"
#include "features/search_list/search_list_controller.h"
#include "features/search_list/search_list_provider.h"
#include "features/topic/topic_controller.h"
#include "features/topic/topic_providers.h"
#include "features/topic/views/topic_toolbar.h"
#include "features/topic/views/topic_view.h"
#include "shared/services/local_db.h"
#include "shared/services/local_storage.h"
#include "shared/widgets/adaptive_dialog.h"
#include "shared/widgets/app_loading_indicator.h"
#include "topic_tests.h"
#include "utils/exception.h"
#include "utils/run_async.h"
#include "utils/url_launcher.h"
#include "shared/widgets/app_snackbar_view.h"
#include <QMenu>
#include <QAction>
#include <sqlite3.h>

#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include "utils/theme.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QCoro/QCoroNetworkReply>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPushButton>
#include <QScrollBar>
#include <QTcpSocket>
#include <QScopeGuard>
#include <QTest>
#include <QTextBlock>
#include <QAbstractTextDocumentLayout>
#include <QTextDocument>

using namespace quillion;

namespace {
// Topics and references the page tests click through.
const QString kPageSql = QStringLiteral(R"SQL(
INSERT INTO xenon_data (id, parent, title, body) VALUES
 (7, 830, 'Seven', '<p>Topic seven.</p>'),
 (100, 830, 'Links', '<p>Eat <a href="12">iron</a>, read <a href="reference:7">the source</a>, <a href="7">seven</a>, <a href="8">eight</a>, <a href="#r1">a note</a>, <a href="https://example.org/">the web</a>.</p><p>Notes: <a id="r1" href="7">[1]</a></p>'),
 (200, 830, 'Marks', '<p>Alpha one</p><p>Beta <a href="12">two</a> three</p><p>Gamma four, Alpha again.</p>'),
 (201, 830, 'Fish <&> Chips', '<p>Fried.</p>');
INSERT INTO xenon_reference (id, title, body) VALUES
 (12, 'Reference twelve', '<p>Cited as twelve.</p>');
)SQL");

// Builds reference 9 with 150 paragraphs, more than the dialog can show at once. The text goes
// straight between SQL quotes, so it must not contain a single quote.
QString longReferenceSql()
{
    QString body;
    for (int i = 1; i <= 150; ++i)
        body += QStringLiteral("<p>Source line %1 of a long list of sources.</p>").arg(i);
    return QStringLiteral("INSERT INTO xenon_reference (id, title, body) VALUES (9, 'Long', '%1');").arg(body);
}

// Finds a reference whose dialog is still open. A dialog that is already closing is skipped, so a
// test can check for "closed" without waiting for the widget to be destroyed. Returns null when
// there is none.
ReferenceView *openReference(QWidget *window)
{
    const auto views = window->findChildren<ReferenceView *>();
    for (ReferenceView *v : views) {
        const AdaptiveDialog *dialog = AdaptiveDialog::of(v);
        if (dialog && !dialog->isClosing())
            return v;
    }
    return nullptr;
}

// Deletes the dialogs at once instead of closing them, so no closing dialog is left over for the
// next step. findChildren returns its own list, which the deletions do not change.
void closeDialogs(QWidget *window)
{
    for (AdaptiveDialog *d : window->findChildren<AdaptiveDialog *>())
        delete d;
}

// Sends the context menu event straight to the viewport and returns the popup that came up, or
// null if that popup is not a SelectionMenu. The default point serves tests that do not care where
// the menu opens.
SelectionMenu *openMenu(DesktopHtmlWidgetView *view, QPoint at = {40, 60})
{
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, view->viewport()->mapToGlobal(at));
    QApplication::sendEvent(view->viewport(), &event);
    return qobject_cast<SelectionMenu *>(QApplication::activePopupWidget());
}

// Returns the background colour of the given occurrence of a text, counted from 0. An invalid
// colour means there are too few occurrences or the text has no background, so an unmarked passage
// compares equal to QColor().
QColor backgroundAt(DesktopHtmlWidgetView *view, const QString &text, int occurrence = 0)
{
    QTextCursor found;
    int from = 0;
    // Each round continues after the previous match. In topic 200, "Alpha" with occurrence 1 first
    // finds "Alpha one", then goes on from its end to "Alpha again".
    for (int i = 0; i <= occurrence; ++i) {
        found = view->document()->find(text, from, QTextDocument::FindCaseSensitively);
        if (found.isNull())
            return {};
        from = found.selectionEnd();
    }
    QTextCursor inside(view->document());
    // charFormat describes the character before the cursor. One step into the match reads its
    // first character; at the start itself the format could be that of the text in front.
    inside.setPosition(found.selectionStart() + 1);
    const QBrush brush = inside.charFormat().background();
    return brush.style() == Qt::NoBrush ? QColor() : brush.color();
}

// Fetches a URL and returns the body. The network manager and the contentType target are used
// after the suspension, so both must outlive the task.
QCoro::Task<QByteArray> httpGet(QNetworkAccessManager &network, QUrl url, QByteArray *contentType)
{
    QNetworkReply *reply = network.get(QNetworkRequest(url));
    auto finished = qCoro(reply).waitForFinished();
    co_await std::move(finished);
    *contentType = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
    // Read before deleteLater, since the data goes with the reply. The caller of get owns the
    // reply and has to release it.
    const QByteArray body = reply->readAll();
    reply->deleteLater();
    co_return body;
}

// Where a drag must start (before the text) or end (after it), in viewport coordinates.
QPoint edgeOf(DesktopHtmlWidgetView *view, const QString &text, bool start)
{
    const QTextCursor found = view->document()->find(text, 0, QTextDocument::FindCaseSensitively);
    QTextCursor at(view->document());
    // The first match counts. Setting a bare position leaves the cursor without a selection, so
    // cursorRect below describes exactly one edge of the text.
    at.setPosition(start ? found.selectionStart() : found.selectionEnd());
    const QRect r = view->cursorRect(at);
    // One pixel inside the text is still nearest to the wanted edge, so a press or release there
    // puts the cursor at that edge and not one character further.
    return QPoint(r.left() + (start ? 1 : -1), r.center().y());
}

// Tells whether something listens on the local port. The operating system completes the connection
// for a listening socket, so this works although the blocked thread handles no events meanwhile.
bool acceptsConnections(quint16 port)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    return socket.waitForConnected(1000);
}
}

void TopicPageTest::initTestCase() { AppTheme::loadFonts(); }

// The debouncer does not belong to the fixture. A tap left waiting by an earlier test would
// otherwise fire into the new one.
void TopicPageTest::init()
{
    htmlWidgetDebouncer().cancel();
    m_f = std::make_unique<TopicFixture>(kPageSql + longReferenceSql());
}

// A failed check returns early and can leave a menu open. It is closed while the window it was
// opened over still exists.
void TopicPageTest::cleanup()
{
    if (QWidget *popup = QApplication::activePopupWidget())
        popup->close();
    m_f.reset();
}

// In the tabs column each pair of brackets is one tab with its history, and the star marks the
// current entry: "[100 12*]" is one tab that went from 100 to 12. A reference of -1 means that no
// dialog opens.
void TopicPageTest::linkClicks_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<int>("clicks");
    QTest::addColumn<QString>("tabs");
    QTest::addColumn<int>("reference");

    QTest::newRow("one click: topic in place, later") << "iron" << 1 << "[100 12*]" << -1;
    QTest::newRow("two clicks: topic on a new tab, at once") << "iron" << 2 << "[100*] [12*]" << -1;
    // The "reference:" prefix decides before the number is looked up among the topics, so topic 7
    // stays closed.
    QTest::newRow("reference link, though topic 7 exists") << "the source" << 1 << "[100*]" << 7;
    QTest::newRow("bare number of a topic") << "seven" << 1 << "[100 7*]" << -1;
    // No topic has the id 8, so the same kind of bare link falls through to a reference dialog.
    QTest::newRow("bare number without a topic") << "eight" << 1 << "[100*]" << 8;
    // "#r1" leads to the element with that id, whose href is "7". Reached this way the number
    // means a reference, whereas the bare link "seven" above opens topic 7.
    QTest::newRow("anchor: the href of the anchor with that id") << "a note" << 1 << "[100*]" << 7;
    // A web link in the text opens neither a tab nor a dialog, and linkClicks also checks that no
    // browser is asked for.
    QTest::newRow("external address") << "the web" << 1 << "[100*]" << -1;
}

// Clicks one link of topic 100 once or twice and compares the tabs and the open reference with the
// row. A single click must first be seen to do nothing, then to act once the debouncer runs.
void TopicPageTest::linkClicks()
{
    QFETCH(QString, link);
    QFETCH(int, clicks);
    QFETCH(QString, tabs);
    QFETCH(int, reference);

    // Catches web addresses before the first click, so an attempt to open one is recorded instead
    // of starting a browser.
    UrlCatcher browser;
    browser.listen({QStringLiteral("http"), QStringLiteral("https")});
    m_f->home->openTopic(100);
    TopicView *topic = m_f->showTopic(100);
    QVERIFY(topic);
    DesktopHtmlWidgetView *view = TopicFixture::htmlView(topic);
    const QPoint at = pointOf(view, link);
    QVERIFY(view->viewport()->rect().contains(at));
    QCOMPARE(view->anchorAt(at).isEmpty(), false);

    // The tap delay is driven by the test: a single tap waits until the
    // debouncer runs out, a second tap while it waits acts at once.
    Debouncer &taps = htmlWidgetDebouncer();
    const int delay = taps.milliseconds();
    // A minute is long enough that the delay cannot end by itself during the test, so the pending
    // tap runs when flush says so.
    taps.setMilliseconds(60000);
    // The delay is shared by all tests. The guard restores it even when a failed check leaves the
    // function early.
    const auto restore = qScopeGuard([&taps, delay] { taps.setMilliseconds(delay); });
    for (int i = 0; i < clicks; ++i)
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    if (clicks == 2) {
        // Nothing waits on the debouncer; nothing opens in place afterwards either.
        QVERIFY(!taps.isPending());
        QTRY_COMPARE(m_f->tabs(), tabs);
    } else {
        // Gives an action that came too early the chance to show itself, so the checks below can
        // catch it.
        QCoreApplication::processEvents();
        QVERIFY(taps.isPending());
        QCOMPARE(m_f->tabs(), QStringLiteral("[100*]"));
        QVERIFY(!openReference(m_f->window.get()));
        taps.flush();
    }
    QTRY_COMPARE(m_f->tabs(), tabs);
    // An expected dialog may need a few turns to appear. When none is expected, the comparison
    // below runs directly against -1.
    if (reference >= 0)
        QTRY_VERIFY(openReference(m_f->window.get()));
    ReferenceView *dialog = openReference(m_f->window.get());
    QCOMPARE(dialog ? dialog->referenceId() : -1, reference);
    QVERIFY(browser.urls.isEmpty());
    // Both ways end with the tap count cleared. A count left over would turn the next single click
    // into a second one.
    QCOMPARE(view->tapCounter(), std::nullopt);
    // The page keeps its text.
    QVERIFY(view->toPlainText().contains(QStringLiteral("Eat iron")));
}

// Checks the event order of a real double click, where the second press arrives as a double-click
// event, and that the tap count starts anew afterwards.
void TopicPageTest::doubleClickThenSingleClickAgain()
{
    m_f->home->openTopic(100);
    TopicView *topic = m_f->showTopic(100);
    QVERIFY(topic);
    DesktopHtmlWidgetView *view = TopicFixture::htmlView(topic);
    const QPoint at = pointOf(view, QStringLiteral("iron"));
    // Through the window, as the system delivers it: press, release, press, double click, release.
    QWidget *window = view->window();
    Debouncer &taps = htmlWidgetDebouncer();
    const int delay = taps.milliseconds();
    taps.setMilliseconds(60000);
    const auto restore = qScopeGuard([&taps, delay] { taps.setMilliseconds(delay); });
    // The click goes to the native window, so the position has to be translated from viewport to
    // window coordinates.
    QTest::mouseDClick(window->windowHandle(), Qt::LeftButton, {}, view->viewport()->mapTo(window, at));
    QTRY_COMPARE(m_f->tabs(), QStringLiteral("[100*] [12*]"));
    // Nothing is left waiting to open in place as well.
    QVERIFY(!taps.isPending());
    // The next single click waits again and opens in place (the tab whose history holds 12).
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    QCoreApplication::processEvents();
    QVERIFY(taps.isPending());
    // Still the tabs of the double click: the new single tap is waiting and has not opened
    // anything yet.
    QCOMPARE(m_f->tabs(), QStringLiteral("[100*] [12*]"));
    taps.flush();
    QTRY_COMPARE(m_f->tabs(), QStringLiteral("[100*] [12 12*]"));

    // A press on a link never starts a selection, whatever the mouse does after.
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, at);
    // The move is far longer than a click's jitter. On plain text it would select several words.
    QTest::mouseMove(view->viewport(), at + QPoint(200, 40));
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, at + QPoint(200, 40));
    QVERIFY(!view->textCursor().hasSelection());
}

// Topic 12 and reference 12 share a number. If their widgets also shared a controller, opening the
// dialog would replace the text of the page behind it.
void TopicPageTest::referenceDialogHasItsOwnController()
{
    TopicView *topic = m_f->showTopic(12);
    QVERIFY(topic);
    DesktopHtmlWidgetView *page = TopicFixture::htmlView(topic);
    auto pageController = m_f->registry->topicReading().desktopHtmlWidgetController(12);
    // Snapshots of the prepared HTML and the visible text, taken before the dialog opens and
    // compared after its work is done.
    const QString prepared = pageController->state();
    const QString pageText = page->toPlainText();

    ReferenceView::open(m_f->window.get(), *m_f->registry, 12);
    ReferenceView *dialog = nullptr;
    // The assignment sits inside the polled condition because the view, its text widget and the
    // first rendering appear one after the other.
    QTRY_VERIFY((dialog = openReference(m_f->window.get())) && dialog->htmlView()
                && dialog->htmlView()->renderCount() > 0);
    QVERIFY(dialog->htmlView()->controller() != pageController);
    QCOMPARE(dialog->htmlView()->toPlainText(), QStringLiteral("Reference twelve\nCited as twelve."));
    // Lets updates that are still queued reach the page first. Comparing straight away could pass
    // before a wrong one arrives.
    runQueuedWork();
    QCOMPARE(pageController->state(), prepared);
    QCOMPARE(page->toPlainText(), pageText);
    QVERIFY(dialog->width() <= 800);

    // A reference that cannot be read says so; Close still closes.
    closeDialogs(m_f->window.get());
    ReferenceView::open(m_f->window.get(), *m_f->registry, 404);
    // No reference has the id 404. The dialog still opens, with an error label in place of the
    // text.
    QTRY_VERIFY((dialog = openReference(m_f->window.get())) && dialog->findChild<QLabel *>(QStringLiteral("referenceError")));
    QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("referenceError"))->text(),
             QStringLiteral("Selected reference not found"));
    QTest::mouseClick(dialog->closeButton(), Qt::LeftButton);
    QTRY_VERIFY(!openReference(m_f->window.get()));
}

// Checks that a text too long for the dialog scrolls by itself and does not push the Close button
// out of the box.
void TopicPageTest::longReferenceScrollsAboveClose()
{
    m_f->window->resize(1000, 700);
    m_f->window->show();
    // Positions and visibility are compared below, so the window has to be really on screen with
    // its layout done.
    QVERIFY(QTest::qWaitForWindowExposed(m_f->window.get()));
    AdaptiveDialog *dialog = ReferenceView::open(m_f->window.get(), *m_f->registry, 9);
    ReferenceView *reference = nullptr;
    QTRY_VERIFY((reference = openReference(m_f->window.get())) && reference->htmlView()
                && reference->htmlView()->renderCount() > 0);
    DesktopHtmlWidgetView *text = reference->htmlView();
    QVERIFY(text->verticalScrollBar()->maximum() > 0);
    // Scrolled to the end, the case where a button placed inside the scrolled text would have
    // moved.
    text->verticalScrollBar()->setValue(text->verticalScrollBar()->maximum());
    // Close stays inside the dialog's box, below the text.
    QPushButton *close = reference->closeButton();
    QVERIFY(close->isVisible());
    const QRect closeInBox(close->mapTo(dialog->box(), QPoint(0, 0)), close->size());
    QVERIFY(dialog->box()->rect().contains(closeInBox));
    // Mapping the point at the text's full height gives the first row below it. Close may start
    // there at the earliest, so the two do not overlap.
    QVERIFY(closeInBox.top() >= text->mapTo(dialog->box(), QPoint(0, text->height())).y());
    QVERIFY(dialog->box()->width() <= 800);
    QTest::mouseClick(close, Qt::LeftButton);
    QTRY_VERIFY(!openReference(m_f->window.get()));
}

// Follows the print server through the life of a topic's controller: it answers while some tab
// shows the topic and stops listening once the last one is gone.
void TopicPageTest::printServerAnswersAndClosesWithTheLastTab()
{
    // Registers the topic feature with the home plugins, so that the navigator body can build
    // topic pages for the tabs.
    registerTopic(*m_f->registry, m_f->registry->homePlugins());
    auto *body = new HomeViewNavigatorBody(*m_f->registry, m_f->home, m_f->window.get());
    body->resize(1000, 800);
    m_f->window->show();
    HomeController &home = *m_f->home;
    // Two tabs showing topic 201: [201 13] gone back to 201, and [201].
    home.openTopic(201);
    home.openTopic(13);
    home.openTopicOnNewTab(201);
    home.previousTab();
    // Going back moves the star and keeps the later entry, so [201 13*] becomes [201* 13] and both
    // tabs now show 201.
    home.openedTopicGoBack();
    QCOMPARE(m_f->tabs(), QStringLiteral("[201* 13] [201*]"));
    TopicReadingProviders &providers = m_f->registry->topicReading();
    // Peeking proves that the tabs created the controller. Asking with topicController would have
    // made one in any case.
    std::shared_ptr<TopicController> controller = providers.peekTopicController(201);
    QVERIFY(controller);
    // The print state gets its data once the server is bound, and that data is the address to
    // open.
    QTRY_VERIFY(controller->state().printAvaibility.hasData());
    const QUrl address(controller->state().printAvaibility.value());
    QCOMPARE(address.host(), QStringLiteral("127.0.0.1"));
    QVERIFY(address.port() >= 8000 && address.port() <= 8999);
    const quint16 port = quint16(address.port());

    // The launched address gets the document, title escaped (other paths get 404).
    QNetworkAccessManager network;
    QVERIFY(address.path().size() > 30);
    // A query string after the path must not matter: "?x=1" gets the same document as the plain
    // address.
    for (const QString &query : {QString(), QStringLiteral("?x=1")}) {
        QByteArray type;
        const QByteArray page = waitTask(httpGet(network, QUrl(address.toString() + query), &type));
        QCOMPARE(QString::fromUtf8(page), controller->printHtml());
        QCOMPARE(type, QByteArrayLiteral("text/html; charset=utf-8"));
    }
    QVERIFY(controller->printHtml().contains(QStringLiteral("<title>Fish &lt;&amp;&gt; Chips</title>")));
    QVERIFY(controller->printHtml().contains(QStringLiteral("<p>Fried.</p>")));

    // Printing opens the address in the browser.
    UrlCatcher browser;
    browser.listen({QStringLiteral("http")});
    waitTask(controller->print());
    QCOMPARE(browser.urls, QList<QUrl>{address});

    // The test's own pointer goes first. It would keep the controller, and with it the server,
    // alive after the tabs are gone.
    controller.reset();
    // The index counts from 0, so this closes the second tab. The first still shows 201, which is
    // why the server has to go on answering.
    home.removeTopicTab(1);
    runQueuedWork();
    QVERIFY(providers.peekTopicController(201));
    QVERIFY(acceptsConnections(port));
    home.removeTopicTab(0);
    QTRY_VERIFY(!providers.peekTopicController(201));
    QVERIFY(!acceptsConnections(port));
}

// The page's text and its top inset arrive in one edit: the layout the reader
// sees has the title below the floating toolbar, at the page's width, and it
// stays so when the topic is shown anew.
void TopicPageTest::textStartsBelowTheToolbar()
{
    TopicView *topic = m_f->showTopic(201);
    QVERIFY(topic);
    DesktopHtmlWidgetView *view = topic->page()->htmlView();
    // The first pass measures the page as it opened, the second the same page after new text was
    // set.
    for (int pass = 0; pass < 2; ++pass) {
        QTextDocument *document = view->document();
        const QRectF title = document->documentLayout()->blockBoundingRect(document->firstBlock());
        QVERIFY2(title.top() >= TopicToolbar::toolbarHeight, qPrintable(QString::number(title.top())));
        QVERIFY(title.height() > 0);
        // A text width that differs from the viewport would mean that the page was laid out before
        // it had its final size.
        QCOMPARE(document->textWidth(), double(view->viewport()->width()));
        // A click on the title's line lands in the title.
        const QPoint inTitle(int(title.left() + 20), int(title.center().y()) - view->verticalScrollBar()->value());
        // The position is relative to the viewport, hence the scroll value taken off above.
        // Hitting the first block shows that layout and mouse positions agree.
        QVERIFY(view->cursorForPosition(inTitle).block() == document->firstBlock());
        if (pass == 0) {
            // Remembered before the change. Without waiting for a higher count the second pass
            // could measure the old layout again.
            const int renders = view->renderCount();
            topic->page()->setTopic(Topic{201, QStringLiteral("Fish <&> Chips"), QStringLiteral("<p>Fried again.</p>"), {}});
            QTRY_VERIFY(view->renderCount() > renders);
        }
    }
}

// A state change that keeps the topic (printing made ready, marks loaded)
// must not leave the page held twice: for a long topic each copy is megabytes.
void TopicPageTest::sameTopicKeepsOnePageCopy()
{
    TopicView *topic = m_f->showTopic(201);
    QVERIFY(topic);
    // Printing becoming ready is itself a state change that keeps the topic, so waiting for it
    // covers the first case.
    QTRY_VERIFY(topic->controller()->state().printAvaibility.hasData());
    DesktopHtmlWidgetView *view = topic->page()->htmlView();
    QTRY_VERIFY(view->renderCount() > 0);
    auto *widget = topic->page()->findChild<HtmlWidgetView *>();
    QVERIFY(widget);
    // QString shares its buffer between copies. isSharedWith tells one buffer in two places from
    // two buffers with equal text.
    QVERIFY(widget->html().isSharedWith(view->sourceHtml()));
    // The same text in strings of its own, as a fresh read of the row gives.
    const Topic shown = topic->controller()->state().topic.value();
    // Constructing from a pointer and a length copies the characters, so the new topic is equal to
    // the shown one without sharing its memory.
    const Topic again{shown.id, QString(shown.title.constData(), shown.title.size()),
                      QString(shown.body.constData(), shown.body.size()), shown.children};
    // Guards the setup: if the strings were shared, the check after setTopic would pass without
    // proving anything.
    QVERIFY(!again.body.isSharedWith(shown.body));
    const int renders = view->renderCount();
    topic->page()->setTopic(again);
    QVERIFY(widget->html().isSharedWith(view->sourceHtml()));
    QCoreApplication::processEvents();
    // Equal text must not be rendered again either, so the count is the same even after the queued
    // events have run.
    QCOMPARE(view->renderCount(), renders);
}

// Without its style sheet the print document cannot be made. The topic still shows, and the print
// button carries the error instead of disappearing.
void TopicPageTest::printingImpossibleWithoutStyleSheet()
{
    // Removed before the topic is opened, because the controller prepares printing as part of its
    // start.
    QVERIFY(QFile::remove(m_f->app.assetsRoot() + QStringLiteral("/assets/css.css")));
    LogCapture log;
    TopicView *topic = m_f->showTopic(201);
    QVERIFY(topic);
    auto controller = topic->controller();
    QTRY_VERIFY(controller->state().printAvaibility.hasError());
    QVERIFY(log.contains(QStringLiteral("init TopicController")));
    TopicToolbarItem *print = topic->page()->toolbar()->printItem();
    QVERIFY(print->isVisible());
    QVERIFY(!print->isEnabled());
    // The button stays visible but disabled and crossed out, and its tooltip gives the reason.
    QVERIFY(print->isCrossedOut());
    QCOMPARE(print->toolTip(), QStringLiteral("Unknown error occured"));
    // The disabled button is not the only barrier: calling print directly fails as well.
    QVERIFY_THROWS_EXCEPTION(AppException, waitTask(controller->print()));
}

// Follows one selection from the drag through the stored state, the clipboard and the menu to its
// delayed clearing.
void TopicPageTest::selectionReportsAndMenu()
{
    TopicView *topic = m_f->showTopic(200);
    QVERIFY(topic);
    DesktopHtmlWidgetView *view = TopicFixture::htmlView(topic);
    auto controller = topic->controller();

    // A drag over three paragraphs: their parts joined by single spaces, link text left out.
    const QPoint from = edgeOf(view, QStringLiteral("one"), true);
    const QPoint to = edgeOf(view, QStringLiteral("Gamma"), false);
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, from);
    QTest::mouseMove(view->viewport(), to);
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, to);
    QVERIFY(view->textCursor().hasSelection());
    // The drag covers "one", "Beta two three" and "Gamma". The link text "two" drops out and
    // single spaces join the rest, giving "one Beta three Gamma".
    QCOMPARE(controller->state().textSelection.value_or(QStringLiteral("<none>")), QStringLiteral("one Beta three Gamma"));
    QCOMPARE(controller->state().textSelection, std::optional<QString>(QStringLiteral("one Beta three Gamma")));
    view->copy();
    // The clipboard gets the reported text and not the raw selection, which would contain the link
    // text and the paragraph breaks.
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("one Beta three Gamma"));

    SelectionMenu *menu = openMenu(view);
    QVERIFY(menu);
    // The order matters as well: the standard entries, then the look-up with the selected text,
    // then one entry for each annotation type.
    QCOMPARE(menu->labels(), (QStringList{QStringLiteral("Copy"), QStringLiteral("Select all"),
                                          QStringLiteral("Look up one Beta three Gamma"), QStringLiteral("Highlight"),
                                          QStringLiteral("Bold"), QStringLiteral("Italic"), QStringLiteral("Underline"),
                                          QStringLiteral("Strike-through")}));
    menu->close();

    // Cleared: reported 300 ms later, unless a new selection comes first.
    QTextCursor none = view->textCursor();
    // A cursor without a selection, used twice below: once for a clear that is overtaken and once
    // for one that runs.
    none.clearSelection();
    view->setTextCursor(none);
    QVERIFY(htmlWidgetDebouncer().isPending());
    runQueuedWork();
    // The clear is waiting and the state keeps the old text, so a selection that vanishes for a
    // moment does not reach the controller.
    QVERIFY(controller->state().textSelection.has_value());
    selectText(view, QStringLiteral("Gamma"), QStringLiteral("four"));
    // The new selection cancels the waiting clear. Otherwise the clear would run later and wipe
    // out "Gamma four".
    QVERIFY(!htmlWidgetDebouncer().isPending());
    QTRY_COMPARE(controller->state().textSelection, std::optional<QString>(QStringLiteral("Gamma four")));
    // The clear, once its 300 ms are up (driven, not waited for).
    view->setTextCursor(none);
    QVERIFY(htmlWidgetDebouncer().isPending());
    htmlWidgetDebouncer().flush();
    QTRY_COMPARE(controller->state().textSelection, std::nullopt);

    // Nothing selected and nothing stored: only the standard entries, Copy disabled.
    menu = openMenu(view);
    QVERIFY(menu);
    // With no stored annotation there is nothing to remove and with no selection nothing to look
    // up or mark, so both groups are missing.
    QCOMPARE(menu->labels(), (QStringList{QStringLiteral("Copy"), QStringLiteral("Select all")}));
    QVERIFY(!menu->button(QStringLiteral("Copy"))->isEnabled());
    menu->close();
}

// Covers a toolbar created while printing is still being prepared, then its fixed place on the
// page, then the way from the selection menu to the search.
void TopicPageTest::toolbarNotesAndLookUp()
{
    // The toolbar made while the print server is not bound yet.
    auto controller = m_f->registry->topicReading().topicController(200);
    TopicToolbar toolbar(*m_f->registry, controller);
    toolbar.show();
    // No event has been handled since the controller was made, so its loading state is still the
    // one shown here.
    QVERIFY(toolbar.printSpinner()->isVisible());
    QVERIFY(!toolbar.printItem()->isVisible());
    QTest::mouseClick(toolbar.notesItem(), Qt::LeftButton);
    QVERIFY(m_f->home->state().notesSidebarOpen);
    // Features not registered here add no items.
    QVERIFY(!toolbar.item(QStringLiteral("translateItem")));
    // Polling runs the event loop, which lets the print server bind. The spinner then gives way to
    // the print item.
    QTRY_VERIFY(toolbar.printItem()->isVisible());
    QVERIFY(!toolbar.printSpinner()->isVisible());
    QVERIFY(toolbar.printItem()->isEnabled());
    QCOMPARE(toolbar.printItem()->toolTip(), QStringLiteral("Print"));

    TopicView *topic = m_f->showTopic(200, {900, 600});
    QVERIFY(topic);
    TopicToolbar *floating = topic->page()->toolbar();
    QCOMPARE(floating->geometry().top(), 10);
    // QRect::right() is x plus width minus 1, hence the extra 1. On a page 900 wide it is 879,
    // which leaves a gap of 20.
    QCOMPARE(topic->page()->width() - floating->geometry().right() - 1, 20);
    QCOMPARE(floating->height(), 35);

    // "Look up" hands the selection to the search, and the page marks the query.
    DesktopHtmlWidgetView *view = TopicFixture::htmlView(topic);
    selectText(view, QStringLiteral("Gamma"), QStringLiteral("four"));
    SelectionMenu *menu = openMenu(view);
    QVERIFY(menu);
    QTest::mouseClick(menu->button(QStringLiteral("Look up Gamma four")), Qt::LeftButton);
    // Looking up also switches to the search destination, which has index 1 in the navigation
    // rail.
    QCOMPARE(m_f->home->state().navigationRailIndex, 1);
    QCOMPARE(m_f->registry->searchController().controller()->currentQuery(), QStringLiteral("Gamma four"));
    // Yellow is the mark of the search query. The line below makes sure that other text stays
    // without a background.
    QTRY_COMPARE(backgroundAt(view, QStringLiteral("Gamma four")), QColor(0xff, 0xff, 0));
    QCOMPARE(backgroundAt(view, QStringLiteral("Alpha one")), QColor());
}

namespace {
// Runs one toggle and records its result when it ends. The controller and the annotation are
// passed by value, so they live in the coroutine while it is suspended; the results list belongs
// to the caller and must outlive it.
QCoro::Task<void> toggleInto(std::shared_ptr<TopicController> controller, Annotation annotation, QList<bool> *results)
{
    QCoro::Task<bool> running = controller->addOrRemoveAnnoation(annotation);
    const bool changed = co_await std::move(running);
    results->append(changed);
}

// Always for topic 200 and without a creation time, as the tests compare text, type and row count
// but not dates.
Annotation mark(const char *text, AnnotationType type)
{
    Annotation a;
    a.text = QString::fromUtf8(text);
    a.type = type;
    a.dataId = 200;
    return a;
}
}

// Two toggles overlap on one body. If each wrote back its own copy of the text it started from,
// the second write would erase the first one's mark.
void TopicPageTest::twoTogglesAtOnceKeepBothMarks()
{
    const QString original = m_f->storedBody(200);
    TopicView *topic = m_f->showTopic(200);
    QVERIFY(topic);
    const std::shared_ptr<TopicController> controller = topic->controller();
    // Asks the database anew on every call, so the count reflects what is stored and not what the
    // controller holds in memory.
    const auto rowCount = [this] {
        return waitTask(m_f->registry->localDb().rawQuery(
                            QStringLiteral("SELECT * FROM xenon_annotation2 WHERE data_id = 200")))
            .size();
    };

    // Both start from the same body; neither may drop the other's mark.
    QList<bool> results;
    runDetached(toggleInto(controller, mark("Beta", AnnotationType::highlight), &results));
    // Started without waiting for the first, so the two are under way together.
    runDetached(toggleInto(controller, mark("Gamma four", AnnotationType::bold), &results));
    QTRY_COMPARE(results.size(), 2);
    QCOMPARE(results, (QList<bool>{true, true}));
    const QString marked = m_f->storedBody(200);
    QVERIFY2(marked.contains(QStringLiteral("<span class=\"highlight\">Beta</span>")), qPrintable(marked));
    QVERIFY2(marked.contains(QStringLiteral("<span class=\"bold\">Gamma four</span>")), qPrintable(marked));
    QCOMPARE(rowCount(), 2);
    QCOMPARE(controller->state().annotations->length(), 2);

    // Removing both at once gives the original body back, with no row left.
    results.clear();
    // The same call with the same text and type now removes, because the controller already has
    // that annotation.
    runDetached(toggleInto(controller, mark("Beta", AnnotationType::highlight), &results));
    runDetached(toggleInto(controller, mark("Gamma four", AnnotationType::bold), &results));
    QTRY_COMPARE(results.size(), 2);
    QCOMPARE(results, (QList<bool>{true, true}));
    // The stored text has to match character by character, so removing a mark leaves no empty tags
    // or changed entities behind.
    QCOMPARE(m_f->storedBody(200), original);
    QCOMPARE(rowCount(), 0);
}

void TopicPageTest::largeBodyRendersAndShowsRenderFailures()
{
    // Past the size that is adapted on a worker.
    QString body;
    // The loop is bounded by size and not by count: it stops once the body has reached 204800
    // characters, and the last word goes after that.
    for (int i = 0; body.size() < 200 * 1024; ++i)
        body += QStringLiteral("<p>Paragraph %1 of a long topic about roots and leaves.</p>").arg(i);
    body += QStringLiteral("<p>Lastword</p>");
    // Changed before the topic is opened, so the page loads the long body. The text is bound as a
    // parameter and needs no quoting.
    waitTask(m_f->registry->localDb().rawQuery(QStringLiteral("UPDATE xenon_data SET body = ? WHERE id = 200"),
                                               QVariantList() << body));
    TopicView *topic = m_f->showTopic(200);
    QVERIFY(topic);
    DesktopHtmlWidgetView *view = TopicFixture::htmlView(topic);
    QTRY_VERIFY(view->toPlainText().contains(QStringLiteral("Lastword")));
    QVERIFY(view->renderFailure().isEmpty());

    // A failure on the worker shows on the page instead of a blank one.
    DesktopHtmlWidgetView::setRendererForTests(
        [](const QString &, const HtmlRenderOptions &) -> QString { throw AppException(QStringLiteral("Broken page")); });
    // A new search term makes the page render again, this time through the renderer that throws.
    view->controller()->highlightSearch(QStringLiteral("roots"));
    QTRY_COMPARE(view->renderFailure(), QStringLiteral("Broken page"));
    // An empty function brings the normal renderer back. The override is static, so it would
    // otherwise reach the pages of later tests.
    DesktopHtmlWidgetView::setRendererForTests({});
    QVERIFY(view->toPlainText().contains(QStringLiteral("Something went wrong")));
    QVERIFY(view->toPlainText().contains(QStringLiteral("Broken page")));
}

// Takes two marks through the whole way: menu, page, body, annotation rows, a restart and removal,
// and ends with the body it started from.
void TopicPageTest::annotationRoundTrip()
{
    const QString original = m_f->storedBody(200);
    TopicView *topic = m_f->showTopic(200);
    QVERIFY(topic);
    DesktopHtmlWidgetView *view = TopicFixture::htmlView(topic);

    // The second "Alpha": the mark lands where the page shows the selection.
    selectText(view, QStringLiteral("Alpha again"), QStringLiteral("again"));
    // find returns a cursor that selects exactly the match, so the selection is the whole phrase
    // "Alpha again" and nothing around it.
    QTextCursor cursor = view->document()->find(QStringLiteral("Alpha again"));
    view->setTextCursor(cursor);
    SelectionMenu *menu = openMenu(view);
    QVERIFY(menu);
    QTest::mouseClick(menu->button(QStringLiteral("Highlight")), Qt::LeftButton);
    QTRY_COMPARE(backgroundAt(view, QStringLiteral("Alpha"), 1), QColor(0xff, 0xff, 0));
    // The first "Alpha" must stay plain. A search for the bare word in the body would have marked
    // the wrong place.
    QCOMPARE(backgroundAt(view, QStringLiteral("Alpha"), 0), QColor());

    // Across paragraphs and through a link.
    selectText(view, QStringLiteral("Beta"), QStringLiteral("Gamma"));
    menu = openMenu(view);
    QVERIFY(menu);
    QTest::mouseClick(menu->button(QStringLiteral("Bold")), Qt::LeftButton);
    QTRY_COMPARE(topic->controller()->state().annotations->length(), 2);
    // find leaves the cursor at the end of "three", where charFormat describes the word's last
    // letter.
    QTRY_VERIFY(view->document()->find(QStringLiteral("three")).charFormat().fontWeight() >= QFont::Bold);
    const QString marked = m_f->storedBody(200);
    QVERIFY(marked.contains(QStringLiteral("four, <span class=\"highlight\">Alpha again</span>.")));
    // A mark that runs through a link is split: the link's text gets a span of its own inside the
    // link.
    QVERIFY(marked.contains(QStringLiteral("<span class=\"bold\">two</span>")));
    // Sorted by id, so the rows come in the order in which the marks were made.
    const DbRows rows = waitTask(m_f->registry->localDb().rawQuery(
        QStringLiteral("SELECT text, type FROM xenon_annotation2 WHERE data_id = 200 ORDER BY id")));
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows[0].value(QStringLiteral("text")).toString(), QStringLiteral("Alpha again"));
    QCOMPARE(rows[1].value(QStringLiteral("type")).toString(), QStringLiteral("bold"));

    // Restart: a new registry on the same files shows the marks and offers their removal.
    m_f->shutDown();
    // Restarting replaces the registry and the window. The earlier topic, view and menu pointers
    // are dead, so the topic and the view are fetched again below.
    m_f->start();
    topic = m_f->showTopic(200);
    QVERIFY(topic);
    view = TopicFixture::htmlView(topic);
    QCOMPARE(backgroundAt(view, QStringLiteral("Alpha"), 1), QColor(0xff, 0xff, 0));
    for (const char *label : {"Remove Highlight", "Remove Bold"}) {
        menu = openMenu(view);
        QVERIFY(menu);
        QAbstractButton *remove = menu->button(QString::fromLatin1(label));
        QVERIFY2(remove, label);
        // Waiting for the count to drop by one before the next round keeps the second removal from
        // starting on a menu built from old state.
        const qsizetype before = topic->controller()->state().annotations->length();
        QTest::mouseClick(remove, Qt::LeftButton);
        QTRY_COMPARE(topic->controller()->state().annotations->length(), before - 1);
    }
    QCOMPARE(m_f->storedBody(200), original);
    QCOMPARE(waitTask(m_f->registry->localDb().rawQuery(QStringLiteral("SELECT * FROM xenon_annotation2"))).size(), 0);
    QTRY_COMPARE(backgroundAt(view, QStringLiteral("Alpha"), 1), QColor());
    menu = openMenu(view);
    QVERIFY(menu);
    QCOMPARE(menu->labels(), (QStringList{QStringLiteral("Copy"), QStringLiteral("Select all")}));
}

// Two marks of one type would give two identical menu entries. Here each entry has to show its
// passage and remove that one alone.
void TopicPageTest::removeEntriesNameTheirPassage()
{
    TopicView *topic = m_f->showTopic(200);
    QVERIFY(topic);
    DesktopHtmlWidgetView *view = TopicFixture::htmlView(topic);
    for (const char *passage : {"Alpha one", "Gamma four, Alpha again"}) {
        // Selecting the find result marks exactly this passage. Both passages lie in the same
        // topic, so they end up in the same menu.
        view->setTextCursor(view->document()->find(QString::fromLatin1(passage)));
        SelectionMenu *menu = openMenu(view);
        QVERIFY(menu);
        const int before = topic->controller()->state().annotations->length();
        QTest::mouseClick(menu->button(QStringLiteral("Highlight")), Qt::LeftButton);
        QTRY_COMPARE(topic->controller()->state().annotations->length(), before + 1);
    }
    // With nothing selected the menu lists the stored marks of the page, which is the case under
    // test.
    QTextCursor none = view->textCursor();
    none.clearSelection();
    view->setTextCursor(none);
    SelectionMenu *menu = openMenu(view);
    QVERIFY(menu);
    // The label stays as it is; the passage follows it, short, and whole as tooltip.
    const QList<QAbstractButton *> removes = menu->buttonsLabelled(QStringLiteral("Remove Highlight"));
    // The entries follow the order in which the marks were made, so index 1 below is the "Gamma
    // four" passage.
    QCOMPARE(removes.size(), 2);
    QCOMPARE(removes.at(0)->toolTip(), QStringLiteral("Alpha one"));
    QCOMPARE(removes.at(0)->accessibleName(), QString::fromUtf8("Remove Highlight \u2014 \u201CAlpha one\u201D"));
    QCOMPARE(removes.at(1)->toolTip(), QStringLiteral("Gamma four, Alpha again"));
    QCOMPARE(removes.at(1)->accessibleName(), QString::fromUtf8("Remove Highlight \u2014 \u201CGamma four, Alpha again\u201D"));
    // A long passage is cut at a word end and gets an ellipsis: 24 characters remain of this one,
    // while the 23 of "Gamma four, Alpha again" above are shown whole.
    QCOMPARE(menuExcerpt(QStringLiteral("Southwestern Asian plant cultivated for its aromatic seeds")),
             QString::fromUtf8("\u201CSouthwestern Asian plant\u2026\u201D"));
    // The second entry removes the second passage's mark, and only it.
    QTest::mouseClick(removes.at(1), Qt::LeftButton);
    QTRY_COMPARE(topic->controller()->state().annotations->length(), 1);
    QCOMPARE((*topic->controller()->state().annotations)[0].text, QStringLiteral("Alpha one"));
    QVERIFY(m_f->storedBody(200).contains(QStringLiteral("<span class=\"highlight\">Alpha one</span>")));
    QVERIFY(!m_f->storedBody(200).contains(QStringLiteral("<span class=\"highlight\">Gamma")));
}

// No browser to print through: the error snack bar says so and offers the
// PDF, which the toolbar's print menu offers too.
void TopicPageTest::noBrowserOffersPdf()
{
    QList<QUrl> asked;
    // Answering false plays a system on which no browser could be started. The requested address
    // is still recorded.
    setUrlLauncher([&asked](const QUrl &url) {
        asked << url;
        return false;
    });
    QTemporaryDir out;
    QStringList suggested;
    // Stands in for the file dialog. The number of calls names the file, so the first save goes to
    // page1.pdf and the second to page2.pdf.
    TopicToolbar::setPdfPathChooser([&](QWidget *, const QString &name) {
        suggested << name;
        return out.filePath(QStringLiteral("page%1.pdf").arg(suggested.size()));
    });
    // Both hooks are static and capture local variables. They have to be reset before those go,
    // even when a check fails halfway.
    const auto reset = qScopeGuard([] {
        setUrlLauncher({});
        TopicToolbar::setPdfPathChooser({});
    });
    QList<AppSnackbar> bars;
    EventSubscription listening = m_f->registry->eventBus().on<SnackBarEvent>(
        [&bars](const SnackBarEvent &e) { bars << e.snackbar; });

    TopicView *topic = m_f->showTopic(201);
    QVERIFY(topic);
    auto controller = topic->controller();
    QTRY_VERIFY(controller->state().printAvaibility.hasData());
    waitTask(controller->print());
    // The browser was asked exactly once before the error was reported.
    QCOMPARE(asked.size(), 1);
    QTRY_COMPARE(bars.size(), 1);
    QCOMPARE(bars.at(0).type, AppSnackbarType::error);
    QCOMPARE(bars.at(0).text, QStringLiteral("No web browser could be started to print this topic."));
    QCOMPARE(bars.at(0).actionLabel, QString::fromUtf8("Save as PDF\u2026"));
    QVERIFY(bars.at(0).action);

    // Runs the action the way a press on the bar's button would. It saves the topic as a PDF.
    bars.at(0).action();
    QTRY_VERIFY(QFileInfo::exists(out.filePath(QStringLiteral("page1.pdf"))));
    QCOMPARE(suggested.at(0), QStringLiteral("Fish & Chips.pdf")); // "<" and ">" are no file-name characters
    QFile pdf(out.filePath(QStringLiteral("page1.pdf")));
    QVERIFY(pdf.open(QIODevice::ReadOnly));
    // Every PDF file begins with these five bytes, so a file that merely exists is not enough.
    QVERIFY(pdf.read(5) == "%PDF-");
    QTRY_VERIFY(bars.size() == 2);
    QCOMPARE(bars.at(1).text, QStringLiteral("Saved as page1.pdf"));

    // The print menu beside the print button, for everyone.
    TopicToolbar *toolbar = topic->page()->toolbar();
    QVERIFY(toolbar->printMenuItem()->isEnabled());
    QStringList entries;
    for (QAction *a : toolbar->printMenu()->actions())
        entries << a->text();
    QCOMPARE(entries, (QStringList{"Print", QString::fromUtf8("Save as PDF\u2026"), QString::fromUtf8("Print\u2026")}));
    // Index 1 is the "Save as PDF" entry of the list just compared. It uses the same path chooser,
    // hence page2.pdf.
    toolbar->printMenu()->actions().at(1)->trigger();
    QTRY_VERIFY(QFileInfo::exists(out.filePath(QStringLiteral("page2.pdf"))));

    // A bar with an action shows its button; pressing it runs the action.
    QWidget root;
    root.resize(700, 400);
    root.show();
    bool ran = false;
    auto *bar = new AppSnackbarView(&root, AppSnackbar::withAction(QStringLiteral("No web browser could be started to print this topic."),
                                                                    AppSnackbarType::error, QString::fromUtf8("Save as PDF\u2026"),
                                                                    [&ran] { ran = true; }));
    QVERIFY(bar->actionButton());
    QVERIFY(bar->actionButton()->isVisible());
    // The button has to lie completely inside the bar, even next to this long text.
    QVERIFY(bar->barRect().contains(bar->actionButton()->geometry()));
    if (!screenshotFolder().isEmpty()) {
        QTest::qWait(AppSnackbarView::fadeMs * 2); // the picture after the fade-in
        saveScreenshot(&root, QStringLiteral("snackbar_no_browser"));
    }
    QTest::mouseClick(bar->actionButton(), Qt::LeftButton);
    QVERIFY(ran);
}

namespace {
// Builds the insert for a topic of 120 paragraphs that name their title. The last call passes
// title and body together, so both markers are filled in one pass and a percent sign inside the
// title could not be replaced by mistake.
QString longBodySql(int id, const QString &title)
{
    QString body;
    for (int i = 1; i <= 120; ++i)
        body += QStringLiteral("<p>%1 paragraph %2 with enough words to fill a line of the page.</p>").arg(title).arg(i);
    return QStringLiteral("INSERT INTO xenon_data (id, parent, title, body) VALUES (%1, 830, '%2', '%3');").arg(id).arg(title, body);
}

// The id of the topic on screen, or -1 when the current page is not a topic page.
int shownTopic(HomeViewNavigatorBody &body)
{
    auto *page = qobject_cast<TopicView *>(body.currentPage());
    return page ? page->topicId() : -1;
}

// Null until the current page has rendered once, so a test does not read the scroll range of an
// empty document. It looks the page up on each call, because navigation puts another one in place.
QScrollBar *barOf(HomeViewNavigatorBody &body)
{
    auto *page = qobject_cast<TopicView *>(body.currentPage());
    if (!page || !page->page() || page->page()->htmlView()->renderCount() == 0)
        return nullptr;
    return page->page()->htmlView()->verticalScrollBar();
}
} // namespace

// The reading place belongs to the entry in the tab's history, not to the topic, so going back and
// forward must return to where each entry was left.
void TopicPageTest::backAndForwardRestoreTheReadingPlace()
{
    // The old fixture goes first. Assigning directly would build the new one while the old one
    // still exists.
    m_f.reset();
    m_f = std::make_unique<TopicFixture>(longBodySql(301, QStringLiteral("Oats")) + longBodySql(302, QStringLiteral("Rye")));
    registerTopic(*m_f->registry, m_f->registry->homePlugins());
    // A local variable, so it is destroyed before cleanup drops the registry that it refers to.
    HomeViewNavigatorBody body(*m_f->registry, m_f->home, m_f->window.get());
    body.setGeometry(0, 0, 900, 600);
    m_f->window->resize(900, 600);
    m_f->window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_f->window.get()));

    m_f->home->openTopic(301);
    // A range above 1000 makes sure that the places set below exist and are not cut down to the
    // end of the page.
    QTRY_VERIFY(barOf(body) && barOf(body)->maximum() > 1000);
    barOf(body)->setValue(700);
    m_f->home->openTopic(302);
    QTRY_VERIFY(shownTopic(body) == 302 && barOf(body) && barOf(body)->maximum() > 1000);
    QCOMPARE(barOf(body)->value(), 0); // a new entry starts at the top
    barOf(body)->setValue(300);

    m_f->home->openedTopicGoBack();
    QTRY_VERIFY(shownTopic(body) == 301 && barOf(body));
    // Polled, since the place can be restored only after the page has its text and height again.
    QTRY_COMPARE(barOf(body)->value(), 700);
    m_f->home->openedTopicGoForward();
    QTRY_VERIFY(shownTopic(body) == 302 && barOf(body));
    QTRY_COMPARE(barOf(body)->value(), 300);
    // The same topic twice in one history keeps two places.
    barOf(body)->setValue(0);
    m_f->home->openTopic(301);
    // Opening 301 from [301 302*] adds an entry at the end instead of going back to the first one.
    QCOMPARE(m_f->tabs(), QStringLiteral("[301 302 301*]"));
    QTRY_VERIFY(shownTopic(body) == 301 && barOf(body));
    QTRY_COMPARE(barOf(body)->value(), 0);
    barOf(body)->setValue(1200);
    m_f->home->openedTopicGoBack();
    m_f->home->openedTopicGoBack();
    QTRY_VERIFY(shownTopic(body) == 301 && barOf(body));
    // The first entry for 301 still has its 700, although the last entry for the same topic was
    // left at 1200.
    QTRY_COMPARE(barOf(body)->value(), 700);
}

// Saves a session, deletes two of its topics while the application is down, then restores it. What
// is left must come back with the same tabs, history and reading place.
void TopicPageTest::tabsComeBackAfterARestart()
{
    m_f.reset();
    m_f = std::make_unique<TopicFixture>(kPageSql + longBodySql(301, QStringLiteral("Oats")) + longBodySql(302, QStringLiteral("Rye")));
    {
        registerTopic(*m_f->registry, m_f->registry->homePlugins());
        // Keeper and page body live in this inner block, so both are gone before shutDown takes
        // the registry away.
        HomeSessionKeeper keeper(m_f->home, m_f->registry->localStorage(), m_f->registry->homePlugins());
        keeper.restore();
        QTRY_VERIFY(keeper.isRestored()); // nothing stored yet: no tabs
        QCOMPARE(m_f->tabs(), QString());
        HomeViewNavigatorBody body(*m_f->registry, m_f->home, m_f->window.get());
        body.setGeometry(0, 0, 900, 600);
        m_f->window->resize(900, 600);
        m_f->window->show();
        m_f->home->openTopic(301);
        m_f->home->openTopic(302);
        m_f->home->openTopicOnNewTab(7);
        m_f->home->openTopicOnNewTab(13);
        m_f->home->openTopic(201); // into the first tab: [301 302 201*]
        m_f->home->tabController()->animateTo(1);
        // The first topic tab has position 1 here, while removeTopicTab counts its tabs from 0.
        QTRY_COMPARE(m_f->home->currentPosition(), 1);
        QTRY_VERIFY(shownTopic(body) == 201);
        m_f->home->openedTopicGoBack();
        QTRY_VERIFY(shownTopic(body) == 302 && barOf(body)
                    && barOf(body)->maximum() > 1000);
        // A place in the middle of the history and of the page, so neither the newest entry nor
        // the top could pass for a restored one.
        barOf(body)->setValue(450);
        QCOMPARE(m_f->tabs(), QStringLiteral("[301 302* 201] [7*] [13*]"));
        // Writes the session now, so the restart does not depend on when the keeper would save by
        // itself.
        keeper.saveNow();
    }
    // Topic 7 and 201 are gone by the next start: the second tab goes, 201
    // leaves the first tab's history.
    m_f->shutDown();
    {
        // The rows are deleted over a separate connection while the application's own is shut
        // down, so the next start finds them missing.
        sqlite3 *db = nullptr;
        QCOMPARE(sqlite3_open(m_f->app.databasePath().toUtf8().constData(), &db), SQLITE_OK);
        QCOMPARE(sqlite3_exec(db, "DELETE FROM xenon_data WHERE id IN (7, 201)", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }
    m_f->start();
    registerTopic(*m_f->registry, m_f->registry->homePlugins());
    HomeViewNavigatorBody body(*m_f->registry, m_f->home, m_f->window.get());
    body.setGeometry(0, 0, 900, 600);
    m_f->window->resize(900, 600);
    m_f->window->show();
    // Starts before restore, so a message about a missing topic would be caught.
    LogCapture log;
    HomeSessionKeeper keeper(m_f->home, m_f->registry->localStorage(), m_f->registry->homePlugins());
    keeper.restore();
    QTRY_VERIFY(keeper.isRestored());
    // Saved was [301 302* 201] [7*] [13*]. Without 201 the first tab keeps its current entry, and
    // the tab that held nothing but 7 disappears.
    QCOMPARE(m_f->tabs(), QStringLiteral("[301 302*] [13*]"));
    QCOMPARE(m_f->home->currentPosition(), 1);
    QTRY_VERIFY(shownTopic(body) == 302 && barOf(body));
    QTRY_COMPARE(barOf(body)->value(), 450);
    // Quietly: no "not found" for the topics left out.
    QVERIFY(!log.contains(QStringLiteral("not found")));
    m_f->home->openedTopicGoBack();
    // The restored history also works: the entry before the current one can be reached.
    QTRY_VERIFY(shownTopic(body) == 301);
}

namespace {
// A page whose only "pimento" lies below the first screen of 700 by 400.
QString pimentoBody()
{
    QString body;
    for (int i = 1; i <= 80; ++i)
        body += QStringLiteral("<p>Filler line %1 of the page.</p>").arg(i);
    // The term stands in a table after 80 filler lines, so a page that was not scrolled cannot
    // show it.
    return body + QStringLiteral("<table><tr><td>Allspice berries</td><td>rare pimento here</td></tr></table>");
}

// Types the query key by key, as a reader would, and waits for its search to run.
bool typeSearch(SearchListController &search, const QString &query)
{
    // Sends the growing prefixes "p", "pi", "pim" and so on up to the full query, seven changes
    // for "pimento".
    for (qsizetype i = 1; i <= query.size(); ++i)
        search.queryChanged(query.left(i));
    // The query is compared too, because a finished search for a shorter prefix would also count
    // as searched. False after 20 seconds.
    return QTest::qWaitFor([&] { return search.state().isSearched() && search.state().query() == query; }, 20000);
}
} // namespace

// A topic opened after a search must show the first match without the reader having to scroll to
// it.
void TopicPageTest::openedFromSearchShowsTheFirstHit()
{
    m_f.reset();
    m_f = std::make_unique<TopicFixture>(
        QStringLiteral("INSERT INTO xenon_data (id, parent, title, body) VALUES (303, 6, 'Allspice', '%1');")
            .arg(pimentoBody()));
    m_f->home->selectDestination(QStringLiteral("search"));
    SearchListController &search = *m_f->registry->searchController().controller();
    // The reader opens a result once the search has run.
    QVERIFY(typeSearch(search, QStringLiteral("pimento")));
    TopicView *topic = m_f->showTopic(303, {700, 400});
    QVERIFY(topic);
    DesktopHtmlWidgetView *view = TopicFixture::htmlView(topic);
    QTRY_VERIFY(view->verticalScrollBar()->value() > 0);
    const QPoint hit = pointOf(view, QStringLiteral("pimento"));
    // The position is relative to the viewport, so a value between 0 and its height means that the
    // match is on screen.
    QVERIFY2(hit.y() >= 0 && hit.y() < view->viewport()->height(), qPrintable(QString::number(hit.y())));
}

// The page marks the term of the search that ran, told so by its host: a
// query being typed marks nothing until it runs, a search that runs while
// the page is open marks it without moving it, and switching destinations
// neither draws the page anew nor moves it.
void TopicPageTest::searchTermFollowsTheSearchThatRan()
{
    m_f.reset();
    m_f = std::make_unique<TopicFixture>(
        QStringLiteral("INSERT INTO xenon_data (id, parent, title, body) VALUES (303, 6, 'Allspice', '%1');")
            .arg(pimentoBody()));
    SearchListController &search = *m_f->registry->searchController().controller();
    TopicView *topic = m_f->showTopic(303, {700, 400});
    QVERIFY(topic);
    DesktopHtmlWidgetView *view = TopicFixture::htmlView(topic);
    QScrollBar *bar = view->verticalScrollBar();
    bar->setValue(40);
    const QString top = blockAtHeight(*view->document(), bar->value()).text();
    // The scroll value alone could stay the same while the text moved under it, so the block at
    // the top edge is compared as well.
    const auto place = [&] { return std::pair(bar->value(), blockAtHeight(*view->document(), bar->value()).text()); };
    const auto atPlace = std::pair(40, top);

    // The reader goes to Search and types: nothing runs within a key's time.
    int renders = view->renderCount();
    m_f->home->selectDestination(QStringLiteral("search"));
    search.queryChanged(QStringLiteral("p"));
    search.queryChanged(QStringLiteral("pi"));
    // A query in the middle of being typed must not reach the page, neither as a mark nor as a new
    // rendering.
    QCOMPARE(view->highlightQuery(), std::nullopt);
    QCOMPARE(view->renderCount(), renders);
    // The search runs: the page marks it and stays where it was.
    QVERIFY(typeSearch(search, QStringLiteral("pimento")));
    QCOMPARE(view->highlightQuery(), std::optional<QString>(QStringLiteral("pimento")));
    QTRY_VERIFY(view->controller()->state().contains(QStringLiteral("<span class=\"highlight\">pimento</span>")));
    // The new text has to be on the page before the place is compared. Earlier the comparison
    // would see the old rendering.
    QTRY_VERIFY(view->renderCount() > renders);
    QCOMPARE(place(), atPlace);
    QVERIFY(!view->findOnPage(QStringLiteral("pimento")).isEmpty());
    saveScreenshot(m_f->window.get(), QStringLiteral("search_ran_page_in_place"));

    // Another destination and back: the same page, the same place, still marked.
    renders = view->renderCount();
    m_f->home->selectDestination(QStringLiteral("browse"));
    m_f->home->selectDestination(QStringLiteral("index"));
    QCoreApplication::processEvents();
    // Changing the destination leaves the search as it is, so there is no reason to draw the page
    // again.
    QCOMPARE(view->renderCount(), renders);
    QCOMPARE(place(), atPlace);
    QCOMPARE(view->highlightQuery(), std::optional<QString>(QStringLiteral("pimento")));

    // A cleared search unmarks the page, still in place.
    search.clear();
    QCOMPARE(view->highlightQuery(), std::nullopt);
    QTRY_VERIFY(!view->controller()->state().contains(QStringLiteral("class=\"highlight\"")));
    // Removing the marks needs a rendering of its own, and that one must not move the page either.
    QTRY_VERIFY(view->renderCount() > renders);
    QCOMPARE(place(), atPlace);
}

// Text of elements of class "reference" or "data" stays out of the reported
// and copied selection, as link text does.
void TopicPageTest::referenceAndDataTextStayOutOfTheSelection()
{
    m_f.reset();
    const QString body = QStringLiteral(
        "<p>Iron <span class=\"reference\">[3]</span> helps <span class=\"x data\">12 mg</span> the "
        "<a href=\"12\">blood link</a> and <span class=\"data\">a <a href=\"5\">b</a> <b>c</b></span> more.</p>");
    // "x data" has two classes, so the element must be recognised by one name in its class list
    // and not by the whole attribute.
    m_f = std::make_unique<TopicFixture>(
        QStringLiteral("INSERT INTO xenon_data (id, parent, title, body) VALUES (304, 6, 'Iron', '%1');").arg(body));
    TopicView *topic = m_f->showTopic(304);
    QVERIFY(topic);
    DesktopHtmlWidgetView *view = TopicFixture::htmlView(topic);
    // Shown as it was, in the text's own colour (no link look).
    QVERIFY(view->toPlainText().contains(QStringLiteral("Iron [3] helps 12 mg the blood link and a b c more.")));
    const QTextCursor reference = view->document()->find(QStringLiteral("[3]"));
    // The passage is left out of selections like a link, but it must not look or act like one: no
    // underline and no target.
    QCOMPARE(reference.charFormat().fontUnderline(), false);
    QCOMPARE(reference.charFormat().anchorHref(), QString());
    view->selectAll();
    // The first "Iron" is the title. From the paragraph "[3]", "12 mg", the link and the whole
    // last span drop out, including the link and the bold text nested in it, and single spaces
    // close the gaps.
    QCOMPARE(view->reportedSelection(), QStringLiteral("Iron Iron helps the and more."));
    view->copy();
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("Iron Iron helps the and more."));
    QTRY_COMPARE(topic->controller()->state().textSelection,
                 std::optional<QString>(QStringLiteral("Iron Iron helps the and more.")));
}

// Writes pictures of the pages and menus to a folder for people to look at. It is skipped when no
// folder is set, and it uses the real content instead of the seeded rows.
void TopicPageTest::screenshots()
{
    const QString dir = screenshotFolder();
    if (dir.isEmpty())
        QSKIP("set QUILLION_SCREENSHOTS to write screenshots");
    QDir().mkpath(dir);
    // The shipped content and pictures.
    QTemporaryDir data;
    // Works on a copy, because the highlights made below are written into the database.
    QVERIFY(QFile::copy(QStringLiteral(QUILLION_SOURCE_DIR "/assets/radon0.12"), data.filePath(QStringLiteral("db"))));
    Registry::Options options;
    options.databasePath = data.filePath(QStringLiteral("db"));
    options.settingsPath = data.filePath(QStringLiteral("settings.ini"));
    options.assetsRoot = QStringLiteral(QUILLION_SOURCE_DIR);
    auto registry = std::make_unique<Registry>(options);
    waitTask(registry->localStorage().init());
    waitTask(registry->localDb().init());
    QObject ticker;
    auto home = registry->homeController();
    home->setTickerProvider(&ticker);
    QWidget window;
    window.setPalette(AppTheme::palette());
    window.setAutoFillBackground(true);
    window.resize(1100, 820);

    // Makes a topic page that fills the window. The window is its parent, but the caller deletes
    // it before showing the next, so pages do not pile up.
    const auto show = [&](int id) {
        auto *view = new TopicView(*registry, id, &window);
        view->setGeometry(window.rect());
        view->show();
        return view;
    };
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // by title: regenerating the content renumbers its topics
    const auto idOf = [&](const QString &title) {
        const DbRows rows = waitTask(registry->localDb().rawQuery(
            QStringLiteral("SELECT id FROM xenon_data WHERE title = ?"), {title}));
        return rows.isEmpty() ? -1 : rows.first().value(QStringLiteral("id")).toInt();
    };
    QList<int> ids;
    for (const char *title : {"Vitamin C", "Lead", "Biochemical Reactions of the Krebs Cycle", "Orange",
                              "Belladonna", "Anemia", "Chickpea", "Vitamins", "Aortic arch"}) {
        ids << idOf(QString::fromUtf8(title));
        QVERIFY2(ids.last() > 0, title);
    }
    for (int id : std::as_const(ids)) {
        TopicView *view = show(id);
        QVERIFY(TopicFixture::htmlView(view));
        // A picture taken earlier would show the spinner in place of the print button.
        QTRY_VERIFY(!view->page()->toolbar()->printSpinner()->isVisible());
        window.grab().save(dir + QStringLiteral("/topic_%1.png").arg(id));
        delete view;
    }

    TopicView *potato = show(idOf(QStringLiteral("Potato")));
    DesktopHtmlWidgetView *text = TopicFixture::htmlView(potato);
    QVERIFY(text);
    // A highlight made through the menu.
    selectText(text, QStringLiteral("an edible tuber"), QStringLiteral("South America"));
    SelectionMenu *menu = openMenu(text, pointOf(text, QStringLiteral("tuber")));
    QVERIFY(menu);
    // grab() paints the window alone. The menu is a window of its own, so its picture is painted
    // on top at the matching place.
    QPixmap page = window.grab();
    {
        // The inner block ends the painter before the pixmap is saved. A pixmap should not be used
        // elsewhere while a painter is active on it.
        QPainter p(&page);
        p.drawPixmap(window.mapFromGlobal(menu->pos()), menu->grab());
    }
    page.save(dir + QStringLiteral("/selection_menu.png"));
    QTest::mouseClick(menu->button(QStringLiteral("Highlight")), Qt::LeftButton);
    QTRY_COMPARE(backgroundAt(text, QStringLiteral("edible")), QColor(0xff, 0xff, 0));
    QTextCursor none = text->textCursor();
    none.clearSelection();
    text->setTextCursor(none);
    // Lets the page repaint without the selection before the picture is taken.
    QTest::qWait(50);
    window.grab().save(dir + QStringLiteral("/topic_page.png"));

    // A second mark: the menu's Remove entries say which passage each removes.
    {
        QTextCursor vines = text->document()->find(QStringLiteral("vines are poisonous"));
        text->setTextCursor(vines);
    }
    menu = openMenu(text, pointOf(text, QStringLiteral("vines")));
    QVERIFY(menu);
    QTest::mouseClick(menu->button(QStringLiteral("Highlight")), Qt::LeftButton);
    // Waiting for the second annotation makes sure that the menu opened next already lists both.
    QTRY_COMPARE(potato->controller()->state().annotations->length(), 2);
    none = text->textCursor();
    none.clearSelection();
    text->setTextCursor(none);
    menu = openMenu(text, pointOf(text, QStringLiteral("tuber")));
    QVERIFY(menu);
    page = window.grab();
    {
        QPainter p(&page);
        p.drawPixmap(window.mapFromGlobal(menu->pos()), menu->grab());
    }
    page.save(dir + QStringLiteral("/selection_menu_remove_entries.png"));
    menu->close();

    // The print menu beside the print button.
    TopicToolbar *toolbar = potato->page()->toolbar();
    QTRY_VERIFY(toolbar->printMenuItem()->isVisible());
    toolbar->printMenu()->popup(toolbar->printMenuItem()->mapToGlobal(QPoint(0, toolbar->printMenuItem()->height())));
    QTRY_VERIFY(toolbar->printMenu()->isVisible());
    page = window.grab();
    {
        QPainter p(&page);
        p.drawPixmap(window.mapFromGlobal(toolbar->printMenu()->pos()), toolbar->printMenu()->grab());
    }
    page.save(dir + QStringLiteral("/toolbar_print_menu.png"));
    toolbar->printMenu()->close();
    text->verticalScrollBar()->setValue(text->verticalScrollBar()->maximum());
    window.grab().save(dir + QStringLiteral("/topic_page_end.png"));

    ReferenceView::open(&window, *registry, 50000);
    ReferenceView *reference = nullptr;
    QTRY_VERIFY((reference = openReference(&window)) && reference->htmlView() && reference->htmlView()->renderCount() > 0);
    QTest::qWait(600); // the dialog's fade
    window.grab().save(dir + QStringLiteral("/reference_dialog.png"));
    closeDialogs(&window);
    ReferenceView::open(&window, *registry, 50565);
    QTRY_VERIFY((reference = openReference(&window)) && reference->htmlView() && reference->htmlView()->renderCount() > 0);
    QTest::qWait(600);
    window.grab().save(dir + QStringLiteral("/reference_short.png"));
    closeDialogs(&window);
    delete potato;
    home.reset();
    // Runs the deletions still queued while the registry exists; it is a local and goes only when
    // the function ends.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Two unusual inputs: a body nested thousands of levels deep, which must still appear up to its
// last word, and picture addresses that lead out of the assets folder.
void TopicPageTest::hostileBodiesOpenWhole()
{
    // Deep nesting through the whole road: preparation, adapter, page.
    const QString body = QStringLiteral("<table><tr><td>").repeated(2000) + QStringLiteral("cell")
                       + QStringLiteral("</td></tr></table>").repeated(2000) + QStringLiteral("<div>").repeated(10000)
                       + QStringLiteral("deep") + QStringLiteral("</div>").repeated(10000)
                       + QStringLiteral("<p>Lastword</p>");
    waitTask(m_f->registry->localDb().rawQuery(QStringLiteral("UPDATE xenon_data SET body = ? WHERE id = 200"),
                                               QVariantList() << body));
    TopicView *topic = m_f->showTopic(200);
    QVERIFY(topic);
    DesktopHtmlWidgetView *view = TopicFixture::htmlView(topic);
    // Far longer than the usual limit, since working through this nesting can take a while on a
    // slow machine.
    QTRY_VERIFY_WITH_TIMEOUT(view->toPlainText().contains(QStringLiteral("Lastword")), 60000);
    QVERIFY(view->toPlainText().contains(QStringLiteral("deep")));

    // Pictures load from inside the assets folder only.
    QTemporaryDir outside;
    // The size of 8 by 8 tells a loaded picture from the 1 by 1 one that is returned for a refused
    // address.
    QImage secret(8, 8, QImage::Format_ARGB32);
    secret.fill(Qt::red);
    QVERIFY(secret.save(outside.path() + QStringLiteral("/secret.png")));
    QVERIFY(QDir().mkpath(m_f->app.assetsRoot() + QStringLiteral("/assets/Images")));
    QVERIFY(secret.save(m_f->app.assetsRoot() + QStringLiteral("/assets/Images/inside.png")));
    const QString escape = QDir(m_f->app.assetsRoot()).relativeFilePath(outside.path() + QStringLiteral("/secret.png"));
    // Confirms that the path really leaves the assets folder, so the refusals below test what they
    // are meant to.
    QVERIFY(escape.startsWith(QStringLiteral("../")));
    const auto size = [view](const QString &url) {
        return view->loadResource(QTextDocument::ImageResource, QUrl(url)).value<QImage>().size();
    };
    QCOMPARE(size(QStringLiteral("asset:assets/Images/inside.png")), QSize(8, 8));
    // A ".." by itself is no reason to refuse: this path leaves Images and comes back, so it ends
    // inside the folder.
    QCOMPARE(size(QStringLiteral("asset:assets/Images/../Images/inside.png")), QSize(8, 8));
    QCOMPARE(size(QStringLiteral("asset:") + escape), QSize(1, 1));
    // Two steps up from assets/Images are the assets root again, and from there the relative path
    // leads outside.
    QCOMPARE(size(QStringLiteral("asset:assets/Images/../../") + escape), QSize(1, 1));
    // "%2E" is an encoded dot, so this is the same path as above once decoded.
    QCOMPARE(size(QStringLiteral("asset:assets/Images/%2E%2E/%2E%2E/") + escape), QSize(1, 1));
    // An absolute path must not replace the assets folder as the starting point.
    QCOMPARE(size(QStringLiteral("asset:") + outside.path() + QStringLiteral("/secret.png")), QSize(1, 1));
}

// The menu must find marks in the body itself and not just among the stored rows, or such a mark
// could not be taken off again.
void TopicPageTest::markWithoutRowCanBeRemoved()
{
    // A mark in the body whose row was never stored: the menu still offers its removal.
    const QString original = m_f->storedBody(200);
    QString orphaned = original;
    orphaned.replace(QStringLiteral("Gamma four"), QStringLiteral("<span class=\"underline\">Gamma four</span>"));
    // If the passage were missing, the replacement would do nothing and the test would run on an
    // unmarked body.
    QVERIFY(orphaned != original);
    waitTask(m_f->registry->localDb().rawQuery(QStringLiteral("UPDATE xenon_data SET body = ? WHERE id = 200"),
                                               QVariantList() << orphaned));
    TopicView *topic = m_f->showTopic(200);
    QVERIFY(topic);
    DesktopHtmlWidgetView *view = TopicFixture::htmlView(topic);
    SelectionMenu *menu = openMenu(view);
    QVERIFY(menu);
    QAbstractButton *remove = menu->button(QStringLiteral("Remove Underline"));
    QVERIFY(remove);
    QTest::mouseClick(remove, Qt::LeftButton);
    QTRY_COMPARE(m_f->storedBody(200), original);
    QTRY_COMPARE(topic->controller()->state().annotations->length(), 0);
    // Removing must not store a new row, which is what would happen if the missing row made the
    // click count as adding a mark.
    QCOMPARE(waitTask(m_f->registry->localDb().rawQuery(QStringLiteral("SELECT * FROM xenon_annotation2"))).size(), 0);
}
