/*
 * Drives the tab model of HomeController with short operation scripts and compares the result with
 * a text picture of the tabs. init builds a fixture, takes the controller from its registry and
 * hands it a plain QObject as ticker provider; cleanup lets go of the controller before the two
 * objects it was set up with. The rows of tabModel_data feed runScript, which checks the tab
 * controller after each step, and describeTabs renders the end state. The other tests call the
 * controller directly and watch the event bus, deferred deletion, the topic service and the state
 * helpers.
 */
#include "tst_home.h"
#include "home_fixture.h"

#include "features/home/home_controller.h"
#include "features/home/home_plugins.h"
#include "features/home/my_list.h"
#include "features/home/topic_opener.h"
#include "features/topic/topic_service.h"
#include "utils/event_bus.h"
#include "features/home/home_events.h"

#include <QCoro/QCoroTask>
#include <QSignalSpy>
#include <QTest>

using namespace quillion;

namespace {
// Runs a script of operations separated by ";":
//   o N  openTopic(N)          n N  openTopicOnNewTab(N)
//   b    openedTopicGoBack     f    openedTopicGoForward
//   p    previousTab           x    nextTab
//   t P  tap tab position P    c    closeCurrentTab
//   r I  removeTopicTab(I)     R N  removeTopicTabById(N)
//   l N  openLinkedTopic(N)    (a link followed in the current tab's page)
// and checks after every step that the tab controller counts one tab more
// than openedTabs and points at an existing tab.
void runScript(HomeController &home, const QString &script)
{
    // A step needs at least one character besides blanks, because at(0) reads the trimmed text
    // without a check. SkipEmptyParts drops the empty piece after a trailing semicolon.
    for (const QString &raw : script.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString step = raw.trimmed();
        const QChar op = step.at(0);
        // The blank before the number is optional: "o 12" and "o12" both give 12, and "r-1" gives
        // -1. Steps without a number get 0 from toInt, which their case ignores.
        const int arg = step.mid(1).trimmed().toInt();
        switch (op.unicode()) {
        case 'o': home.openTopic(arg); break;
        case 'n': home.openTopicOnNewTab(arg); break;
        case 'b': home.openedTopicGoBack(); break;
        case 'f': home.openedTopicGoForward(); break;
        case 'p': home.previousTab(); break;
        case 'x': home.nextTab(); break;
        case 't': home.tabController()->animateTo(arg); break;
        case 'c': home.closeCurrentTab(); break;
        case 'r': home.removeTopicTab(arg); break;
        case 'R': home.removeTopicTabById(arg); break;
        case 'l': home.openLinkedTopic(arg); break;
        default: QFAIL(qPrintable(QStringLiteral("unknown step ") + step));
        }
        const TabController *tabs = home.tabController();
        QVERIFY2(tabs, "no tab controller");
        // Position 0 belongs to the navigator tab, which openedTabs does not list. After "o1; n2"
        // the list holds 2 tabs and the controller must count 3, with positions 0 to 2.
        QCOMPARE(tabs->length(), home.state().openedTabs.size() + 1);
        QVERIFY2(tabs->index() >= 0 && tabs->index() < tabs->length(), qPrintable(step));
    }
}
}

// Qt Test runs this before each test function and each data row, so a script starts without tabs
// left by the row before. The ticker provider has to be set here, since without one there is no
// tab controller and runScript would fail on its first step.
void TestHomeController::init()
{
    m_fixture = std::make_unique<HomeFixture>();
    m_home = m_fixture->registry->homeController();
    m_view = std::make_unique<QObject>();
    m_home->setTickerProvider(m_view.get());
}

// The controller goes first, while the QObject it was given as ticker provider and the registry it
// came from still exist.
void TestHomeController::cleanup()
{
    m_home.reset();
    m_view.reset();
    m_fixture.reset();
}

// In the expected text each bracket is one tab with its history in order, and the star marks the
// entry shown. The navigator has no bracket but does count in the position, so "[1 3*] [2*]" with
// position 1 means that the first bracket is current and shows topic 3.
void TestHomeController::tabModel_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("tabs");
    QTest::addColumn<int>("position");

    QTest::newRow("first single tap creates a tab") << "o5" << "[5*]" << 1;
    // After "o1; n2" the second tab is current at position 2. No tab holds 3, so it is appended to
    // the first tab and the position moves to 1.
    QTest::newRow("single tap goes to the first tab, whichever is current") << "o1; n2; o3" << "[1 3*] [2*]" << 1;
    QTest::newRow("the shown topic is appended again") << "o1; o1" << "[1 1*]" << 1;
    QTest::newRow("back after appending the shown topic") << "o1; o1; b" << "[1* 1]" << 1;
    // Going back leaves [1 2* 3]. Topic 4 is put at the end of the history, not right after the
    // shown 2, so 3 survives between them.
    QTest::newRow("forward entries are kept") << "o1; o2; o3; b; o4" << "[1 2 3 4*]" << 1;
    QTest::newRow("back from the appended entry shows the old forward one") << "o1; o2; o3; b; o4; b" << "[1 2 3* 4]" << 1;
    QTest::newRow("topic in another tab's history: switch there and append")
        << "o1; o2; o3; b; b; n8; o3" << "[1 2 3 3*] [8*]" << 1;
    QTest::newRow("topic held by a later tab goes to that tab") << "o1; n2; n3; t1; o3" << "[1*] [2*] [3 3*]" << 3;
    QTest::newRow("double tap moves the showing tab to the end") << "o1; n2; n3; n2" << "[1*] [3*] [2*]" << 3;
    // "o2" finds 2 in the second tab and appends it there; "o7" finds no holder and goes to the
    // first tab, giving [1 7*] [2 2*]. "n7" then takes away the tab showing 7 along with its entry
    // 1 and puts a fresh [7*] at the end.
    QTest::newRow("double tap drops the moved tab's history") << "o1; n2; o2; o7; n7" << "[2 2*] [7*]" << 2;
    QTest::newRow("double tap on a history entry leaves that tab") << "o1; o2; n1" << "[1 2*] [1*]" << 2;
    QTest::newRow("forward and back") << "o1; o2; o3; b; b; f" << "[1 2* 3]" << 1;

    QTest::newRow("back at the first entry does nothing") << "o1; b" << "[1*]" << 1;
    QTest::newRow("forward at the last entry does nothing") << "o1; o2; f" << "[1 2*]" << 1;
    QTest::newRow("back on the navigator tab does nothing") << "o1; o2; t0; b" << "[1 2*]" << 0;
    QTest::newRow("previous tab on the navigator does nothing") << "o1; t0; p" << "[1*]" << 0;
    QTest::newRow("next tab on the last tab does nothing") << "o1; n2; x" << "[1*] [2*]" << 2;
    QTest::newRow("previous and next walk the positions") << "o1; n2; p; p; x" << "[1*] [2*]" << 1;
    QTest::newRow("close on the navigator tab does nothing") << "o1; t0; c" << "[1*]" << 0;
    QTest::newRow("close with no tabs does nothing") << "c" << "" << 0;

    QTest::newRow("closing the only tab leaves the navigator") << "o1; c" << "" << 0;
    QTest::newRow("closing the current tab shows its left neighbour") << "o1; n2; n3; t2; c" << "[1*] [3*]" << 1;
    // "r" takes an index into openedTabs, which starts at 0 with the first topic tab, while "t"
    // takes a position with the navigator at 0. "r0" thus removes position 1, and the current
    // topic 3 slides from position 3 to 2.
    QTest::newRow("closing a tab left of the current keeps it current") << "o1; n2; n3; r0" << "[2*] [3*]" << 2;
    QTest::newRow("closing a tab right of the current keeps it current") << "o1; n2; n3; t1; r2" << "[1*] [2*]" << 1;
    QTest::newRow("closing a tab while the navigator is current") << "o1; n2; t0; r1" << "[1*]" << 0;
    QTest::newRow("remove by id closes the tab showing it, not an earlier holder")
        << "o1; o2; b; n2; R2" << "[1* 2]" << 1;
    // Before the removal the tabs are [1 2*] [2*] [3*] with position 3. Two tabs show 2 and both
    // go, so the current tab ends at position 1.
    QTest::newRow("remove by id closes every tab showing it") << "o1; n2; t1; l2; n3; R2" << "[3*]" << 1;
    QTest::newRow("remove by id with no tab showing it takes the first holder")
        << "o1; o2; b; n3; R2" << "[3*]" << 1;

    QTest::newRow("a link in tab 3 stays in tab 3") << "o1; n2; n3; l7" << "[1*] [2*] [3 7*]" << 3;
    // A single tap on topic 1 would switch to the first tab, which holds it. The link appends 1 to
    // the current tab instead, so two tabs end up holding the same topic.
    QTest::newRow("a link to a topic another tab holds stays in its own tab")
        << "o1; n2; n3; t2; l1" << "[1*] [2 1*] [3*]" << 2;
    QTest::newRow("a link keeps the tab's forward entries") << "o1; o2; o3; b; l4" << "[1 2 3 4*]" << 1;
    QTest::newRow("a link on the navigator tab opens as a single tap") << "o1; n2; t0; l2" << "[1*] [2 2*]" << 2;
    QTest::newRow("a link with no tabs opens a tab") << "l5" << "[5*]" << 1;
    QTest::newRow("remove by unknown id changes nothing") << "o1; n2; R99" << "[1*] [2*]" << 2;
    QTest::newRow("remove by an out-of-range index changes nothing") << "o1; r1; r-1" << "[1*]" << 1;
}

void TestHomeController::tabModel()
{
    QFETCH(QString, script);
    QFETCH(QString, tabs);
    QFETCH(int, position);
    runScript(*m_home, script);
    // A failed check in runScript returns from that helper alone. Without this test the
    // comparisons below would run on a half-finished script and report a second, misleading
    // failure.
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(describeTabs(*m_home), tabs);
    QCOMPARE(m_home->tabController()->index(), position);
}

void TestHomeController::tabControllerReplacedOnlyWhenTabsChange()
{
    runScript(*m_home, QStringLiteral("o1; o2; n3"));
    // A QPointer does not keep the controller alive and turns null when it is deleted, which is
    // how the last check can see the deletion.
    QPointer<TabController> before = m_home->tabController();
    QSignalSpy replaced(m_home.get(), &HomeController::tabControllerChanged);

    // From [1 2*] [3*] these steps walk the positions 2, 1, 2, 1 and step back and forward within
    // the first tab. The list of tabs and their entries stays as it was, so the same controller
    // has to serve throughout.
    runScript(*m_home, QStringLiteral("p; b; x; t1; f"));
    QCOMPARE(m_home->tabController(), before.data());
    QCOMPARE(replaced.count(), 0);

    // Topic 9 is appended to the first tab. The number of tabs stays at two, yet a new controller
    // is installed and announced once.
    runScript(*m_home, QStringLiteral("o9"));
    QVERIFY(m_home->tabController() != before.data());
    QCOMPARE(replaced.count(), 1);
    runScript(*m_home, QStringLiteral("c"));
    QCOMPARE(replaced.count(), 2);
    // The old controller goes on the next turn, not under a view's feet.
    QVERIFY(!before.isNull());
    runDeferredDeletions();
    QVERIFY(before.isNull());
}

void TestHomeController::repeatedTickerProviderKeepsTheShownTab()
{
    // Position 2 is neither the start nor the last tab, so a reset to either end by the second
    // setTickerProvider call would show. The length of 4 is three topics and the navigator.
    runScript(*m_home, QStringLiteral("o1; n2; n3; t2"));
    m_home->setTickerProvider(m_view.get());
    QCOMPARE(m_home->tabController()->length(), 4);
    QCOMPARE(m_home->tabController()->index(), 2);
}

void TestHomeController::withoutTickerProviderTheModelStillChanges()
{
    // Uses a fixture of its own, because init has already given a ticker provider to the
    // controller in m_home.
    m_home.reset();
    HomeFixture fixture;
    auto home = fixture.registry->homeController();
    QVERIFY(!home->tabController());
    home->openTopic(4);
    home->openTopicOnNewTab(5);
    home->closeCurrentTab();
    home->previousTab();
    // Opening topics changes the model without a tab controller, but closing and stepping have no
    // current position to act on, so both tabs remain.
    QCOMPARE(describeTabs(*home), QStringLiteral("[4*] [5*]"));
    QVERIFY(!home->canGoToNextTab() && !home->canTopicGoBack());
    home->setTickerProvider(m_view.get());
    QCOMPARE(home->tabController()->length(), 3);
}

void TestHomeController::panelsAndDestinations()
{
    EventBus &bus = m_fixture->registry->eventBus();
    int railTaps = 0;
    auto sub = bus.on<NavigationRailTappedEvent>([&](const NavigationRailTappedEvent &) { ++railTaps; });

    m_home->toggleSideBar();
    QVERIFY(m_home->state().sideMenuOpen);
    m_home->openTopic(3);
    // The side menu was opened just before, so this shows that openTopic closes it. The same is
    // repeated below for openTopicOnNewTab, with toggleSideBar(true) setting the menu open
    // outright rather than flipping it.
    QVERIFY2(!m_home->state().sideMenuOpen, "opening a topic closes the side menu");
    m_home->toggleSideBar(true);
    m_home->openTopicOnNewTab(4);
    QVERIFY(!m_home->state().sideMenuOpen);

    m_home->openNoteTopic(3);
    QVERIFY(m_home->state().notesSidebarOpen);
    // openNoteTopic places the topic as a single tap does: the first tab already holds 3, so 3 is
    // appended there, next to the [4*] opened before.
    QCOMPARE(describeTabs(*m_home), QStringLiteral("[3 3*] [4*]"));
    m_home->toogleNotesSidebar();
    QVERIFY(!m_home->state().notesSidebarOpen);

    m_home->onDestinationSelected(4);
    QCOMPARE(m_home->state().navigationRailIndex, 4);
    QTRY_COMPARE(railTaps, 1);

    Translation german;
    german.language = QStringLiteral("German");
    german.code = QStringLiteral("de");
    m_home->translate(german);
    QCOMPARE(m_home->state().translation, std::optional<Translation>(german));
}

void TestHomeController::searchHandsTheQueryOverAndShowsSearch()
{
    QStringList queries;
    HomePlugins &plugins = m_fixture->registry->homePlugins();
    // "browse" comes first so that "search" lands at index 1. At index 0 the check of
    // navigationRailIndex could pass without any change, as that is where the state starts.
    for (const char *key : {"browse", "search"})
        plugins.addDestination({QString::fromLatin1(key), {U'x', true, QString(), QString()}, {}, {}, {}, {}});
    plugins.provideSearch(QStringLiteral("search"), [&](const QString &q) { queries << q; });
    int railTaps = 0;
    auto sub = m_fixture->registry->eventBus().on<NavigationRailTappedEvent>(
        [&](const NavigationRailTappedEvent &) { ++railTaps; });

    m_home->search(QStringLiteral("Heart"));
    QCOMPARE(queries, QStringList{QStringLiteral("Heart")});
    QCOMPARE(m_home->state().navigationRailIndex, 1);
    QTRY_COMPARE(railTaps, 1);

    QVERIFY(m_home->searchShown());

    // Without a search hand-over the destination still changes.
    plugins.provideSearch(QStringLiteral("search"), nullptr);
    // Leaves the search destination first; otherwise index 1 would still stand from the earlier
    // search and prove nothing about this one.
    m_home->onDestinationSelected(0);
    QVERIFY(!m_home->searchShown());
    m_home->search(QStringLiteral("Liver"));
    QCOMPARE(m_home->state().navigationRailIndex, 1);
}

void TestHomeController::backRequests()
{
    QStringList snackbars;
    auto sub = m_fixture->registry->eventBus().on<SnackBarEvent>(
        [&](const SnackBarEvent &e) { snackbars << e.snackbar.text; });

    // With history the request goes back and never closes.
    runScript(*m_home, QStringLiteral("o1; o2"));
    QCOMPARE(waitTask(m_home->onWillPop()), false);
    QCOMPARE(describeTabs(*m_home), QStringLiteral("[1* 2]"));
    // Delivers what is still queued on the bus, so that the empty list means that no snack bar was
    // sent, not that one is still on its way.
    QVERIFY(deliverPendingEvents(m_fixture->registry->eventBus()));
    QVERIFY(snackbars.isEmpty());

    // Two requests within the window close.
    QCOMPARE(waitTask(m_home->onWillPop()), false);
    // The tab now shows its first entry, so there is nothing to go back to and the requests count
    // towards closing. The allowed request sends a snack bar too, hence two in the list.
    QCOMPARE(waitTask(m_home->onWillPop()), true);
    QTRY_COMPARE(snackbars.size(), 2);
    QCOMPARE(snackbars.first(), QStringLiteral("Press back again to exit"));

    // After closing was allowed the count starts over.
    QCOMPARE(waitTask(m_home->onWillPop()), false);
    // Further apart than the window: a snack bar each time, no close.
    runTimersDueWithin(HomeController::backPressWindowMs);
    // The four snack bars are two from the closing pair, one from the request that started the new
    // count and one from this late request.
    QCOMPARE(waitTask(m_home->onWillPop()), false);
    QTRY_COMPARE(snackbars.size(), 4);
}

void TestHomeController::vanishedTopicClosesItsTab()
{
    m_fixture->openDatabase();
    runScript(*m_home, QStringLiteral("o12; n4040; n13"));
    bool failed = false;
    // The lookup of 4040 has to fail with this very message. The tab closes as a side effect of
    // that failure, without a call to the controller here, and its neighbours 12 and 13 stay.
    try {
        waitTask(m_fixture->registry->topicService().byId(4040));
    } catch (const AppException &e) {
        failed = e.message() == QStringLiteral("Selected topic not found");
    }
    QVERIFY(failed);
    QCOMPARE(describeTabs(*m_home), QStringLiteral("[12*] [13*]"));
}

void TestHomeController::topicOpenerActs()
{
    TopicOpener opener(*m_fixture->registry, 14);
    // The builder receives the new-tab action first and the in-place one second, and its return
    // value comes back from the opener. Run in that order they give [14*] and then [14 14*], since
    // the second finds the topic in the tab just made.
    const QString built = opener([](TopicOpener::Action onNewTab, TopicOpener::Action inPlace) {
        onNewTab();
        inPlace();
        return QStringLiteral("row");
    });
    QCOMPARE(built, QStringLiteral("row"));
    QCOMPARE(describeTabs(*m_home), QStringLiteral("[14 14*]"));
}

void TestHomeController::stateHelpers()
{
    runScript(*m_home, QStringLiteral("o1; o2; b; n3"));
    const HomeState &s = m_home->state();
    // The script leaves [1* 2] [3*]. The helpers count positions with the navigator at 0, so 0 has
    // no opened tab, 1 and 2 do, and 3 lies past the end.
    QVERIFY(!s.currentOpenedTab(0));
    QVERIFY(!s.currentOpenedTab(3));
    QCOMPARE(s.currentSelectedTopic(1), std::optional<int>(1));
    QCOMPARE(s.currentSelectedTopic(2), std::optional<int>(3));
    QVERIFY(s.topicOpened(1));
    QVERIFY2(!s.topicOpened(2), "a history entry that is not shown does not count");
    QCOMPARE(s.toString(),
             QStringLiteral("HomeState(navigationRailIndex: 0, sideMenuOpen: false, notesSidebarOpen: false, "
                            "openedTabs: [OpenedTab(topics: [1, 2], index: 0), OpenedTab(topics: [3], index: 0)], "
                            "translation: null)"));

    const QList<int> list{4, 5};
    QCOMPARE(MyList::maybeElementAt(list, -1), std::nullopt);
    QCOMPARE(MyList::maybeElementAt(list, 2), std::nullopt);
    QCOMPARE(MyList::maybeElementAt(list, 1), std::optional<int>(5));
    // The callback gets the index before the value: 0 * 10 + 4 is 4 and 1 * 10 + 5 is 15.
    QCOMPARE(MyList::indexedMap(list, [](int i, int v) { return i * 10 + v; }), (QList<int>{4, 15}));
}

void TestHomeController::lastHolderDisposesTheController()
{
    QPointer<HomeController> first = m_home.get();
    // While m_home holds the controller the registry hands out the same one. The extra pointer
    // made here ends with the statement, which leaves m_home as the last holder for the reset
    // below.
    QCOMPARE(m_fixture->registry->homeController().get(), first.data());
    m_home.reset();
    runDeferredDeletions();
    QVERIFY(first.isNull());
    // With the old controller gone the registry builds a new one, and the empty tab list shows
    // that no state was carried over.
    auto fresh = m_fixture->registry->homeController();
    QVERIFY(fresh->state().openedTabs.isEmpty());
}
