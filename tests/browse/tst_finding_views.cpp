/*
 * Drives the browse tree, the search and the index with mouse and key events, and checks what they
 * show and which topic tabs they open. A Fixture gives a test its registry over the sample content
 * with extra index terms; the screenshots use a copy of the asset database instead. Events go into
 * a view, the view acts on the shared home controller, and tabs() turns that controller's state
 * into text to compare. Database answers arrive later, so checks on them poll; where the moment
 * before the answer matters, a semaphore holds the database worker.
 */
#include "test_runner.h"
#include "test_support.h"

#include "app/registry.h"
#include "features/browse/views/browse_tree_model.h"
#include "features/browse/views/browse_view.h"
#include "features/browse/views/browse_plugin.h"
#include "features/index/views/index_plugin.h"
#include "features/search/views/search_plugin.h"
#include "features/home/home_controller.h"
#include "features/home/views/home_view.h"
#include "features/index/views/index_view.h"
#include "features/search/views/search_view.h"
#include "features/search_list/search_list_controller.h"
#include "features/search_list/search_list_provider.h"
#include "features/search_list/views/search_list.h"
#include "features/topic/topic_service.h"
#include "shared/services/local_db.h"
#include "shared/services/local_db_sqflite_impl.h"
#include "shared/services/local_storage.h"
#include "shared/widgets/app_text_field.h"
#include "utils/event_bus.h"
#include "utils/theme.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QProgressBar>
#include <QScrollBar>
#include <QSemaphore>
#include <QTest>
#include <QThread>
#include <QToolButton>

using namespace quillion;

namespace {

// The sample content plus index terms enough for "See more" and a digit group.
QString findingContentSql()
{
    QString sql = sampleContentSql();
    sql += QStringLiteral("INSERT INTO xenon_index (data_id, title) VALUES ");
    QStringList rows;
    // Twelve terms under B are two more than the ten the overview lists, which brings up the "See
    // more" row. Padding to two digits turns 1 into "Bark 01", so that text order is also number
    // order.
    for (int i = 1; i <= 12; ++i)
        rows << QStringLiteral("(12, 'Bark %1')").arg(i, 2, 10, QLatin1Char('0'));
    // "5-HTP" fills the [0-9] group. The two A words differ in case: they share one letter group,
    // yet "Astragalus" sorts before "asparagus" because capitals come first. Topic 14 gets the
    // term "Chard" besides its own title, which the highlighting test needs.
    rows << "(13, 'Copper')" << "(13, 'Cobalt')" << "(14, 'Chard')" << "(14, '5-HTP')" << "(12, 'asparagus')"
         << "(12, 'Astragalus')";
    sql += rows.join(QLatin1Char(',')) + QStringLiteral(";");
    return sql;
}

// Members are built in declared order and destroyed in reverse: the registry needs the app's
// options, so app must stand before it. Storage and database are initialised in the constructor,
// before the destinations are registered and a view can ask for data.
struct Fixture {
    Fixture() : app(findingContentSql()), registry(app.options())
    {
        // waitFor runs an event loop until the task is done, so the next line finds the storage
        // ready.
        QCoro::waitFor(registry.localStorage().init());
        QCoro::waitFor(registry.localDb().init());
        registerFindingDestinations(registry);
        home = registry.homeController();
        // No HomeView is built on this fixture, so a plain QObject is handed over as the ticker
        // provider.
        home->setTickerProvider(&ticker);
    }
    TestApp app;
    Registry registry;
    QObject ticker;
    std::shared_ptr<HomeController> home;
};

// An invalid parent, written {} by the callers, gives the root rows. A row that stands in for
// children still loading is listed like any other.
QStringList childTitles(const QAbstractItemModel *model, const QModelIndex &parent)
{
    QStringList titles;
    for (int r = 0; r < model->rowCount(parent); ++r)
        titles << model->index(r, 0, parent).data().toString();
    return titles;
}

// An index without data reads as 0 and so as whichever Leading has that value; callers need a
// valid row.
BrowseTreeModel::Leading leadingOf(const QModelIndex &index)
{
    return BrowseTreeModel::Leading(index.data(BrowseTreeModel::LeadingRole).toInt());
}

// Writes each tab's topic history in brackets: two tabs, the second gone from 6 on to 14, would
// read "[13] [6 14]". With no tab open the result is empty. A topic opened in place therefore
// shows as one more number, a new tab as one more pair of brackets.
QString tabs(const HomeController &home)
{
    QStringList out;
    for (const OpenedTab &t : home.state().openedTabs) {
        QStringList ids;
        for (int id : t.topics)
            ids << QString::number(id);
        out << QLatin1Char('[') + ids.join(QLatin1Char(' ')) + QLatin1Char(']');
    }
    return out.join(QLatin1Char(' '));
}

// visualRect is in viewport coordinates, so the click goes to the viewport and not to the view. A
// row scrolled out of sight has to be brought in with scrollTo first.
void clickRow(QAbstractItemView *view, const QModelIndex &index)
{
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center() + QPoint(40, 0));
}

// Returned by value, so a list taken here stays as it was when the model changes later.
QList<SearchResultsModel::Row> rowsOf(SearchList *list) { return list->model()->rows(); }

// Headers and "See more" are rows too, so they count in the size and shift the positions of the
// entries.
QStringList textsOf(SearchList *list)
{
    QStringList t;
    for (const auto &r : rowsOf(list))
        t << r.text;
    return t;
}

} // namespace

class TestFindingViews : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs this once before the first test, so the views are laid out with the theme's
    // fonts loaded.
    void initTestCase() { AppTheme::loadFonts(); }
    void treeStartsWithFiveRootsAndLoadsLazily();
    void treeGestures();
    void searchStates();
    void searchRowsFollowTabsAndFieldFollowsState();
    void indexSeeMoreLetterBarAndReset();
    void bestMatchesAndCountHeader();
    void keyboardFieldToResults();
    void keyboardTree();
    void screenshots();
};

void TestFindingViews::treeStartsWithFiveRootsAndLoadsLazily()
{
    Fixture f;
    // The database worker is held until the spinners have been seen: on a
    // busy machine the answers could otherwise come first.
    auto &worker = static_cast<LocalDbSqfliteImpl &>(f.registry.localDb()).worker();
    // The semaphore starts without permits, so a job that calls acquire() blocks the worker until
    // a release(). Two such jobs are started in this test, hence the release(2) in the deleter.
    // Each job holds its own copy of the pointer, which keeps the semaphore alive for as long as
    // the job needs it.
    auto held = std::make_shared<QSemaphore>();
    // A failed check must not leave the worker held: the registry waits for it.
    const std::shared_ptr<void> letGo(nullptr, [held](void *) { held->release(2); });
    // Queued before the view exists, so the queries the view starts have to wait behind it.
    worker.start([held] { held->acquire(); });
    BrowseView view(f.registry);
    view.resize(360, 600);
    view.show();
    BrowseTreeModel *model = view.model();
    // The five roots are there while the worker is still held: their titles need no query.
    QCOMPARE(childTitles(model, {}), (QStringList{"Nutrients & other Substances", "Plant Foods",
                                                  "The Human Body and its Ailments", "Toxins", "Biochemical Pathways"}));
    // Until the answer arrives a root shows the small spinner (the pathways
    // node answers at once: its children are a fixed list).
    QTRY_COMPARE(leadingOf(model->index(4, 0)), BrowseTreeModel::Leading::chevron);
    for (int r = 0; r < 4; ++r)
        QCOMPARE(leadingOf(model->index(r, 0)), BrowseTreeModel::Leading::spinner);
    held->release();
    QTRY_COMPARE(leadingOf(model->index(0, 0)), BrowseTreeModel::Leading::chevron);
    QTRY_COMPARE(leadingOf(model->index(4, 0)), BrowseTreeModel::Leading::chevron);
    QTRY_COMPARE(leadingOf(model->index(2, 0)), BrowseTreeModel::Leading::none); // no children in this content

    // The pathways: 23 fixed children, indented by 20.
    const QModelIndex pathways = model->index(4, 0);
    // leadingRect is the box in front of the title; a click there expands the row and opens no
    // topic.
    QTest::mouseClick(view.tree()->viewport(), Qt::LeftButton, {}, view.tree()->leadingRect(pathways).center());
    QVERIFY(pathways.data(BrowseTreeModel::ExpandedRole).toBool());
    QTRY_COMPARE(model->rowCount(pathways), 23);
    QStringList expected;
    for (const Topic &t : pathwayTopics())
        expected << t.title;
    QCOMPARE(childTitles(model, pathways), expected);
    // The model's ExpandedRole and the tree widget's own expansion are two states, and both have
    // to change together.
    QVERIFY(view.tree()->isExpanded(pathways));
    const QModelIndex first = model->index(0, 0, pathways);
    QCOMPARE(view.tree()->visualRect(first).left() - view.tree()->visualRect(pathways).left(), 20);

    // A queried child list: one spinner row, then the children.
    // The worker is held, so the spinner row shows for sure.
    worker.start([held] { held->acquire(); });
    // Kept as a plain index across the loading: rows come and go beneath the roots, while the
    // roots keep their places.
    const QModelIndex nutrients = model->index(0, 0);
    view.toggle(nutrients);
    // The one row is the spinner. Once the answer is in it gives way to the two children, and is
    // not kept beside them.
    QCOMPARE(model->rowCount(nutrients), 1);
    QVERIFY(model->index(0, 0, nutrients).data(BrowseTreeModel::PlaceholderRole).toBool());
    held->release();
    QTRY_COMPARE(childTitles(model, nutrients), (QStringList{"Iron", "Minerals"}));
    // The children are asked about their own children in turn; these two have none, so no chevron
    // is left.
    QTRY_COMPARE(leadingOf(model->index(0, 0, nutrients)), BrowseTreeModel::Leading::none);

    // The chevron collapses again; a row without children cannot expand.
    QTest::mouseClick(view.tree()->viewport(), Qt::LeftButton, {}, view.tree()->leadingRect(pathways).center());
    // Collapsing takes the child rows out of the model and does not merely hide them.
    QCOMPARE(model->rowCount(pathways), 0);
    QVERIFY(!view.tree()->isExpanded(pathways));
    // Root 2 was found to have no children above, so the toggle must leave its role alone.
    view.toggle(model->index(2, 0));
    QVERIFY(!model->index(2, 0).data(BrowseTreeModel::ExpandedRole).toBool());

    // Shown anew, the tree starts collapsed.
    BrowseView again(f.registry);
    // A second view on the same registry: expansion belongs to the view's own model and is not
    // shared.
    QCOMPARE(again.model()->rowCount(again.model()->index(0, 0)), 0);
    QVERIFY(!again.model()->index(0, 0).data(BrowseTreeModel::ExpandedRole).toBool());
}

void TestFindingViews::treeGestures()
{
    Fixture f;
    BrowseView view(f.registry);
    view.resize(360, 600);
    view.show();
    BrowseTreeModel *model = view.model();
    // Root 2 is free of spinner and chevron from here on, so the click below can only concern its
    // title.
    QTRY_COMPARE(leadingOf(model->index(2, 0)), BrowseTreeModel::Leading::none);

    // Single tap: in place, once the double-tap interval has passed.
    clickRow(view.tree(), model->index(2, 0));
    // Nothing has opened yet: the tap is held back in case a second press makes it a double tap.
    QCOMPARE(tabs(*f.home), QString());
    QTRY_COMPARE(tabs(*f.home), QStringLiteral("[3245]"));
    // Double tap: a new tab, and no tap in place.
    QTest::mouseDClick(view.tree()->viewport(), Qt::LeftButton, {}, view.tree()->visualRect(model->index(3, 0)).center());
    QTRY_COMPARE(tabs(*f.home), QStringLiteral("[3245] [5229]"));
    runTimersDueWithin(QApplication::doubleClickInterval()); // when a tap would come
    // A tap arriving late would have added the topic to a tab's history and so changed this text.
    QCOMPARE(tabs(*f.home), QStringLiteral("[3245] [5229]"));
    // Long press: a new tab as well, while the button is still down; the
    // release is no tap.
    const QPoint p = view.tree()->visualRect(model->index(1, 0)).center();
    QTest::mousePress(view.tree()->viewport(), Qt::LeftButton, {}, p);
    // Polling runs the event loop while the button is held down, which lets the long-press timer
    // fire before any release.
    QTRY_COMPARE(tabs(*f.home), QStringLiteral("[3245] [5229] [6]"));
    QTest::mouseRelease(view.tree()->viewport(), Qt::LeftButton, {}, p);
    runTimersDueWithin(QApplication::doubleClickInterval());
    QCOMPARE(tabs(*f.home), QStringLiteral("[3245] [5229] [6]"));
    // A press on the chevron box is no tap on the title.
    QTRY_COMPARE(leadingOf(model->index(0, 0)), BrowseTreeModel::Leading::chevron);
    QTest::mouseClick(view.tree()->viewport(), Qt::LeftButton, {}, view.tree()->leadingRect(model->index(0, 0)).center());
    runTimersDueWithin(QApplication::doubleClickInterval());
    QCOMPARE(tabs(*f.home), QStringLiteral("[3245] [5229] [6]"));
}

void TestFindingViews::searchStates()
{
    Fixture f;
    SearchView view(f.registry);
    view.resize(360, 600);
    view.show();
    SearchList *list = view.list();
    QCOMPARE(list->shown(), SearchList::Shown::initial);
    QCOMPARE(list->messageText(), QStringLiteral("Search something"));
    QVERIFY(!list->progressBar()->isVisible());

    QTest::keyClicks(list->field()->lineEdit(), QStringLiteral("iron"));
    // The state changes within the key event itself, before the query can answer, so no polling is
    // needed.
    QCOMPARE(list->shown(), SearchList::Shown::searching);
    QVERIFY(list->progressBar()->isVisible());
    // Ten seconds instead of the five that QTRY allows by default, as typing, query and display
    // all have to finish.
    QTRY_COMPARE_WITH_TIMEOUT(list->shown(), SearchList::Shown::results, 10000);
    QVERIFY(!list->progressBar()->isVisible());
    // Iron stands under both headers, yet the count label below says 1: it counts topics, not
    // rows.
    QCOMPARE(textsOf(list), (QStringList{"Best matches", "Iron", "All results", "Iron"}));
    QVERIFY(list->countLabel()->isVisible());
    QCOMPARE(list->countLabel()->text(), QStringLiteral("1 topic"));

    QVERIFY(list->field()->isClearButtonShown());
    QTest::mouseClick(list->field()->clearButton(), Qt::LeftButton);
    QCOMPARE(list->field()->text(), QString());
    // Clearing goes straight back to the initial state, without a query for the empty text.
    QCOMPARE(list->shown(), SearchList::Shown::initial);

    QTest::keyClicks(list->field()->lineEdit(), QStringLiteral("zzqx"));
    QTRY_COMPARE_WITH_TIMEOUT(list->shown(), SearchList::Shown::empty, 10000);
    QCOMPARE(list->messageText(), QStringLiteral("No results found"));

    // A failing query shows its message; the field keeps its text.
    QCoro::waitFor(f.registry.localDb().rawQuery(QStringLiteral("DROP TABLE xenon_data")));
    // Typed after the text already there, giving "zzqxy". The changed text is what sets off a new
    // query.
    QTest::keyClicks(list->field()->lineEdit(), QStringLiteral("y"));
    QTRY_COMPARE_WITH_TIMEOUT(list->shown(), SearchList::Shown::error, 10000);
    QCOMPARE(list->messageText(), QStringLiteral("No such table"));
    QCOMPARE(list->field()->text(), QStringLiteral("zzqxy"));
}

void TestFindingViews::searchRowsFollowTabsAndFieldFollowsState()
{
    Fixture f;
    f.home->onDestinationSelected(0);
    // The search starts before the view exists, so the field has to take its text from the state
    // it finds. The two leading blanks are dropped on the way.
    f.home->search(QStringLiteral("  e"));
    SearchView view(f.registry);
    view.resize(360, 600);
    view.show();
    // A query started elsewhere shows in the field.
    QCOMPARE(view.list()->field()->text(), QStringLiteral("e"));
    QTRY_COMPARE_WITH_TIMEOUT(view.list()->shown(), SearchList::Shown::results, 10000);
    const QStringList titles = textsOf(view.list());
    QVERIFY(titles.contains(QStringLiteral("Minerals")));
    // This query brings no "Best matches" block, so the rows are one run of titles and can be
    // checked for order as a whole.
    QVERIFY(std::is_sorted(titles.begin(), titles.end()));

    // Looks the row up by its position in titles, which was read once. That holds as long as the
    // query, and with it the order of the rows, stays the same.
    auto openedRow = [&](const QString &title) {
        const int row = int(titles.indexOf(title));
        return view.list()->model()->index(row).data(SearchResultsModel::OpenedRole).toBool();
    };
    QVERIFY(!openedRow(QStringLiteral("Minerals")));
    clickRow(view.list()->list(), view.list()->model()->index(int(titles.indexOf(QStringLiteral("Minerals")))));
    // A single tap takes effect after the double-click interval, hence the polling; the double tap
    // further down acts at once and is compared directly.
    QTRY_COMPARE(tabs(*f.home), QStringLiteral("[13]"));
    QVERIFY(openedRow(QStringLiteral("Minerals")));
    QTest::mouseDClick(view.list()->list()->viewport(), Qt::LeftButton, {},
                       view.list()->list()->visualRect(view.list()->model()->index(int(titles.indexOf("Spinach")))).center());
    QCOMPARE(tabs(*f.home), QStringLiteral("[13] [14]"));
    QVERIFY(openedRow(QStringLiteral("Spinach")));
}

void TestFindingViews::indexSeeMoreLetterBarAndReset()
{
    Fixture f;
    IndexView view(f.registry);
    view.resize(360, 500);
    view.show();
    SearchList *list = view.list();
    QTRY_COMPARE_WITH_TIMEOUT(list->shown(), SearchList::Shown::results, 10000);
    QVERIFY(!list->letterBar()->isVisible());
    // Overview: letter headers, at most ten entries, "See more" where there are more.
    QStringList expected{"[0-9]", "5-HTP", "A", "Astragalus", "asparagus", "B"};
    // Bark 01 to Bark 10 make up the ten; Bark 11 and Bark 12 stay behind "See more".
    for (int i = 1; i <= 10; ++i)
        expected << QStringLiteral("Bark %1").arg(i, 2, 10, QLatin1Char('0'));
    expected << "See more" << "C" << "Chard" << "Cobalt" << "Copper" << "F" << "Fe" << "I" << "Iron" << "M" << "Minerals"
             << "S" << "Spinach";
    QCOMPARE(textsOf(list), expected);

    // Row 16 here: six rows up to the header B, then ten entries, counted from 0.
    const int seeMore = int(textsOf(list).indexOf(QStringLiteral("See more")));
    list->list()->scrollTo(list->model()->index(seeMore));
    // Makes sure that the list is scrolled down, or the return to the top checked below would
    // prove nothing.
    QVERIFY(list->list()->verticalScrollBar()->value() > 0);
    clickRow(list->list(), list->model()->index(seeMore));
    QTRY_VERIFY(list->letterBar()->isVisible());
    // The way back to the top is animated: the flag is set first, and the scroll bar reaches 0
    // some time later.
    QVERIFY(list->isScrollingToTop());
    QTRY_COMPARE(list->list()->verticalScrollBar()->value(), 0);
    // The full letter has its twelve terms and no header row, so the first row is already an
    // entry.
    QCOMPARE(textsOf(list).size(), 12);
    QCOMPARE(textsOf(list).first(), QStringLiteral("Bark 01"));
    // The bar offers "All" and then the groups that have entries, so letters without terms are
    // left out.
    QCOMPARE(list->letterBarLabels(), (QStringList{"All", "[0-9]", "A", "B", "C", "F", "I", "M", "S"}));

    list->tapLetter(QStringLiteral("C"));
    QCOMPARE(textsOf(list), (QStringList{"Chard", "Cobalt", "Copper"}));
    // Full-letter rows open in place on a single tap and are never highlighted.
    clickRow(list->list(), list->model()->index(0));
    // Compared without waiting: in a full letter the tap is not held back for a double tap. Chard
    // is a term of topic 14.
    QCOMPARE(tabs(*f.home), QStringLiteral("[14]"));
    QVERIFY(!list->model()->index(0).data(SearchResultsModel::OpenedRole).toBool());

    list->tapLetter(QStringLiteral("All"));
    // "All" rebuilds the overview from the same results, so no polling is needed.
    QCOMPARE(textsOf(list), expected);
    QVERIFY(!list->letterBar()->isVisible());
    // Both terms of one topic light up while it is shown.
    QVERIFY(list->model()->index(int(expected.indexOf("Chard"))).data(SearchResultsModel::OpenedRole).toBool());
    // The lookup goes by topic, not by term: Chard and Spinach both point at 14, the topic opened
    // above.
    QVERIFY(list->model()->index(int(expected.indexOf("Spinach"))).data(SearchResultsModel::OpenedRole).toBool());

    // A side-menu tap returns to the overview.
    list->tapLetter(QStringLiteral("All"));
    clickRow(list->list(), list->model()->index(seeMore));
    QTRY_VERIFY(list->letterBar()->isVisible());
    // 2 is the place of the index destination, after browse and search. Selecting it is what takes
    // the view out of the single letter.
    f.home->onDestinationSelected(2);
    QTRY_VERIFY(!list->letterBar()->isVisible());
    QCOMPARE(textsOf(list), expected);

    // One letter only: its full list, without the bar.
    QTest::keyClicks(list->field()->lineEdit(), QStringLiteral("as"));
    // Waits on the rows and not on shown(), which says results for the old list as well.
    QTRY_COMPARE_WITH_TIMEOUT(textsOf(list), (QStringList{"Astragalus", "asparagus"}), 10000);
    QVERIFY(!list->letterBar()->isVisible());
    // Clearing lists the whole index again.
    QTest::mouseClick(list->field()->clearButton(), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(textsOf(list), expected, 10000);
}

void TestFindingViews::bestMatchesAndCountHeader()
{
    Fixture f;
    SearchView view(f.registry);
    view.resize(360, 600);
    view.show();
    SearchList *list = view.list();
    // "e" is in many bodies and no title as a word: no best matches, the plain list.
    QTest::keyClicks(list->field()->lineEdit(), QStringLiteral("e"));
    QTRY_COMPARE_WITH_TIMEOUT(list->shown(), SearchList::Shown::results, 10000);
    const QStringList plain = textsOf(list);
    QVERIFY(!plain.contains(QStringLiteral("Best matches")));
    // Without header rows each row is one topic, so the number of rows can stand for the number of
    // topics.
    QCOMPARE(list->countLabel()->text(), QStringLiteral("%1 topics").arg(plain.size()));
    QVERIFY(list->countLabel()->isVisible());

    // "minerals": the title equal to the query leads; the letter groups follow unchanged.
    list->field()->lineEdit()->clear();
    QTest::keyClicks(list->field()->lineEdit(), QStringLiteral("minerals"));
    // shown() may still say results from the query before, so the wait is for the row itself.
    // value(1) gives an empty string while the list is shorter than two rows.
    QTRY_COMPARE_WITH_TIMEOUT(textsOf(list).value(1), QStringLiteral("Minerals"), 10000);
    const QList<SearchResultsModel::Row> rows = rowsOf(list);
    // One hit gives a fixed layout: header in row 0, the hit in row 1, the second header in row 2.
    QCOMPARE(rows.at(0).kind, SearchResultsModel::Kind::header);
    QCOMPARE(rows.at(0).text, QStringLiteral("Best matches"));
    QCOMPARE(rows.at(2).text, QStringLiteral("All results"));
    // Iron's body links to "mineral" only; Minerals is the one hit.
    QCOMPARE(list->countLabel()->text(), QStringLiteral("1 topic"));

    // The index has neither.
    IndexView index(f.registry);
    index.resize(360, 600);
    index.show();
    QTRY_COMPARE_WITH_TIMEOUT(index.list()->shown(), SearchList::Shown::results, 10000);
    QVERIFY(!textsOf(index.list()).contains(QStringLiteral("Best matches")));
    QVERIFY(!index.list()->countLabel()->isVisible());
}

// Real key events: the field takes the cursor when the destination opens,
// Down moves into the results, Up and Down move, Enter opens in place and
// Control+Enter on a new tab, Up from the first result goes back to the field.
void TestFindingViews::keyboardFieldToResults()
{
    Fixture f;
    SearchView view(f.registry);
    view.resize(360, 600);
    view.show();
    view.activateWindow();
    // A widget has the keyboard focus only in the active window, so without this wait the
    // hasFocus() checks could fail for reasons outside the view.
    QVERIFY(QTest::qWaitForWindowActive(&view));
    SearchList *list = view.list();
    QLineEdit *field = list->field()->lineEdit();
    QTRY_VERIFY(field->hasFocus());

    QTest::keyClicks(field, QStringLiteral("e"));
    QTRY_COMPARE_WITH_TIMEOUT(list->shown(), SearchList::Shown::results, 10000);
    const QStringList titles = textsOf(list);
    QTest::keyClick(field, Qt::Key_Down);
    QVERIFY(list->list()->hasFocus());
    // "e" brings no "Best matches" header, so row 0 is a topic and can be the current row.
    QCOMPARE(list->list()->currentIndex().row(), 0);
    QTest::keyClick(list->list(), Qt::Key_Down);
    QCOMPARE(list->list()->currentIndex().row(), 1);
    // The id is read from the row instead of written down, so the test does not depend on which
    // titles match.
    const int second = list->list()->currentIndex().data(SearchResultsModel::TopicIdRole).toInt();
    QTest::keyClick(list->list(), Qt::Key_Return);
    // Enter has no second press to wait for, so the tab is there as soon as the key event returns.
    QCOMPARE(tabs(*f.home), QStringLiteral("[%1]").arg(second));

    QTest::keyClick(list->list(), Qt::Key_Up);
    const int first = list->list()->currentIndex().data(SearchResultsModel::TopicIdRole).toInt();
    QTest::keyClick(list->list(), Qt::Key_Return, Qt::ControlModifier);
    // Control leaves the first tab as it was and puts the topic of row 0 in a second one.
    QCOMPARE(tabs(*f.home), QStringLiteral("[%1] [%2]").arg(second).arg(first));

    // The current row is already the first, so Up has no row to go to and hands the focus to the
    // field.
    QTest::keyClick(list->list(), Qt::Key_Up);
    QVERIFY(field->hasFocus());
    // Leaving the list for the field must not start a search or change the rows.
    QCOMPARE(titles.size(), textsOf(list).size());
}

void TestFindingViews::keyboardTree()
{
    Fixture f;
    BrowseView view(f.registry);
    view.resize(360, 600);
    view.show();
    view.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&view));
    BrowseTreeModel *model = view.model();
    // Right can open the row once its children are known to exist, which the chevron shows.
    QTRY_COMPARE(leadingOf(model->index(0, 0)), BrowseTreeModel::Leading::chevron);
    BrowseTree *tree = view.tree();
    // Focus arriving by Tab puts the current row on the first root, as checked below; no row was
    // current before.
    tree->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(tree->hasFocus());
    QCOMPARE(tree->currentIndex(), model->index(0, 0));

    const QModelIndex nutrients = model->index(0, 0);
    QTest::keyClick(tree, Qt::Key_Right); // opens
    QVERIFY(nutrients.data(BrowseTreeModel::ExpandedRole).toBool());
    // The wait must stand between the two presses of Right: until the children are in, the row
    // beneath is the spinner.
    QTRY_COMPARE(childTitles(model, nutrients), (QStringList{"Iron", "Minerals"}));
    QTest::keyClick(tree, Qt::Key_Right); // into the first child
    QCOMPARE(tree->currentIndex().data().toString(), QStringLiteral("Iron"));
    QTest::keyClick(tree, Qt::Key_Down);
    QCOMPARE(tree->currentIndex().data().toString(), QStringLiteral("Minerals"));
    QTest::keyClick(tree, Qt::Key_Return);
    QCOMPARE(tabs(*f.home), QStringLiteral("[13]"));
    // Left has two meanings: on a child it moves to the parent, on an open parent it closes it.
    // That is why it is pressed twice.
    QTest::keyClick(tree, Qt::Key_Left); // up to the parent
    QCOMPARE(tree->currentIndex(), nutrients);
    QTest::keyClick(tree, Qt::Key_Left); // closes
    QVERIFY(!nutrients.data(BrowseTreeModel::ExpandedRole).toBool());
    // With the child rows gone, the next row down is the second root.
    QTest::keyClick(tree, Qt::Key_Down);
    QCOMPARE(tree->currentIndex().data().toString(), QStringLiteral("Plant Foods"));
    QTest::keyClick(tree, Qt::Key_Return, Qt::ControlModifier);
    QCOMPARE(tabs(*f.home), QStringLiteral("[13] [6]"));
}

void TestFindingViews::screenshots()
{
    const QString out = screenshotFolder();
    if (out.isEmpty())
        QSKIP("set QUILLION_SCREENSHOTS to a folder to write screenshots");
    QDir().mkpath(out);
    TestApp app;
    QDir().mkpath(QFileInfo(app.databasePath()).absolutePath());
    // The copy is put where the app keeps its database, before init() opens it. QFile::copy does
    // not overwrite, so an existing file there fails the check.
    QVERIFY(QFile::copy(QStringLiteral(QUILLION_SOURCE_DIR "/assets/radon0.12"), app.databasePath()));
    // QFile::copy takes over the permissions of the source, which may be read-only; the app needs
    // to write.
    QFile::setPermissions(app.databasePath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    Registry registry(app.options());
    QCoro::waitFor(registry.localStorage().init());
    QCoro::waitFor(registry.localDb().init());
    // Stored before the HomeView is built, so the view finds the tutorial marked as seen.
    QCoro::waitFor(registry.localStorage().set(LocalStorageKeys::sawTutorial, true));
    // The order of the three calls sets the positions: browse 0, search 1 and index 2, the number
    // selected further down.
    registerBrowse(registry, registry.homePlugins());
    registerSearch(registry, registry.homePlugins(), registry.actions());
    registerIndex(registry, registry.homePlugins());

    HomeView home(registry);
    home.resize(1280, 800);
    home.show();
    settleForScreenshot(500);
    auto controller = registry.homeController();

    // Browse with two levels open.
    auto *browse = home.findChild<BrowseView *>();
    QVERIFY(browse);
    QTRY_COMPARE(leadingOf(browse->model()->index(0, 0)), BrowseTreeModel::Leading::chevron);
    browse->toggle(browse->model()->index(0, 0));
    // More than one row, because a single row may be the spinner that stands in for the children.
    QTRY_VERIFY(browse->model()->rowCount(browse->model()->index(0, 0)) > 1);
    const QModelIndex child = browse->model()->index(0, 0, browse->model()->index(0, 0));
    // The child is still finding out whether it has children; opening it before then would come
    // too early.
    QTRY_VERIFY(leadingOf(child) != BrowseTreeModel::Leading::spinner);
    browse->toggle(child);
    browse->toggle(browse->model()->index(4, 0));
    settleForScreenshot(800);
    home.grab().save(out + QStringLiteral("/browse.png"));

    controller->search(QStringLiteral("iron"));
    settleForScreenshot(300);
    auto *search = home.findChild<SearchView *>();
    QVERIFY(search);
    QTRY_COMPARE_WITH_TIMEOUT(search->list()->shown(), SearchList::Shown::results, 5000);
    controller->openTopic(search->list()->model()->rows().at(2).topicId);
    settleForScreenshot(600);
    home.grab().save(out + QStringLiteral("/search.png"));

    controller->onDestinationSelected(2);
    settleForScreenshot(300);
    auto *index = home.findChild<IndexView *>();
    QVERIFY(index);
    QTRY_COMPARE_WITH_TIMEOUT(index->list()->shown(), SearchList::Shown::results, 5000);
    // Lets the layout settle after the results are in, so the picture does not catch a half-drawn
    // list.
    settleForScreenshot(300);
    home.grab().save(out + QStringLiteral("/index.png"));
    const int seeMore = int(textsOf(index->list()).indexOf(QStringLiteral("See more")));
    index->list()->model()->rows();
    // With the asset's content the row can lie far below the visible part, and clickRow can hit it
    // only inside the viewport.
    index->list()->list()->scrollTo(index->list()->model()->index(seeMore));
    clickRow(index->list()->list(), index->list()->model()->index(seeMore));
    QTRY_VERIFY(index->list()->letterBar()->isVisible());
    // Gives the animated return to the top time to end before the picture is taken.
    settleForScreenshot(700);
    home.grab().save(out + QStringLiteral("/index_letter.png"));
}

QUILLION_TEST_MAIN(widgets, TestFindingViews)
#include "tst_finding_views.moc"
