/*
 * Checks the topic feature below and around its page: matching and converting annotations, storing
 * them in a real database, composing the print document, loading topic state and holding scroll
 * requests. Tests that need storage build their own TopicFixture, some with extra SQL rows, and
 * reach the services through its registry, so no test depends on rows left by another. waitTask
 * drives a task to its end, while state that settles on a later turn of the event loop is polled
 * with the QTRY macros.
 */
#include "features/annotations/annotation.h"
#include "features/annotations/annotations_service.h"
#include "features/html_widget/desktop_html_widget_controller.h"
#include "features/topic/print_server.h"
#include "features/topic/topic_controller.h"
#include "features/topic/topic_providers.h"
#include "features/html_widget/views/desktop_html_widget_view.h"
#include "features/topic/views/topic_view.h"
#include "shared/services/local_db.h"
#include "topic_tests.h"
#include "utils/exception.h"
#include "utils/run_async.h"
#include "utils/theme.h"

#include <QLabel>
#include <QScrollBar>
#include <QTextDocument>
#include <QTest>

using namespace quillion;

namespace {
// The fixed creation time lets two marks made with the same arguments compare equal as whole
// values. The id is left unset, as for a passage that has not been stored yet.
Annotation mark(const QString &text, AnnotationType type = AnnotationType::highlight, int dataId = 12)
{
    Annotation a;
    a.text = text;
    a.type = type;
    a.dataId = dataId;
    a.created = QDateTime::fromMSecsSinceEpoch(1700000000000);
    return a;
}
}

// Runs once before the first test, so the tests that build a TopicView lay out their text with the
// fonts already loaded.
void TopicCoreTest::initTestCase() { AppTheme::loadFonts(); }

// A query matches an element of the same type and topic whose text contains the query's text. The
// first such element wins, even when a later one is an exact match: "rich" gives 0, not 1.
void TopicCoreTest::annotationsFindCoveringElements()
{
    // A longer highlight first, then a shorter one inside it.
    Annotations list(QList<Annotation>{mark(QStringLiteral("iron rich foods")), mark(QStringLiteral("rich"))});
    // index is the expected result of indexOf, with -1 for no match. The expected answer of
    // contains is derived from it, so both lookups are held to the same rule.
    struct Case {
        const char *what;
        Annotation query;
        qsizetype index;
    };
    const Case cases[] = {
        {"inner text: the first covering element", mark(QStringLiteral("rich")), 0},
        {"whole text", mark(QStringLiteral("iron rich foods")), 0},
        {"text not covered", mark(QStringLiteral("spinach")), -1},
        {"other type", mark(QStringLiteral("rich"), AnnotationType::bold), -1},
        {"other topic", mark(QStringLiteral("rich"), AnnotationType::highlight, 13), -1},
        {"case matters", mark(QStringLiteral("Rich")), -1},
    };
    for (const Case &c : cases) {
        QCOMPARE_EQ(list.indexOf(c.query), c.index);
        QCOMPARE_EQ(list.contains(c.query), c.index >= 0);
    }
}

void TopicCoreTest::annotationRecords()
{
    QVariantMap row{{QStringLiteral("id"), 4}, {QStringLiteral("text"), QStringLiteral("a passage")},
                    {QStringLiteral("type"), QStringLiteral("strikethrough")}, {QStringLiteral("data_id"), 12},
                    {QStringLiteral("created"), 0}};
    const Annotation a = Annotation::fromJson(row);
    QCOMPARE(a.id, std::optional<int>(4));
    QCOMPARE(a.type, AnnotationType::strikeThrough);
    // A created value of 0 is a real moment, the epoch, and must not turn into a missing date. It
    // is read as local time.
    QCOMPARE(a.created.toMSecsSinceEpoch(), 0);
    QCOMPARE(a.created.timeSpec(), Qt::LocalTime);
    // Reading and writing are inverse: the map written back has the same keys and value types as
    // the row that was read.
    QCOMPARE(a.toJson(), row);
    QCOMPARE(annotationTypeLabel(AnnotationType::highlight), QStringLiteral("Highlight"));

    // An unknown type name throws here instead of falling back to some known kind.
    // unknownAnnotationKindIsLeftOut covers what loading a topic does with such a row.
    row[QStringLiteral("type")] = QStringLiteral("glow");
    QVERIFY_THROWS_EXCEPTION(AppException, Annotation::fromJson(row));

    // The service on a real database: stored without an id, read back, deleted.
    TopicFixture f;
    AnnotationsService &service = f.registry->topicReading().annotationsService();
    Annotation fresh = mark(QStringLiteral("Iron"));
    // Without an id the key is absent altogether, so the insert leaves it to the database to
    // assign one.
    QVERIFY(!fresh.toJson().contains(QStringLiteral("id")));
    const int id = waitTask(service.addAnnotation(fresh));
    // Changes carries just the fields to replace. The expected row is therefore the fresh
    // annotation plus the id that the insert returned.
    Annotation::Changes withId;
    withId.id = std::optional<int>(id);
    QCOMPARE(waitTask(service.getAnnotationsByData(12)), QList<Annotation>{fresh.copyWith(withId)});
    QCOMPARE(waitTask(service.getAnnotationsByData(13)), QList<Annotation>{});
    waitTask(service.deleteAnnotation(fresh.copyWith(withId)));
    QCOMPARE(waitTask(service.getAnnotationsByData(12)), QList<Annotation>{});
}

void TopicCoreTest::printDocument()
{
    const QString html = composePrintHtml(QStringLiteral("Fish <&> Chips"), QStringLiteral("<p>Oil & <b>salt</b></p>"),
                                          QStringLiteral(".x{color:red}"), QStringLiteral("www.example.org"));
    // The title is escaped where it appears; the body goes through the parser (which
    // escapes a bare "&"); the parts keep their order.
    const QStringList parts = {
        QStringLiteral("<html><title>Fish &lt;&amp;&gt; Chips</title><style>.ref-container{display: none;}"),
        QStringLiteral("body{font-size: 12px;}.x{color:red}</style><body>"),
        QStringLiteral("<h1 class=\"main-title\">Fish &lt;&amp;&gt; Chips</h1>"),
        QStringLiteral("<div class=\"watermark\"><p>Oil &amp; <b>salt</b></p>"),
        QStringLiteral("&copy; www.example.org<br /><b>Legal Disclaimer</b><br />These statements"),
        QStringLiteral("is recommended.</div></div><script>window.print();setTimeout(window.close, 10000);</script>"
                       "</body></html>"),
    };
    // Marks the end of the last part found. Searching onward from there checks the order as well
    // as the presence of the parts, and a missing part gives -1, which is below at and fails.
    qsizetype at = 0;
    for (const QString &part : parts) {
        const qsizetype found = html.indexOf(part, at);
        QVERIFY2(found >= at, qPrintable(part));
        at = found + part.size();
    }
    // The last part has to end the document, so nothing may follow the closing html tag.
    QCOMPARE(at, html.size());
    QVERIFY(!html.contains(QStringLiteral("Fish <&>")));
}

void TopicCoreTest::topicStateWaitsForTheTopic()
{
    // One stored annotation, so the test can see that the marks arrive together with the topic.
    TopicFixture f(QStringLiteral("INSERT INTO xenon_annotation2 (text, type, data_id, created) VALUES "
                                  "('mineral', 'bold', 12, 0);"));
    TopicReadingProviders &providers = f.registry->topicReading();
    // The database's one worker busy for a while: the topic is surely still loading below.
    QCoro::Task<DbRows> busy = f.registry->localDb().rawQuery(QStringLiteral(
        "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 2000000) SELECT count(*) FROM c"));
    auto controller = providers.topicController(12);
    QCOMPARE(providers.topicController(12), controller); // two views share one
    QVERIFY(controller->state().topic.isLoading());

    // Selections made while loading apply once the topic is there; the last one wins.
    runDetached(controller->onSelectionChanged(QStringLiteral("first")));
    runDetached(controller->onSelectionChanged(QStringLiteral("Iron is")));
    // While the topic loads, neither selection may show in the state, not even for a moment.
    QCOMPARE(controller->state().textSelection, std::nullopt);
    waitTask(std::move(busy));
    QTRY_VERIFY(controller->state().topic.hasData());
    QCOMPARE(controller->state().topic.value().title, QStringLiteral("Iron"));
    // The waiting selections resume on the turn after the load.
    QTRY_COMPARE(controller->state().textSelection, std::optional<QString>(QStringLiteral("Iron is")));
    QCOMPARE(controller->state().annotations->length(), 1);
    QCOMPARE((*controller->state().annotations)[0].text, QStringLiteral("mineral"));
    // An empty selection is stored as no selection, not as an empty string, which is what the
    // state's text form below relies on.
    waitTask(controller->onSelectionChanged(QString()));
    QCOMPARE(controller->state().textSelection, std::nullopt);
    QVERIFY(controller->state().toString().startsWith(QStringLiteral("TopicState(textSelection: null, topic: AsyncData(")));

    // The last holder gone, the next watch makes a new one.
    // (The old one is only deleted later, so its address cannot be reused yet.)
    const TopicController *old = controller.get();
    controller.reset();
    // peekTopicController looks without creating. topicController here would make a new controller
    // and hide whether the old one was released.
    QVERIFY(!providers.peekTopicController(12));
    QVERIFY(providers.topicController(12).get() != old);
}

void TopicCoreTest::unreadableTopicShowsNoDataFound()
{
    TopicFixture f;
    // No topic has the id 999, so loading ends in an error. The view belongs to the fixture's
    // window and is destroyed with it.
    auto *view = new TopicView(*f.registry, 999, f.window.get());
    QTRY_VERIFY(view->controller()->state().topic.hasError());
    auto *label = qobject_cast<QLabel *>(view->content());
    QVERIFY(label);
    QCOMPARE(label->text(), QStringLiteral("No data found"));
    QVERIFY(!view->page());
    runQueuedWork();
    // Without a topic there is nothing to print: even after the queued work has run, the print
    // state is still loading and has become neither an address nor an error.
    QVERIFY(view->controller()->state().printAvaibility.isLoading());
}

void TopicCoreTest::unknownAnnotationKindIsLeftOut()
{
    // A row of a kind this version does not know, beside one it knows.
    TopicFixture f(QStringLiteral("INSERT INTO xenon_annotation2 (text, type, data_id, created) VALUES "
                                  "('Minerals', 'glow', 13, 0), ('Minerals', 'bold', 13, 0);"));
    // Has to exist before the view does, because the message about the left-out row is logged
    // while the topic loads.
    LogCapture log;
    auto *view = new TopicView(*f.registry, 13, f.window.get());
    QTRY_VERIFY(view->controller()->state().topic.hasData());
    const std::optional<Annotations> annotations = view->controller()->state().annotations;
    QVERIFY(annotations);
    QCOMPARE(annotations->length(), 1);
    QCOMPARE((*annotations)[0].type, AnnotationType::bold);
    QVERIFY(log.contains(QStringLiteral("glow")));
}

void TopicCoreTest::markAndRowAreWrittenTogether()
{
    TopicFixture f;
    AnnotationsService &service = f.registry->topicReading().annotationsService();
    LocalDb &db = f.registry->localDb();
    const QString body = f.storedBody(12);
    // Counts the rows of all topics. The fixture starts without annotations, so the expected
    // numbers below are absolute.
    const auto rowCount = [&db] {
        return waitTask(db.rawQuery(QStringLiteral("SELECT COUNT(*) AS n FROM xenon_annotation2"))).value(0).value(
            QStringLiteral("n")).toInt();
    };
    // The body UPDATE fails after the row INSERT, as a kill between them would leave it.
    waitTask(db.rawQuery(QStringLiteral("CREATE TRIGGER body_fails BEFORE UPDATE ON xenon_data "
                                        "BEGIN SELECT RAISE(ABORT, 'disk full'); END")));
    const QString marked = body + QStringLiteral("<span class=\"highlight\">x</span>");
    // The insert itself would succeed and the trigger stops the body update after it. A count of 0
    // then shows that both run in one transaction and the row was rolled back.
    QVERIFY_THROWS_EXCEPTION(AppException, waitTask(service.addAnnotationWithBody(mark(QStringLiteral("x")), 12, marked)));
    QCOMPARE(rowCount(), 0);
    QCOMPARE(f.storedBody(12), body);

    // Removing: the row stays when the unmarked body cannot be stored.
    waitTask(db.rawQuery(QStringLiteral("DROP TRIGGER body_fails")));
    // With the trigger gone the same call succeeds, which gives the removal below a row and a
    // marked body to start from.
    const int id = waitTask(service.addAnnotationWithBody(mark(QStringLiteral("x")), 12, marked));
    QCOMPARE(rowCount(), 1);
    QCOMPARE(f.storedBody(12), marked);
    waitTask(db.rawQuery(QStringLiteral("CREATE TRIGGER body_fails BEFORE UPDATE ON xenon_data "
                                        "BEGIN SELECT RAISE(ABORT, 'disk full'); END")));
    Annotation::Changes withId;
    withId.id = std::optional<int>(id);
    // Deleting goes by id, hence the copy with the stored one. The failed body update must bring
    // the deleted row back, or the mark would stay in the text without a row.
    QVERIFY_THROWS_EXCEPTION(AppException,
                             waitTask(service.deleteAnnotationWithBody(mark(QStringLiteral("x")).copyWith(withId), 12, body)));
    QCOMPARE(rowCount(), 1);
    QCOMPARE(f.storedBody(12), marked);
}

void TopicCoreTest::scrollRequestsWaitForAListener()
{
    // Without a listener only the latest target is kept: "b" replaces "a", so a late listener is
    // not sent through outdated places.
    DesktopHtmlWidgetController controller(1);
    controller.scrollTo(QStringLiteral("a"));
    controller.scrollTo(QStringLiteral("b"));
    QStringList heard;
    // Registering delivers the waiting target at once and uses it up, so the second listener below
    // does not hear "b" again.
    controller.addScrollListener([&](const QString &id) { heard << QStringLiteral("1:") + id; });
    QCOMPARE(heard, QStringList{QStringLiteral("1:b")});
    QCOMPARE(controller.pendingScrollTarget(), std::nullopt);

    auto context = std::make_unique<QObject>();
    controller.addScrollListener([&](const QString &id) { heard << QStringLiteral("2:") + id; }, context.get());
    controller.scrollTo(QStringLiteral("c"));
    QCOMPARE(heard, (QStringList{QStringLiteral("1:b"), QStringLiteral("1:c"), QStringLiteral("2:c")}));
    context.reset(); // a listener whose view is gone hears nothing
    controller.scrollTo(QStringLiteral("d"));
    QCOMPARE(heard.last(), QStringLiteral("1:d"));
    // Disposing drops the listeners. A later request is then held as pending again, as before the
    // first listener came.
    controller.dispose();
    controller.scrollTo(QStringLiteral("e"));
    QCOMPARE(heard.last(), QStringLiteral("1:d"));
    QCOMPARE(controller.pendingScrollTarget(), std::optional<QString>(QStringLiteral("e")));

    // On a page: asked before the page is on screen, it scrolls once the body shows.
    QString body;
    for (int i = 0; i < 120; ++i)
        body += QStringLiteral("<p>Line %1</p>").arg(i);
    body += QStringLiteral("<p id=\"end\">The end</p>");
    TopicFixture f(QStringLiteral("INSERT INTO xenon_data (id, parent, title, body) VALUES (300, 830, 'Long', '%1');").arg(body));
    auto topic = f.registry->topicReading().topicController(300);
    QTRY_VERIFY(topic->state().topic.hasData());
    auto page = f.registry->topicReading().desktopHtmlWidgetController(300);
    // Links the page's controller to the topic before a view exists, so the scroll request that
    // follows has a place to wait.
    topic->onHtmlWidgetControllerCreated(page);
    topic->scrollTo(QStringLiteral("end"));
    TopicView *view = f.showTopic(300, {600, 400});
    QVERIFY(view);
    DesktopHtmlWidgetView *text = TopicFixture::htmlView(view);
    QTRY_VERIFY(text->verticalScrollBar()->value() > 0);
    // cursorRect answers in viewport coordinates, so it can be compared with the viewport's
    // rectangle without adding the scroll position.
    const QRect shown = text->cursorRect(text->document()->find(QStringLiteral("The end")));
    QVERIFY(text->viewport()->rect().contains(shown.center()));
}
