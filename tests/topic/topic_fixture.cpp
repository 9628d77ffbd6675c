/*
 * Sets up and takes down the application that the topic tests run in, and gives them helpers to
 * open a page, read its state and point at its text. The constructor calls start and the
 * destructor shutDown; a test can call shutDown and then start itself to play a restart over the
 * same files. Pages live in the shared window and use the registry, so both must exist while a
 * page is shown.
 */
#include "features/home/home_controller.h"
#include "features/html_widget/views/desktop_html_widget_view.h"
#include "features/topic/print_server.h"
#include "features/topic/views/topic_view.h"
#include "shared/services/local_db.h"
#include "shared/services/local_storage.h"
#include "topic_tests.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <QTextCursor>
#include <QTextDocument>

using namespace quillion;

namespace {
// A port of the print server's range that no process holds right now: the
// server takes one random port and no other, and suites beside this one
// hold some of them.
quint16 freePrintPort()
{
    for (int attempt = 0; attempt < 200; ++attempt) {
        // bounded() excludes its upper end, so the port stays between firstPort and firstPort +
        // portCount - 1.
        const quint16 port =
            quint16(PrintServer::firstPort + QRandomGenerator::global()->bounded(PrintServer::portCount));
        // The probe gives the port up when it goes out of scope, leaving it free for the print
        // server.
        QTcpServer probe;
        if (probe.listen(QHostAddress::LocalHost, port))
            return port;
    }
    return PrintServer::firstPort;
}
} // namespace

TopicFixture::TopicFixture(const QString &extraSql) : app(sampleContentSql() + extraSql)
{
    // Set once for the fixture's whole life, so it also holds after a test restarts the
    // application.
    PrintServer::setPortChoiceForTests(freePrintPort);
    start();
}

TopicFixture::~TopicFixture()
{
    shutDown();
    PrintServer::setPortChoiceForTests({});
}

void TopicFixture::start()
{
    registry = std::make_unique<Registry>(app.options());
    registerFindingDestinations(*registry);
    waitTask(registry->localStorage().init());
    waitTask(registry->localDb().init());
    ticker = std::make_unique<QObject>();
    home = registry->homeController();
    // The home controller gets a bare pointer, which is why shutDown lets go of home before the
    // ticker.
    home->setTickerProvider(ticker.get());
    window = std::make_unique<QWidget>();
    window->resize(1000, 800);
}

void TopicFixture::shutDown()
{
    // The order matters: the window takes its pages with it, and they were built on a reference to
    // the registry, which therefore goes last.
    window.reset();
    home.reset();
    ticker.reset();
    // Controllers and dialogs go on the next turns.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // This turn may queue more deletions; the second DeferredDelete pass carries them out while
    // the registry still exists.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    registry.reset();
}

TopicView *TopicFixture::showTopic(int topicId, QSize size)
{
    // The window owns the view. Callers get null when the window is not exposed or the body is not
    // rendered in time.
    auto *view = new TopicView(*registry, topicId, window.get());
    view->setGeometry(QRect(QPoint(0, 0), size));
    window->resize(size);
    window->show();
    view->show();
    if (!QTest::qWaitForWindowExposed(window.get()))
        return nullptr;
    if (!htmlView(view))
        return nullptr;
    return view;
}

DesktopHtmlWidgetView *TopicFixture::htmlView(TopicView *view)
{
    const bool ready = QTest::qWaitFor([view] {
        // page() can still be null early on, so it is tested on each turn before the render count.
        return view->page() && view->page()->htmlView()->renderCount() > 0;
    }, 30000);
    return ready ? view->page()->htmlView() : nullptr;
}

QString TopicFixture::tabs() const
{
    QStringList out;
    for (const OpenedTab &tab : home->state().openedTabs) {
        QStringList entries;
        // index is a position in the tab's list, not a topic id: topics 5 and 8 with index 1 give
        // "[5 8*]".
        for (int i = 0; i < tab.topics.size(); ++i)
            entries << QString::number(tab.topics.at(i)) + (i == tab.index ? QStringLiteral("*") : QString());
        out << QLatin1Char('[') + entries.join(QLatin1Char(' ')) + QLatin1Char(']');
    }
    return out.join(QLatin1Char(' '));
}

QString TopicFixture::storedBody(int topicId)
{
    QVariantList args;
    args << topicId;
    const DbRows rows = waitTask(registry->localDb().rawQuery(QStringLiteral("SELECT body FROM xenon_data WHERE id = ?"), args));
    // Empty both for an unknown topic and for an empty body.
    return rows.isEmpty() ? QString() : rows.first().value(QStringLiteral("body")).toString();
}

void selectText(DesktopHtmlWidgetView *view, const QString &first, const QString &last)
{
    QTextDocument *doc = view->document();
    const QTextCursor from = doc->find(first, 0, QTextDocument::FindCaseSensitively);
    // The search starts where the first match starts, so passing the same word twice selects just
    // that word.
    const QTextCursor to = doc->find(last, from.selectionStart(), QTextDocument::FindCaseSensitively);
    QTextCursor cursor(doc);
    cursor.setPosition(from.selectionStart());
    cursor.setPosition(to.selectionEnd(), QTextCursor::KeepAnchor);
    view->setTextCursor(cursor);
}

QPoint pointOf(DesktopHtmlWidgetView *view, const QString &text)
{
    const QTextCursor found = view->document()->find(text, 0, QTextDocument::FindCaseSensitively);
    if (found.isNull())
        return {-1, -1};
    QTextCursor start(view->document());
    start.setPosition(found.selectionStart());
    QTextCursor end(view->document());
    end.setPosition(found.selectionEnd());
    const QRect a = view->cursorRect(start);
    const QRect b = view->cursorRect(end);
    // Halfway between the carets before and after the text: lefts of 40 and 100 give x = 70. The
    // height comes from the start alone, so the text should sit on one line.
    return QPoint((a.left() + b.left()) / 2, a.center().y());
}

void runQueuedWork()
{
    // Zero timers fire in the order they were started: once this one has,
    // the ones queued before it have too.
    bool ran = false;
    QTimer::singleShot(0, [&ran] { ran = true; });
    // A time-out only warns, and the caller's own checks still run.
    if (!QTest::qWaitFor([&ran] { return ran; }))
        qWarning("the event loop did not turn");
    QCoreApplication::processEvents();
}
