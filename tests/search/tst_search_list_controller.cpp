/*
 * Checks how search text turns into grouped topic lists, from the letter and sorting helpers up to
 * controllers wired through a registry. The controller tests replace the database with a scripted
 * service, raise the debounce delay so that it cannot run out by itself, and call flush() at the
 * moment the search should start. Text goes in through queryChanged(), the state becomes searching
 * at once, and the service's answer later makes it searched or error. Answers can arrive through
 * the event loop, so results are awaited with the QTRY macros, while effects that must be
 * immediate use plain QCOMPARE. The last two tests use the real services and the real delay.
 */
#include "search_tests.h"
#include "test_support.h"

#include "app/registry.h"
#include "features/home/home_controller.h"
#include "features/search_list/search_list_controller.h"
#include "features/search_list/search_list_provider.h"
#include "features/search_list/search_list_service.h"
#include "shared/services/local_db.h"
#include "shared/services/local_storage.h"
#include "utils/event_bus.h"
#include "shared/models/content_events.h"

#include <QCoro/QCoroTimer>
#include <QSignalSpy>
#include <QTest>
#include <chrono>

using namespace quillion;

namespace {

RawTopic raw(int id, const QString &title)
{
    RawTopic t;
    t.id = id;
    t.title = title;
    return t;
}

// Records every query and every answer; answers after a per-query delay, or fails.
class ScriptedListService : public SearchListService {
public:
    // Filled when a search starts, before any delay, so a test can tell "asked" apart from
    // "answered". QCoro tasks start running when called, so the entry is there as soon as flush()
    // returns.
    QStringList calls;
    // Filled after the delay, for failing queries too. A test can wait on it to know that a slow
    // search has ended even when the controller's state shows no trace of it.
    QStringList answered;
    QHash<QString, int> delays;
    // A query with no entry here yields an empty list, which still counts as a successful search.
    QHash<QString, QList<RawTopic>> results;
    QSet<QString> failing;

    QCoro::Task<QList<RawTopic>> search(QString query) override
    {
        calls << query;
        // Delay, failure and answer are read before the wait, so changing the script while a
        // search is running affects later searches only. The script for a query must therefore be
        // in place before that query starts.
        const int delay = delays.value(query, 0);
        const bool fails = failing.contains(query);
        const QList<RawTopic> answer = results.value(query);
        // Without a delay the coroutine never suspends and has its answer ready before search()
        // returns. Tests that need a search to be still in progress must give the query a delay.
        if (delay > 0)
            co_await QCoro::sleepFor(std::chrono::milliseconds(delay));
        answered << query;
        // The exception is kept in the task and rethrown where the caller awaits it; the
        // controller then turns it into an error state carrying this message.
        if (fails)
            throw AppException(QStringLiteral("No such table"));
        co_return answer;
    }
};

// Builds the expected state with the production grouping function, so comparisons against it check
// the query and topics but not the grouping rules. Those are pinned down by
// firstLetterAndGrouping().
SearchListState searchedWith(const QString &query, const QList<RawTopic> &topics)
{
    return SearchListState::searched(query, groupByFirstLetter(topics));
}

} // namespace

// Qt Test calls this before each test function, and again for each data row.
void TestSearchListController::init() { AppLogger::init(); }

// Supplies the rows for the test function of the same name. The letter is judged after
// upper-casing: "É" stays outside A to Z and falls under "#", while "ß" becomes "SS" and "ı"
// becomes "I", so both pass as letters.
void TestSearchListController::firstLetterAndGrouping_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("letter");
    QTest::newRow("capital") << "Iron" << "I";
    QTest::newRow("lower case") << "iron" << "I";
    QTest::newRow("digit") << "5-HTP" << "#";
    QTest::newRow("non-ASCII letter") << QString::fromUtf8("Échinacée") << "#";
    QTest::newRow("punctuation") << "(alpha)" << "#";
    QTest::newRow("empty") << "" << "#";
    QTest::newRow("upper-cases to A-Z only") << QString::fromUtf8("ß") << "SS";
    QTest::newRow("dotless i") << QString::fromUtf8("ıx") << "I";
}

void TestSearchListController::firstLetterAndGrouping()
{
    QFETCH(QString, title);
    QFETCH(QString, letter);
    QCOMPARE(firstLetter(raw(1, title)), letter);

    // Groups come in the order of first occurrence and keep the given order inside.
    const QList<RawTopic> topics{raw(1, "Beta"), raw(2, "9 lives"), raw(3, "boron"), raw(4, "Alpha"), raw(5, "#x")};
    // Beta opens "B", 9 lives opens "#", boron joins "B", Alpha opens "A" and #x joins "#". The
    // result is B, #, A: grouping does not sort, so alphabetical groups depend on sorted input.
    const auto groups = groupByFirstLetter(topics);
    QCOMPARE(groups.size(), 3);
    QCOMPARE(groups[0].letter, QStringLiteral("B"));
    QCOMPARE(groups[0].topics, (QList<RawTopic>{raw(1, "Beta"), raw(3, "boron")}));
    QCOMPARE(groups[1].letter, QStringLiteral("#"));
    QCOMPARE(groups[1].topics, (QList<RawTopic>{raw(2, "9 lives"), raw(5, "#x")}));
    QCOMPARE(groups[2].letter, QStringLiteral("A"));
}

void TestSearchListController::rowsBecomeSortedRawTopics()
{
    DbRows rows;
    // withTitle = false leaves the column out altogether, which is a different case from a title
    // that is present but null.
    auto row = [](QVariant id, QVariant title, bool withTitle = true) {
        DbRow r;
        r.insert(QStringLiteral("id"), id);
        if (withTitle)
            r.insert(QStringLiteral("title"), title);
        return r;
    };
    // Rows 2 (null title) and 5 (no title column) both become "Untitled", whereas the empty title
    // of row 4 is kept and sorts first. Rows 1 and 7 share a title to show that the sort is
    // stable.
    rows << row(1, "iron") << row(2, QVariant()) << row(3, "Zinc") << row(4, "", true) << row(5, {}, false)
         << row(6, "Iron") << row(7, "iron");
    const QList<RawTopic> topics = LocalDbSearchListServiceImpl::toSortedRawTopics(rows);
    // Upper-case initials first, code order; equal titles keep their row order.
    QCOMPARE(topics, (QList<RawTopic>{raw(4, ""), raw(6, "Iron"), raw(2, "Untitled"), raw(5, "Untitled"),
                                      raw(3, "Zinc"), raw(1, "iron"), raw(7, "iron")}));
}

void TestSearchListController::fastTypingRunsOneSearchAfterTheLastKey()
{
    ScriptedListService service;
    service.results.insert(QStringLiteral("vit"), {raw(1, "Vitamin C"), raw(2, "vitamins")});
    SearchListController controller(service, false, false);
    // Must be read before the next line overrides the delay, as this is the check of the default.
    QCOMPARE(controller.debouncer().milliseconds(), SearchListController::debounceMilliseconds);
    controller.debouncer().setMilliseconds(60000); // the test says when the delay has passed
    QCOMPARE(controller.state(), SearchListState::initial());
    QVERIFY(service.calls.isEmpty());

    // Each key shows the search as under way and restarts the delay.
    for (const QString typed : {"v", "vi", "vit"}) {
        controller.queryChanged(typed);
        QCOMPARE(controller.state(), SearchListState::searching(typed));
        // Gives the event loop a turn, so a search started too early would show up in the checks
        // below.
        QCoreApplication::processEvents();
        QVERIFY(controller.debouncer().isPending());
        QVERIFY(service.calls.isEmpty());
    }
    // One search once the delay has passed, for the last text.
    controller.debouncer().flush();
    QCOMPARE(service.calls, QStringList{QStringLiteral("vit")});
    QTRY_COMPARE(controller.state(), searchedWith(QStringLiteral("vit"), {raw(1, "Vitamin C"), raw(2, "vitamins")}));
    QVERIFY(!controller.debouncer().isPending());
    QCOMPARE(service.calls.size(), 1);
}

void TestSearchListController::whiteSpaceAtTheEndsDoesNotSearchAgain()
{
    ScriptedListService service;
    SearchListController controller(service, false, false);
    controller.debouncer().setMilliseconds(60000);
    // The state holds the trimmed text, and later changes are compared with that, not with what
    // was typed.
    controller.queryChanged(QStringLiteral("  iron"));
    QCOMPARE(controller.state(), SearchListState::searching(QStringLiteral("iron")));
    QCOMPARE(controller.currentQuery(), QStringLiteral("iron"));
    controller.debouncer().flush();
    QTRY_VERIFY(controller.state().isSearched());
    const SearchListState searched = controller.state();

    QSignalSpy changes(&controller, &SearchListController::stateChanged);
    controller.queryChanged(QStringLiteral("iron "));
    controller.queryChanged(QStringLiteral(" iron  "));
    QVERIFY(!controller.debouncer().isPending()); // no search is due
    QCOMPARE(service.calls, QStringList{QStringLiteral("iron")});
    QCOMPARE(changes.count(), 0);
    QCOMPARE(controller.state(), searched);

    // Only the ends are trimmed. The inner space makes "iron s" a different query, so it searches.
    controller.queryChanged(QStringLiteral(" iron s"));
    QCOMPARE(controller.state(), SearchListState::searching(QStringLiteral("iron s")));
    controller.debouncer().flush();
    QCOMPARE(service.calls, (QStringList{"iron", "iron s"}));
}

void TestSearchListController::clearingShowsInitialWithoutQuery()
{
    ScriptedListService service;
    SearchListController controller(service, false, false);
    controller.debouncer().setMilliseconds(60000);
    controller.queryChanged(QStringLiteral("zinc"));
    controller.debouncer().flush();
    QTRY_VERIFY(controller.state().isSearched());

    controller.clear();
    QCOMPARE(controller.state(), SearchListState::initial());
    QCOMPARE(controller.state().query(), std::nullopt);

    // Cleared while a search waits for the delay: nothing runs when it passes.
    controller.queryChanged(QStringLiteral("copper"));
    QVERIFY(controller.state().isSearching());
    controller.queryChanged(QStringLiteral("   "));
    QCOMPARE(controller.state(), SearchListState::initial());
    // The state is no longer searching, so the flush has nothing to run and "copper" never reaches
    // the service.
    controller.debouncer().flush();
    QCOMPARE(service.calls, QStringList{QStringLiteral("zinc")});
    QCOMPARE(controller.state(), SearchListState::initial());
}

void TestSearchListController::staleResultIsDroppedButStaleFailureIsShown()
{
    ScriptedListService service;
    // The 400 ms leave time to type "ab" while "a" is running. The long debounce keeps "ab" from
    // starting before the answer to "a" has come in.
    service.delays.insert(QStringLiteral("a"), 400);
    service.results.insert(QStringLiteral("a"), {raw(1, "Apple")});
    service.results.insert(QStringLiteral("ab"), {raw(2, "Abscess")});
    SearchListController controller(service, false, false);
    controller.debouncer().setMilliseconds(60000);

    controller.queryChanged(QStringLiteral("a"));
    controller.debouncer().flush();
    QCOMPARE(service.calls, QStringList{QStringLiteral("a")});
    controller.queryChanged(QStringLiteral("ab")); // while "a" is still running
    QTRY_COMPARE(service.answered, QStringList{QStringLiteral("a")});
    // The answer for "a" has arrived, but the state now belongs to "ab", so Apple must not appear.
    QCOMPARE(controller.state(), SearchListState::searching(QStringLiteral("ab")));
    controller.debouncer().flush();
    QTRY_COMPARE(controller.state(), searchedWith(QStringLiteral("ab"), {raw(2, "Abscess")}));

    service.delays.insert(QStringLiteral("x"), 400);
    service.failing.insert(QStringLiteral("x"));
    controller.queryChanged(QStringLiteral("x"));
    controller.debouncer().flush();
    QVERIFY(service.calls.contains(QStringLiteral("x")));
    controller.queryChanged(QStringLiteral("xy"));
    QTRY_VERIFY(controller.state().isError());
    // The error carries the query that failed, not the newer text "xy".
    QCOMPARE(controller.state().query(), QStringLiteral("x"));
    QCOMPARE(controller.state().exception()->message(), QStringLiteral("No such table"));
    // The failure left the searching state, so the pending "xy" finds nothing
    // to run; the next change of the text searches again.
    QVERIFY(controller.debouncer().isPending());
    controller.debouncer().flush();
    QVERIFY(!service.calls.contains(QStringLiteral("xy")));
    QVERIFY(controller.state().isError());
    controller.queryChanged(QStringLiteral("xyz"));
    controller.debouncer().flush();
    QTRY_COMPARE(controller.state(), searchedWith(QStringLiteral("xyz"), {}));
}

void TestSearchListController::indexListsAllAtOnceAndForcesFirstChange()
{
    ScriptedListService service;
    const QList<RawTopic> all{raw(1, "Apple"), raw(2, "Basil"), raw(3, "apricot")};
    service.results.insert(QString(), all);
    service.results.insert(QStringLiteral("a"), {raw(1, "Apple"), raw(3, "apricot")});
    // With both flags true the constructor itself starts a search for the empty query, so the
    // results have to be scripted before this line. With both false, as in the tests above, it
    // starts in the initial state and asks nothing.
    SearchListController controller(service, true, true);
    controller.debouncer().setMilliseconds(60000);
    // Created searching the empty query, and the query already runs.
    QCOMPARE(service.calls, QStringList{QString()});
    QTRY_COMPARE(controller.state(), searchedWith(QString(), all));

    // The first change searches although its trimmed text equals the state's query...
    controller.queryChanged(QStringLiteral(" "));
    QCOMPARE(controller.state(), SearchListState::searching(QString()));
    controller.debouncer().flush();
    QCOMPARE(service.calls.size(), 2);
    QTRY_VERIFY(controller.state().isSearched());
    // ...later ones do not.
    controller.queryChanged(QStringLiteral("  "));
    QVERIFY(!controller.debouncer().isPending());
    QCOMPARE(service.calls.size(), 2);

    controller.queryChanged(QStringLiteral("a"));
    controller.debouncer().flush();
    QTRY_COMPARE(controller.state(), searchedWith(QStringLiteral("a"), {raw(1, "Apple"), raw(3, "apricot")}));
    // Clearing the field lists everything again instead of the initial state.
    controller.clear();
    QCOMPARE(controller.state(), SearchListState::searching(QString()));
    controller.debouncer().flush();
    QTRY_COMPARE(controller.state(), searchedWith(QString(), all));
}

void TestSearchListController::selectGroupOnlyWhenSearched()
{
    ScriptedListService service;
    service.results.insert(QString(), {raw(1, "Apple"), raw(2, "Basil")});
    service.results.insert(QStringLiteral("b"), {raw(2, "Basil")});
    // Set before the controller is created, because its first search starts in the constructor.
    // The 100 ms keep it searching long enough for the ignored selection below.
    service.delays.insert(QString(), 100);
    SearchListController controller(service, true, true);
    const auto groups = groupByFirstLetter({raw(1, "Apple"), raw(2, "Basil")});

    controller.selectGroupForViewAll(groups[1]); // still searching: ignored
    QCOMPARE(controller.state(), SearchListState::searching(QString()));
    QTRY_VERIFY(controller.state().isSearched());

    controller.selectGroupForViewAll(groups[1]);
    QCOMPARE(controller.state().selectedForViewAll(), groups[1]);
    // Selecting a group marks it without narrowing the list: both A and B are still there.
    QCOMPARE(controller.state().topics(), groups);
    controller.selectGroupForViewAll(std::nullopt);
    QCOMPARE(controller.state().selectedForViewAll(), std::nullopt);

    // A new result set clears the selection.
    controller.selectGroupForViewAll(groups[0]);
    controller.queryChanged(QStringLiteral("b"));
    // This test keeps the real debounce delay, so the wait covers that delay as well as the
    // search.
    QTRY_VERIFY_WITH_TIMEOUT(controller.state().isSearched(), 10000);
    QCOMPARE(controller.state().selectedForViewAll(), std::nullopt);
    QCOMPARE(controller.state().query(), QStringLiteral("b"));
}

void TestSearchListController::homeSearchTwiceSearchesOnce()
{
    TestApp app;
    Registry registry(app.options());
    QCoro::waitFor(registry.localStorage().init());
    QCoro::waitFor(registry.localDb().init());
    // From here on the data comes from the test app's database, so the ids and titles expected
    // below must match its contents.
    registerFindingDestinations(registry);
    auto home = registry.homeController();
    const std::shared_ptr<SearchListController> search = registry.searchController().controller();

    home->search(QStringLiteral("Iron"));
    QCOMPARE(home->state().navigationRailIndex, 1);
    QCOMPARE(search->state(), SearchListState::searching(QStringLiteral("Iron")));
    QTRY_VERIFY_WITH_TIMEOUT(search->state().isSearched(), 10000);
    QCOMPARE(search->state().topics().size(), 1);
    QCOMPARE(search->state().topics()[0].topics, QList<RawTopic>{raw(12, "Iron")});

    // Moves away from the search destination first; otherwise the index would already be 1 and the
    // check after the second search would prove nothing.
    home->onDestinationSelected(0);
    // Created after the navigation, so it counts only changes caused by the repeated search.
    QSignalSpy changes(search.get(), &SearchListController::stateChanged);
    home->search(QStringLiteral("Iron"));
    QCOMPARE(home->state().navigationRailIndex, 1);
    QVERIFY(!search->debouncer().isPending()); // no search is due
    QCOMPARE(changes.count(), 0);

    // Another term searches again.
    home->search(QStringLiteral("Spinach"));
    QCOMPARE(search->state(), SearchListState::searching(QStringLiteral("Spinach")));
    QTRY_VERIFY_WITH_TIMEOUT(search->state().isSearched(), 10000);
    QCOMPARE(search->state().topics()[0].topics, QList<RawTopic>{raw(14, "Spinach")});
}

void TestSearchListController::updateEventReplacesTheController()
{
    TestApp app;
    Registry registry(app.options());
    QCoro::waitFor(registry.localDb().init());
    SearchListControllerProvider &provider = registry.searchController();
    // Holding the shared pointer keeps the old controller alive. Its address cannot be reused by
    // the replacement, which makes the pointer comparison at the end reliable.
    const std::shared_ptr<SearchListController> first = provider.controller();
    first->queryChanged(QStringLiteral("spinach"));
    // Brings the old controller to a searched state, so that finding the initial state after the
    // event shows a fresh controller and not one that was never used.
    QTRY_VERIFY_WITH_TIMEOUT(first->state().isSearched(), 10000);

    // The index lists every term grouped by letter.
    const auto index = registry.indexController().controller();
    QTRY_VERIFY_WITH_TIMEOUT(index->state().isSearched(), 10000);
    QStringList letters;
    for (const auto &g : index->state().topics())
        letters << g.letter;
    // The order matters as well as the letters: groups follow first occurrence, so F, I, M, S also
    // shows that the topics arrived sorted.
    QCOMPARE(letters, (QStringList{"F", "I", "M", "S"}));

    QSignalSpy replaced(&provider, &SearchListControllerProvider::changed);
    registry.eventBus().emitNew<UpdateEvent>();
    // Waits for the provider's signal before asking for the controller again. The count must be
    // exactly one, so a single event may replace it only once.
    QTRY_COMPARE(replaced.count(), 1);
    QVERIFY(provider.controller() != first);
    QCOMPARE(provider.controller()->state(), SearchListState::initial());
    QVERIFY(registry.indexController().controller() != index);
}
