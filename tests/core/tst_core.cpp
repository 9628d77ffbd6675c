/*
 * Drives the event bus, the logger, asynchronous work with its loading overlay, the debouncer, the
 * provider cache and the delayed memory release through their public calls. Bus events are queued,
 * so a test emits first, then lets the event loop run through a QTRY_ macro or
 * deliverPendingEvents, and checks after that. Subscriptions are kept in locals because destroying
 * one cancels it. Log sink and release count belong to the process, not to a test, so tests
 * capture log lines for their own scope and compare the release count with its value at their
 * start.
 */
#include "test_runner.h"
#include "utils/provider.h"
#include "app/registry.h"
#include "utils/navigation_events.h"
#include "test_support.h"
#include "utils/debouncer.h"
#include "utils/event_bus.h"
#include "utils/exception.h"
#include "utils/logger.h"
#include "utils/memory_release.h"
#include "utils/navigation.h"
#include "utils/run_async.h"
#include "features/bookmarks/bookmarks_events.h"
#include "features/notes/notes_events.h"
#include "shared/models/content_events.h"

#include <QCoro/QCoroTask>
#include <QCoro/QCoroTimer>
#include <QElapsedTimer>
#include <QTemporaryFile>
#include <QThreadPool>
#include <QtTest>
#include <unistd.h>

using namespace quillion;

namespace {
// Opens the terminal colour sequences in the expected log lines: 33 is yellow for warnings, 31 is
// red for errors, and 0 resets the colour.
const QString ESC = QStringLiteral("\x1b");
const QString STOP = QString::fromUtf8("\U0001F6D1");
// Two code points, the sign and the selector that asks for its emoji form. Log lines are compared
// exactly, so leaving out the selector would break the match.
const QString WARN = QString::fromUtf8("\u26A0\uFE0F");

// Tells matching by base class from matching by exact type: on<UpdateEvent> receives it, while a
// list made with eventTypes<UpdateEvent>() does not.
class DerivedUpdate : public UpdateEvent {
public:
    QString toString() const override { return QStringLiteral("DerivedUpdate"); }
};

// The name returned here, not the class name, is what a logged failure shows, as in
// "UpdatesController.downloadUpdates".
class SampleController : public NavigationController {
public:
    explicit SampleController(EventBus &bus) : NavigationController(&bus) {}
    QString controllerName() const override { return QStringLiteral("UpdatesController"); }
};

// Turns navigation events into short strings so that a test can compare a whole sequence at once.
// The handler captures this, so a Recorder must not move while attached. Members are destroyed in
// reverse order, so the subscription ends before the list it writes to.
struct Recorder {
    QStringList seen;
    EventSubscription sub;
    void attach(EventBus &bus)
    {
        sub = bus.on<NavigationEvent>([this](const NavigationEvent &e) {
            // Snack bars are recognised by their dynamic type and give text such as "snack:No such
            // table:error". Anything else is judged by its kind, and a kind other than showLoading
            // counts as "hide".
            if (auto *s = dynamic_cast<const SnackBarEvent *>(&e))
                seen << QStringLiteral("snack:%1:%2").arg(s->snackbar.text).arg(s->snackbar.type == AppSnackbarType::error ? "error" : "success");
            else
                seen << (e.kind() == NavigationEvent::Kind::showLoading ? QStringLiteral("show") : QStringLiteral("hide"));
        });
    }
};
}

// Qt Test runs these slots in the order declared. A slot ending in _data is not a test of its own:
// it fills the rows for the slot of the same name.
class CoreTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void memory_release_waits_for_holds();
    void logger_decorates_by_level_data();
    void logger_decorates_by_level();
    void logger_writes_to_standard_error();
    void logger_forwards_toolkit_messages();
    void eventBus_delivers_queued_in_order();
    void eventBus_on_matches_derived_onAll_exact();
    void eventBus_cancelled_subscription_gets_nothing();
    void runAsync_appException_shows_red_snackbar_and_rethrows();
    void runAsync_other_failure_logs_and_shows_no_snackbar();
    void runAsync_success_hides_overlay_and_runs_finally();
    void runAsync_progress_is_observable();
    void debouncer_runs_only_last_after_delay();
    void debouncer_flush_runs_pending_now();
    void debouncer_runInstant_cancels_pending();
    void family_shares_and_disposes();
    void asyncProvider_refreshes_on_listed_events_only();
    void asyncProvider_failure_is_logged_once_and_keeps_previous_until_new();
    void runDetached_logs_failure_as_error_on_zone();
    void programming_errors_are_told_apart();
};

void CoreTest::logger_decorates_by_level_data()
{
    // Level 0 logs information, 1 a warning and 2 an error. The error column is passed on for
    // level 2 alone.
    QTest::addColumn<int>("level");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("info is dropped") << 0 << QString() << QStringList();
    QTest::newRow("warning") << 1 << QString()
                             << QStringList{WARN + " " + ESC + "[33mx" + ESC + "[0m " + WARN};
    // The error text follows the message on a new line, inside the red part. Unlike a warning, the
    // line does not repeat its sign at the end, yet a space still follows the colour reset.
    QTest::newRow("error with object") << 2 << QStringLiteral("StateError: bad")
                                       << QStringList{STOP + " " + ESC + "[31mx\nStateError: bad" + ESC + "[0m "};
}

void CoreTest::logger_decorates_by_level()
{
    QFETCH(int, level);
    QFETCH(QString, error);
    QFETCH(QStringList, expected);
    LogCapture capture;
    if (level == 0)
        logInfo(QStringLiteral("x"));
    else if (level == 1)
        logWarning(QStringLiteral("x"));
    else
        logError(QStringLiteral("x"), error);
    QCOMPARE(capture.lines, expected);
}

void CoreTest::logger_writes_to_standard_error()
{
    AppLogger::init();
    // With no sink set, the logger writes to standard error, which the rest of the test redirects
    // and reads back.
    AppLogger::root().setSink(nullptr);
    QTemporaryFile file;
    QVERIFY(file.open());
    // Text still buffered from earlier output would otherwise land in the temporary file and push
    // the time stamp away from the first 23 characters.
    fflush(stderr);
    // Keeps a second descriptor for the real standard error, so that it can be put back once the
    // two log calls are done.
    const int saved = dup(2);
    QVERIFY(dup2(file.handle(), 2) >= 0);
    logWarning(QStringLiteral("disk low"));
    logInfo(QStringLiteral("hidden"));
    // Must come before descriptor 2 is restored, or buffered log text would go to the real
    // standard error instead of the file.
    fflush(stderr);
    dup2(saved, 2);
    close(saved);
    // The duplicated descriptor shares its offset with the file, so after the writes the position
    // is at the end and has to be rewound.
    file.seek(0);
    const QString out = QString::fromUtf8(file.readAll());
    // The line starts with the record's time, to the millisecond.
    const QString stamp = out.left(23);
    // The pattern is 23 characters long: 10 for the date, one space and 12 for the time. The same
    // number splits the stamp from the rest of the line.
    const QDateTime at = QDateTime::fromString(stamp, QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    QVERIFY2(at.isValid(), qPrintable(out));
    // Being less than an hour off shows that the stamp is local time: one written in UTC where the
    // local clock is two hours ahead would fail.
    QVERIFY(std::abs(at.secsTo(QDateTime::currentDateTime())) < 3600);
    // Compares everything after the stamp, up to the end of the file, so any trace of the "hidden"
    // information record would fail here too.
    QCOMPARE(out.mid(23), QStringLiteral(" [App Logger] ") + WARN + " " + ESC + "[33mdisk low" + ESC + "[0m " + WARN + "\n");
}

void CoreTest::logger_forwards_toolkit_messages()
{
    AppLogger::init();
    LogCapture capture;
    // Qt takes a plain function pointer, so the lambda can capture nothing. The handler it
    // replaces is kept and put back, otherwise later Qt messages would go on being sent to the
    // logger.
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType type, const QMessageLogContext &, const QString &message) { logToolkitMessage(type, message); });
    qWarning("QFont::setPointSize: Point size <= 0 (0)");
    qCritical("QPainter::begin: Paint device returned engine == 0");
    qDebug("not for the reader's log");
    qInstallMessageHandler(previous);
    // Three messages went in and two came out: the debug message is dropped.
    QCOMPARE(capture.lines.size(), 2);
    QVERIFY2(capture.lines[0].startsWith(WARN) && capture.lines[0].contains(QStringLiteral("Point size <= 0")),
             qPrintable(capture.lines[0]));
    // A critical message is logged as an error under a fixed heading, with Qt's own text on the
    // next line.
    QVERIFY2(capture.lines[1].startsWith(QString::fromUtf8("\U0001F6D1"))
                 && capture.lines[1].contains(QStringLiteral("Toolkit error\nQPainter::begin")),
             qPrintable(capture.lines[1]));
}

void CoreTest::eventBus_delivers_queued_in_order()
{
    EventBus bus;
    QStringList seen;
    // A subscription to the base type receives events of the derived types as well, so one handler
    // sees the three different events below.
    auto sub = bus.on<Event>([&](const Event &e) { seen << e.toString(); });
    bus.emitNew<UpdateEvent>();
    bus.emitNew<NotesRefreshEvent>();
    bus.emitNew<BookmarksRefreshEvent>();
    QVERIFY2(seen.isEmpty(), "a handler ran inside emit");
    QTRY_COMPARE(seen.size(), 3);
    QCOMPARE(seen, (QStringList{"UpdateEvent", "NotesRefreshEvent", "BookmarksRefreshEvent"}));
}

void CoreTest::eventBus_on_matches_derived_onAll_exact()
{
    EventBus bus;
    int onUpdate = 0, onAllUpdate = 0, onAnything = 0;
    auto a = bus.on<UpdateEvent>([&](const UpdateEvent &) { ++onUpdate; });
    auto b = bus.onAll([&](const Event &) { ++onAllUpdate; }, eventTypes<UpdateEvent>());
    auto c = bus.on<Event>([&](const Event &) { ++onAnything; });
    bus.emitNew<DerivedUpdate>();
    bus.emitNew<UpdateEvent>();
    bus.emitNew<NotesRefreshEvent>();
    // Waits on the counter that rises for each of the three events. By then on<UpdateEvent> has
    // counted the derived and the plain update, which makes 2, and onAll the plain one alone,
    // which makes 1.
    QTRY_COMPARE(onAnything, 3);
    QCOMPARE(onUpdate, 2);
    QCOMPARE(onAllUpdate, 1);
}

void CoreTest::eventBus_cancelled_subscription_gets_nothing()
{
    EventBus bus;
    int hits = 0, control = 0;
    auto sub = bus.on<UpdateEvent>([&](const UpdateEvent &) { ++hits; });
    // Stays subscribed, so that its count of 2 proves both events were delivered. Without it, zero
    // hits could also mean that nothing had been sent yet.
    auto other = bus.on<UpdateEvent>([&](const UpdateEvent &) { ++control; });
    bus.emitNew<UpdateEvent>();
    sub.cancel(); // after emit, before delivery
    {
        auto scoped = bus.on<UpdateEvent>([&](const UpdateEvent &) { ++hits; });
    } // destroyed: cancelled
    bus.emitNew<UpdateEvent>();
    QTRY_COMPARE(control, 2);
    QCOMPARE(hits, 0);
}

void CoreTest::runAsync_appException_shows_red_snackbar_and_rethrows()
{
    EventBus bus;
    Recorder rec;
    rec.attach(bus);
    SampleController controller(bus);
    bool finallyRan = false;
    bool rethrown = false;
    try {
        // The wait runs the event loop until the task ends and rethrows its exception here. The
        // third argument asks for the loading overlay; the success test passes false and sees no
        // overlay events.
        waitTask(controller.runAsync(
            [](LoadingProgressState &) -> QCoro::Task<void> {
                // Suspends once, so the exception is thrown after the coroutine has been resumed
                // by the event loop and not during the first call.
                co_await QCoro::sleepFor(std::chrono::milliseconds(1));
                throw AppException(QStringLiteral("No such table"));
            },
            QStringLiteral("downloadUpdates"), true, [&] { finallyRan = true; }));
    } catch (const AppException &e) {
        rethrown = e.message() == QLatin1String("No such table");
    }
    QVERIFY(rethrown);
    QVERIFY(finallyRan);
    // The error is announced while the overlay is still up, and the overlay goes last. The events
    // are queued and may arrive after the task has ended, hence the retry.
    QTRY_COMPARE(rec.seen, (QStringList{"show", "snack:No such table:error", "hide"}));
}

void CoreTest::runAsync_other_failure_logs_and_shows_no_snackbar()
{
    LogCapture log;
    EventBus bus;
    Recorder rec;
    rec.attach(bus);
    SampleController controller(bus);
    bool rethrown = false;
    try {
        waitTask(controller.runAsync(
            [](LoadingProgressState &) -> QCoro::Task<void> {
                throw std::logic_error("bad state");
                // Never reached, but it makes the lambda a coroutine. Without it the exception
                // would leave the call itself instead of being carried by the task.
                co_return;
            },
            QStringLiteral("downloadUpdates")));
    } catch (const std::logic_error &) {
        rethrown = true;
    }
    QVERIFY(rethrown);
    QTRY_COMPARE(rec.seen, (QStringList{"show", "hide"}));
    // An exception that is not an AppException goes to the log, once, under the controller and
    // method name, instead of to the user.
    QCOMPARE(log.lines.size(), 1);
    QVERIFY(log.lines.first().contains("Error while executing UpdatesController.downloadUpdates\nbad state"));
}

void CoreTest::runAsync_success_hides_overlay_and_runs_finally()
{
    EventBus bus;
    Recorder rec;
    rec.attach(bus);
    SampleController controller(bus);
    int finallyRuns = 0;
    waitTask(controller.runAsync([](LoadingProgressState &) -> QCoro::Task<void> { co_return; },
                                       QStringLiteral("addNote"), false, [&] { ++finallyRuns; }));
    QCOMPARE(finallyRuns, 1);
    // Drains the queue first; an empty list before delivery would prove nothing.
    QVERIFY(deliverPendingEvents(bus));
    QVERIFY2(rec.seen.isEmpty(), qPrintable(rec.seen.join(',')));
}

void CoreTest::runAsync_progress_is_observable()
{
    EventBus bus;
    std::shared_ptr<LoadingProgressState> shown;
    // Keeps a share of the state carried by the event. It is the same object the work writes to,
    // so it can still be read after the task has finished.
    auto sub = bus.on<ShowLoadingEvent>([&](const ShowLoadingEvent &e) { shown = e.state; });
    SampleController controller(bus);
    waitTask(controller.runAsync(
        [](LoadingProgressState &state) -> QCoro::Task<void> {
            state.setProgress(0.5);
            state.setMessage(QStringLiteral("Applying updates..."));
            co_await QCoro::sleepFor(std::chrono::milliseconds(30));
        },
        QStringLiteral("downloadUpdates")));
    QTRY_VERIFY(shown);
    // The progress is optional: -1 stands in for a missing value and makes the comparison fail.
    QCOMPARE(shown->progress().value_or(-1), 0.5);
    QCOMPARE(shown->message().value_or(QString()), QStringLiteral("Applying updates..."));
}

void CoreTest::debouncer_runs_only_last_after_delay()
{
    Debouncer debouncer(700);
    QStringList ran;
    QElapsedTimer clock;
    clock.start();
    qint64 lastCall = 0, ranAt = 0;
    for (const char *letter : {"v", "i", "t"}) {
        lastCall = clock.elapsed();
        // The letter is captured by value because the loop variable changes before the callback
        // runs. Each call replaces the one before, so "v" and "i" are dropped.
        debouncer.run([&, letter] {
            ran << QString::fromLatin1(letter);
            ranAt = clock.elapsed();
        });
        // Gives a callback that was wrongly scheduled without delay the chance to run, so the
        // check after the loop can catch it.
        QCoreApplication::processEvents();
    }
    QVERIFY(ran.isEmpty());
    // Only the last, and no sooner than the delay after it: a slow machine
    // only makes it later.
    QTRY_COMPARE_WITH_TIMEOUT(ran, QStringList{"t"}, 10000);
    QVERIFY(ranAt - lastCall >= 700);
    QVERIFY(!debouncer.isPending()); // nothing left to run later
}

void CoreTest::debouncer_flush_runs_pending_now()
{
    // A delay of a minute keeps the timer from firing during the test, so whatever runs was run by
    // flush().
    Debouncer debouncer(60000);
    QStringList ran;
    debouncer.run([&] { ran << QStringLiteral("a"); });
    debouncer.run([&] { ran << QStringLiteral("b"); });
    QVERIFY(debouncer.isPending());
    debouncer.flush();
    QCOMPARE(ran, QStringList{QStringLiteral("b")});
    QVERIFY(!debouncer.isPending());
    debouncer.flush(); // nothing left
    QCOMPARE(ran, QStringList{QStringLiteral("b")});
}

void CoreTest::debouncer_runInstant_cancels_pending()
{
    Debouncer debouncer(50);
    int pending = 0;
    debouncer.run([&] { ++pending; });
    const int result = debouncer.runInstant([] { return 42; });
    QCOMPARE(result, 42);
    QVERIFY(!debouncer.isPending());
    // Lets the 50 ms of the dropped call pass; a count of zero before that would say nothing.
    runTimersDueWithin(50);
    QCOMPARE(pending, 0);
}

void CoreTest::family_shares_and_disposes()
{
    int created = 0;
    // The factory runs once per id that has no live object: ids 1, 1 and 2 make two objects. The
    // family itself does not keep them alive, so the last watcher to let go disposes of one.
    Family<QObject> family([&](int) {
        ++created;
        return std::make_shared<QObject>();
    });
    auto a = family.watch(1);
    auto b = family.watch(1);
    auto c = family.watch(2);
    QCOMPARE(a.get(), b.get());
    QVERIFY(a.get() != c.get());
    QCOMPARE(created, 2);
    a.reset();
    QCOMPARE(family.liveCount(), 2u); // b still watches id 1
    b.reset();
    QCOMPARE(family.liveCount(), 1u);
    // Looking up without watching finds nothing and creates nothing, so the next watch is what
    // raises the count to 3.
    QVERIFY(!family.peek(1));
    auto again = family.watch(1);
    QCOMPARE(created, 3); // disposed, so made afresh
}

void CoreTest::asyncProvider_refreshes_on_listed_events_only()
{
    EventBus bus;
    int computations = 0;
    auto provider = makeQObjectShared<AsyncProvider<int>>(QStringLiteral("p"), [&]() -> QCoro::Task<int> {
        co_return ++computations;
    });
    // Listed types match exactly, so the DerivedUpdate below causes no new computation although it
    // is an UpdateEvent.
    provider->listenAndRefresh(bus, eventTypes<UpdateEvent>());
    QTRY_VERIFY(provider->value().hasData());
    QCOMPARE(provider->value().value(), 1);
    bus.emitNew<NotesRefreshEvent>();
    bus.emitNew<DerivedUpdate>();
    QVERIFY(deliverPendingEvents(bus));
    // Catches a computation that has started but not finished, which the counter alone could miss.
    QVERIFY(!provider->value().isRefreshing());
    QCOMPARE(computations, 1);
    bus.emitNew<UpdateEvent>();
    QTRY_COMPARE(provider->value().value(), 2);
}

void CoreTest::asyncProvider_failure_is_logged_once_and_keeps_previous_until_new()
{
    LogCapture log;
    bool fail = false;
    auto provider = makeQObjectShared<AsyncProvider<int>>(QStringLiteral("topicsByParentProvider"), [&]() -> QCoro::Task<int> {
        // The delay keeps the loading and refreshing states in place long enough to be checked
        // before the result arrives.
        co_await QCoro::sleepFor(std::chrono::milliseconds(20));
        if (fail)
            throw AppException(QStringLiteral("No such table"));
        co_return 7;
    });
    QVERIFY(provider->value().isLoading());
    QTRY_VERIFY(provider->value().hasData());
    fail = true;
    provider->refresh();
    QVERIFY(provider->value().hasData()); // previous data while recomputing
    QVERIFY(provider->value().isRefreshing());
    QTRY_VERIFY(provider->value().hasError());
    QCOMPARE(provider->value().errorText(), QStringLiteral("No such table"));
    QCOMPARE(log.lines.size(), 1);
    QVERIFY(log.lines.first().contains("didUpdateProvider: topicsByParentProvider\nNo such table"));
}

void CoreTest::runDetached_logs_failure_as_error_on_zone()
{
    LogCapture log;
    // No caller awaits this task, so the log is where its failure becomes visible.
    runDetached([]() -> QCoro::Task<void> {
        co_await QCoro::sleepFor(std::chrono::milliseconds(5));
        throw std::runtime_error("lost");
    });
    QTRY_COMPARE(log.lines.size(), 1);
    QVERIFY(log.lines.first().contains("Error on zone\nlost"));
}

void CoreTest::programming_errors_are_told_apart()
{
    // std::logic_error and what derives from it, such as std::out_of_range, count as programming
    // errors. Runtime errors and AppException do not.
    QVERIFY(isProgrammingError(std::make_exception_ptr(std::logic_error("x"))));
    QVERIFY(isProgrammingError(std::make_exception_ptr(std::out_of_range("x"))));
    QVERIFY(!isProgrammingError(std::make_exception_ptr(std::runtime_error("x"))));
    QVERIFY(!isProgrammingError(std::make_exception_ptr(AppException(QStringLiteral("x")))));
    // The wrapper adds nothing to the text: the message of the exception inside it is what comes
    // out.
    QCOMPARE(describeException(std::make_exception_ptr(AppInitializationException(AppException(QStringLiteral("Open failed"))))),
             QStringLiteral("Open failed"));
}

void CoreTest::memory_release_waits_for_holds()
{
    // Past the release's delay, and any release started then done.
    auto passDelay = [] {
        runTimersDueWithin(memoryReleaseDelayMs);
        QThreadPool::globalInstance()->waitForDone();
    };
    // The count runs for the whole process, so the checks below are relative to its value at this
    // point.
    const int before = memoryReleaseCount();
    {
        auto first = std::make_unique<MemoryReleaseHold>();
        auto second = std::make_unique<MemoryReleaseHold>();
        releaseFreedMemorySoon();
        releaseFreedMemorySoon();
        // Nothing may run while a page holds it.
        passDelay();
        QCOMPARE(memoryReleaseCount(), before);
        // One of two holds is gone, and the requests must still wait for the other.
        first.reset();
        passDelay();
        QCOMPARE(memoryReleaseCount(), before);
    }
    // The last hold gone, the requests made meanwhile run once.
    QTRY_COMPARE(memoryReleaseCount(), before + 1);
    // Gives a second release time to show up. Two requests were made under the hold, and they
    // count as one.
    passDelay();
    QCOMPARE(memoryReleaseCount(), before + 1);
    // Without a hold a request runs on its own.
    releaseFreedMemorySoon();
    QTRY_COMPARE(memoryReleaseCount(), before + 2);
}

QUILLION_TEST_MAIN(core, CoreTest)
#include "tst_core.moc"
