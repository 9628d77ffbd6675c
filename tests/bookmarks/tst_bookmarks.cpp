/*
 * Tests bookmarks from the row record up to the list view, the toolbar button and the keyboard
 * shortcut. The tests after the first open a CollectionsApp and change bookmarks through the
 * service, the controller, plain SQL or input events. They then compare places that must agree:
 * the xenon_bookmark table, the controller's list, the widgets and the snack bars. Writes and
 * reloads are asynchronous, so waitTask waits for a task to end and the QTRY macros poll for what
 * follows from it. Topics 12, 13 and 14 are Iron, Minerals and Spinach.
 */
#include "collections_fixture.h"

#include "features/bookmarks/bookmarks_controller.h"
#include "features/bookmarks/bookmarks_providers.h"
#include "features/bookmarks/bookmarks_service.h"
#include "features/bookmarks/views/bookmark_button.h"
#include "features/bookmarks/views/bookmarks_plugin.h"
#include "features/bookmarks/views/bookmarks_view.h"
#include "features/home/home_controller.h"
#include "features/home/views/home_view_side_bar.h"
#include "features/hotkeys/action_registry.h"
#include "features/notes/views/notes_plugin.h"
#include "features/topic/views/topic_toolbar.h"
#include "shared/widgets/app_exception_indicator.h"
#include "test_runner.h"
#include "utils/theme.h"

#include <QApplication>
#include <QDir>
#include <QListWidget>
#include <QTest>

using namespace quillion;

namespace {
QStringList titles(const QList<Bookmark> &bookmarks)
{
    QStringList out;
    for (const Bookmark &b : bookmarks)
        out << b.title;
    return out;
}

// Gives an empty list both when the view has no list widget and when the widget has no rows, so
// the tests check for "no bookmarks" with emptyTitle instead.
QStringList listed(BookmarksView &view)
{
    QStringList out;
    if (QListWidget *list = view.list())
        for (int i = 0; i < list->count(); ++i)
            out << list->item(i)->text();
    return out;
}

// The cast gives null while the view shows something other than the indicator, such as a list. The
// empty string then keeps a QTRY_COMPARE polling until the indicator is there.
QString emptyTitle(AsyncValueView &view)
{
    auto *indicator = qobject_cast<AppExceptionIndicator *>(view.content());
    return indicator ? indicator->title() : QString();
}

}

// findChildren walks the whole widget tree, so buttons on tabs that are not shown are found too.
// The pointers own nothing and are good only while the buttons live.
QList<BookmarkToolbarButton *> buttonsFor(QWidget &home, int topicId)
{
    QList<BookmarkToolbarButton *> out;
    for (BookmarkToolbarButton *b : home.findChildren<BookmarkToolbarButton *>())
        if (b->topicId() == topicId)
            out << b;
    return out;
}

// The class has no fields: a test that needs an app builds its own CollectionsApp, so the tests
// pass nothing on to one another through this object.
class BookmarksTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void recordsFromRows();
    void toggleRemovesEveryRowThenAddsBack();
    void bookmarkOfRemovedTopicListedNowhere();
    void viewListsNewestFirstAndOpensTopics();
    void toolbarAndShortcutAcrossTwoTabs();
    void registrationFillsEverySlot();
    void screenshots();
};

void BookmarksTest::recordsFromRows()
{
    // The column data_id becomes the field dataId. toJson has to write the same keys back, or the
    // round trip two lines down fails.
    const Bookmark b = Bookmark::fromJson({{"id", 3}, {"title", "Iron"}, {"data_id", 12}});
    QCOMPARE(b, (Bookmark{3, QStringLiteral("Iron"), 12}));
    QCOMPARE(Bookmark::fromJson(b.toJson()), b);
    QCOMPARE(b.toString(), QStringLiteral("Bookmark(id: 3, title: Iron, dataId: 12)"));
    // A row without a title is refused, not given an empty one. The rows below add wrong types:
    // even 12.0, a double with a whole value, is no data_id.
    QVERIFY_THROWS_EXCEPTION(AppException, Bookmark::fromJson({{"id", 3}, {"data_id", 12}}));
    // Each key of its own type: "four" is no id, a number no title.
    for (const QVariantMap &row : QList<QVariantMap>{{{"id", "four"}, {"title", "Iron"}, {"data_id", 12}},
                                                     {{"id", 3}, {"title", "Iron"}, {"data_id", "12"}},
                                                     {{"id", 3}, {"title", 7}, {"data_id", 12}},
                                                     {{"id", 3}, {"title", "Iron"}, {"data_id", 12.0}}})
        QVERIFY_THROWS_EXCEPTION(AppException, Bookmark::fromJson(row));
    // What SQLite hands over: 64-bit integers.
    QCOMPARE(Bookmark::fromJson({{"id", qint64(3)}, {"title", "Iron"}, {"data_id", qint64(12)}}), b);
}

// The toggle works on the topic, not on one row: with two rows for topic 12 the first call deletes
// both, and the next call inserts a single new one.
void BookmarksTest::toggleRemovesEveryRowThenAddsBack()
{
    CollectionsApp f;
    std::shared_ptr<BookmarksController> controller = f.registry->bookmarks().bookmarksController();
    // The state can hold data while a reload is still running, so both halves are needed before
    // its value is compared.
    QTRY_VERIFY(controller->state().hasData() && !controller->state().isRefreshing());
    QVERIFY(controller->state().value().isEmpty());

    // Two rows for one topic, as an older version could leave behind.
    const QString today = f.sql(QStringLiteral("SELECT date('now')")).value(0).first().toString();
    waitTask(controller->addBookmark(12));
    f.sql(QStringLiteral("INSERT INTO xenon_bookmark (data_id, created) VALUES (12, '2020-01-01')"));
    waitTask(controller->addBookmark(13));
    // The lowest id is the row that addBookmark wrote, not the one inserted by hand with a date in
    // 2020.
    const QString created = f.sql(QStringLiteral("SELECT created FROM xenon_bookmark ORDER BY id LIMIT 1")).value(0).first().toString();
    // A length of 10 leaves room for yyyy-MM-dd and nothing more, so a date with a time part fails
    // here.
    QVERIFY2(QDate::fromString(created, Qt::ISODate).isValid() && created.size() == 10, qPrintable(created));
    // UTC date as the database computes it (the test may straddle midnight).
    const QString after = f.sql(QStringLiteral("SELECT date('now')")).value(0).first().toString();
    QVERIFY(created == today || created == after);

    // The raw INSERT passes the controller by and starts no reload of its own; invalidate() asks
    // for one.
    controller->invalidate();
    QTRY_VERIFY(controller->state().hasData() && !controller->state().isRefreshing());
    // Minerals was added last and so leads. Both rows of topic 12 are listed: duplicates are not
    // merged on reading.
    QCOMPARE(titles(controller->state().value()), (QStringList{"Minerals", "Iron", "Iron"}));

    waitTask(controller->addOrRemoveBookmark(12));
    QCOMPARE(f.count(QStringLiteral("SELECT count(*) FROM xenon_bookmark WHERE data_id = 12")), 0);
    QCOMPARE(f.count(QStringLiteral("SELECT count(*) FROM xenon_bookmark WHERE data_id = 13")), 1);

    // No invalidate() this time: after its own writes the controller reloads the list itself.
    QTRY_VERIFY(controller->state().hasData() && !controller->state().isRefreshing());
    QCOMPARE(titles(controller->state().value()), QStringList{"Minerals"});
    waitTask(controller->addOrRemoveBookmark(12));
    QCOMPARE(f.count(QStringLiteral("SELECT count(*) FROM xenon_bookmark WHERE data_id = 12")), 1);
    QTRY_VERIFY(controller->state().hasData() && !controller->state().isRefreshing());
    // Iron now leads, since adding it back made a new row and did not restore its old place.
    QCOMPARE(titles(controller->state().value()), (QStringList{"Iron", "Minerals"}));

    // Four messages for four controller calls. The raw INSERT sends none, and the toggle that
    // deleted two rows sends one.
    QTRY_COMPARE(f.snackbars, (QStringList{"Topic has been Added to Bookmarks", "Topic has been Added to Bookmarks",
                                           "Topic has been Removed from Bookmarks",
                                           "Topic has been Added to Bookmarks"}));
}

void BookmarksTest::bookmarkOfRemovedTopicListedNowhere()
{
    CollectionsApp f;
    BookmarksService &service = f.registry->bookmarks().bookmarksService();
    waitTask(service.addBookmark(14));
    // value_or turns an absent bookmark into a failed comparison instead of a read of an empty
    // optional. The title comes from the topic's row, as a bookmark row is written without one.
    QCOMPARE(waitTask(service.getBookmarkByData(14)).value_or(Bookmark{}), (Bookmark{14, "Spinach", 14}));

    // Deletes the topic beneath the service. Its bookmark row stays, so the empty answers below
    // show that reading leaves out bookmarks without a topic.
    f.sql(QStringLiteral("DELETE FROM xenon_data WHERE id = 14"));
    QVERIFY(waitTask(service.getBookmarks()).isEmpty());
    QVERIFY(!waitTask(service.getBookmarkByData(14)).has_value());
    // Still stored: it comes back with the topic.
    QCOMPARE(f.count(QStringLiteral("SELECT count(*) FROM xenon_bookmark WHERE data_id = 14")), 1);

    BookmarksView view(*f.registry);
    QTRY_COMPARE(emptyTitle(*view.builder()), QStringLiteral("No bookmarks"));
    BookmarkToolbarButton button(*f.registry, 14);
    // The button looks its topic up asynchronously; its fill and glyph mean something once loading
    // has ended.
    QTRY_VERIFY(!button.isLoading());
    QVERIFY(!button.isFilled());
    QCOMPARE(button.item()->glyph(), bookmarkGlyph);
}

void BookmarksTest::viewListsNewestFirstAndOpensTopics()
{
    CollectionsApp f;
    BookmarksService &service = f.registry->bookmarks().bookmarksService();
    // Iron is added last, so it becomes row 0 of the list and Minerals row 1. The clicks below
    // rely on that.
    waitTask(service.addBookmark(13));
    waitTask(service.addBookmark(12));
    HomeView &home = f.showHome(1280);
    const std::shared_ptr<HomeController> controller = home.controller();
    controller->selectDestination(QStringLiteral("bookmarks"));
    BookmarksView *view = nullptr;
    // The assignment sits inside the polled condition, so each try searches again and the last one
    // leaves the pointer set.
    QTRY_VERIFY((view = home.findChild<BookmarksView *>()) != nullptr);
    QTRY_COMPARE(listed(*view), (QStringList{"Iron", "Minerals"}));
    QListWidget *list = view->list();
    QTRY_VERIFY(list->isVisible());

    // A tap opens in place: the first topic tab.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1)).center());
    // Polled because a tap is held back for the double-click interval before it opens anything.
    QTRY_COMPARE(controller->state().openedTabs.size(), 1);
    QCOMPARE(controller->state().openedTabs.first().topics, QList<int>{13});
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
    // The second tap extends the history of the same tab: [13] becomes [13, 12], and no tab is
    // added.
    QTRY_COMPARE(controller->state().openedTabs.first().topics, (QList<int>{13, 12}));
    // A double tap opens on a new tab.
    const QPoint second = list->visualItemRect(list->item(1)).center();
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, second);
    QTRY_COMPARE(controller->state().openedTabs.size(), 2);
    // The new tab starts a history of its own, while the first tab keeps [13, 12].
    QCOMPARE(controller->state().openedTabs.at(1).topics, QList<int>{13});
    // No tap of the double one arrives later: past the tap's delay, nothing changed.
    runTimersDueWithin(QApplication::doubleClickInterval());
    QCOMPARE(controller->state().openedTabs.first().topics, (QList<int>{13, 12}));
}

void BookmarksTest::toolbarAndShortcutAcrossTwoTabs()
{
    CollectionsApp f;
    HomeView &home = f.showHome(1280);
    const std::shared_ptr<HomeController> controller = home.controller();
    // Topic 12 shown in two tabs: the first went on to 13 and comes back.
    controller->openTopic(12, true);
    controller->openTopic(13);
    controller->openTopic(12, true);
    // Position 0 is the navigator tab, so position 1 is openedTabs[0], whose history is [12, 13]
    // by now. Going back leaves it on 12, the topic that openedTabs[1] shows as well.
    controller->tabController()->animateTo(1);
    // Going back acts on the selected tab, so the switch must have happened first.
    QTRY_COMPARE(controller->currentPosition(), 1);
    controller->openedTopicGoBack();
    QCOMPARE(controller->state().openedTabs.at(0).openedTopic(), 12);
    QCOMPARE(controller->state().openedTabs.at(1).openedTopic(), 12);
    controller->selectDestination(QStringLiteral("bookmarks"));
    QTRY_COMPARE(buttonsFor(home, 12).size(), 2);
    const QList<BookmarkToolbarButton *> buttons = buttonsFor(home, 12);
    for (BookmarkToolbarButton *b : buttons) {
        QTRY_VERIFY(!b->isLoading());
        QVERIFY(!b->isFilled());
        QCOMPARE(b->item()->toolTip(), QStringLiteral("Bookmark"));
    }
    BookmarksView *view = home.findChild<BookmarksView *>();
    QVERIFY(view);
    QTRY_COMPARE(emptyTitle(*view->builder()), QStringLiteral("No bookmarks"));

    // The button on the shown tab adds; the other tab's button follows.
    BookmarkToolbarButton *shown = buttons.first()->isVisible() ? buttons.first() : buttons.last();
    // item() is checked for null on each try, and the click needs a visible widget to land on.
    QTRY_VERIFY(shown->item() && shown->item()->isVisible());
    QTest::mouseClick(shown->item(), Qt::LeftButton);
    for (BookmarkToolbarButton *b : buttons)
        QTRY_VERIFY(b->isFilled());
    QTRY_COMPARE(listed(*view), QStringList{"Iron"});
    QTRY_COMPARE(f.snackbars, QStringList{"Topic has been Added to Bookmarks"});

    // Control+B on the selected tab removes it everywhere, and adds it back.
    QTest::keyClick(&home, Qt::Key_B, Qt::ControlModifier);
    // Both halves are checked so that a button still loading is not taken for one without a
    // bookmark.
    for (BookmarkToolbarButton *b : buttons)
        QTRY_VERIFY(!b->isLoading() && !b->isFilled());
    QTRY_COMPARE(emptyTitle(*view->builder()), QStringLiteral("No bookmarks"));
    QCOMPARE(f.count(QStringLiteral("SELECT count(*) FROM xenon_bookmark")), 0);
    QTest::keyClick(&home, Qt::Key_B, Qt::ControlModifier);
    for (BookmarkToolbarButton *b : buttons)
        QTRY_VERIFY(b->isFilled());
    QTRY_COMPARE(f.snackbars, (QStringList{"Topic has been Added to Bookmarks", "Topic has been Removed from Bookmarks",
                                           "Topic has been Added to Bookmarks"}));

    // On the navigator tab the shortcut does nothing.
    controller->tabController()->animateTo(0);
    // The shortcut depends on the selected tab, so the key must wait until the navigator tab has
    // become the current one.
    QTRY_COMPARE(controller->currentPosition(), 0);
    QTest::keyClick(&home, Qt::Key_B, Qt::ControlModifier);
    // A press starts its write at once; this read queues behind it on the one
    // database thread, and the snack bar it would show is sent by then.
    QCOMPARE(f.count(QStringLiteral("SELECT count(*) FROM xenon_bookmark")), 1);
    QVERIFY(deliverPendingEvents(f.registry->eventBus()));
    // Still the three messages from above; a fourth would mean that the shortcut had acted here.
    QCOMPARE(f.snackbars.size(), 3);
}

void BookmarksTest::registrationFillsEverySlot()
{
    CollectionsApp f;
    // Fresh tables, apart from those of the registry, so that what they hold afterwards comes from
    // the two register calls alone.
    HomePlugins home;
    TopicToolbarPlugins toolbar;
    ActionRegistry actions;
    registerBookmarks(*f.registry, home, toolbar, actions);
    registerNotes(*f.registry, home);
    QCOMPARE(home.destinations().size(), 2);
    QVERIFY(home.destination(home.destinationIndex(QStringLiteral("bookmarks"))));
    QVERIFY(home.destination(home.destinationIndex(QStringLiteral("notes"))));
    QVERIFY(home.notesPanel());
    QVERIFY(toolbar.item(QStringLiteral("bookmarkItem")));
    QVERIFY(actions.has(NamedIntent::BookmarkTopicTabIntent));
    // Index 0 is the bookmarks destination because registerBookmarks ran first. The widgets here
    // are declared after f and so are gone before the registry they were made with.
    std::unique_ptr<QWidget> bookmarks(home.destination(0)());
    QVERIFY(qobject_cast<BookmarksView *>(bookmarks.get()));
    QWidget bar;
    // The item is parented to bar, which deletes it; a second owner would delete it twice.
    QWidget *item = toolbar.item(QStringLiteral("bookmarkItem"))(12, &bar);
    QVERIFY(qobject_cast<BookmarkToolbarButton *>(item));
    QCOMPARE(item->parentWidget(), &bar);
}

void BookmarksTest::screenshots()
{
    const QString dir = screenshotFolder();
    if (dir.isEmpty())
        QSKIP("set QUILLION_SCREENSHOTS to write screenshots");
    CollectionsApp f;
    BookmarksService &service = f.registry->bookmarks().bookmarksService();
    // Topic 12 goes in last and so stands at the top of the list in the picture.
    for (int id : {13, 14, 30282, 12})
        waitTask(service.addBookmark(id));
    HomeView &home = f.showHome(1280);
    const std::shared_ptr<HomeController> controller = home.controller();
    controller->openTopic(12, true);
    controller->openTopic(13, true);
    controller->selectDestination(QStringLiteral("bookmarks"));
    // One button for each of the two topic tabs, the hidden one included.
    QTRY_COMPARE(home.findChildren<BookmarkToolbarButton *>().size(), 2);
    for (BookmarkToolbarButton *b : home.findChildren<BookmarkToolbarButton *>())
        QTRY_VERIFY(!b->isLoading());
    settleForScreenshot(400);
    saveScreenshot(&home, QStringLiteral("bookmarks_destination"));
    // name has to begin with a slash, as it is appended straight to the folder. A failed QVERIFY
    // in here is recorded but returns from the lambda alone.
    const auto toolbarShot = [&](const QString &name) {
        // Three times as large: the toggle is small.
        for (TopicToolbar *bar : home.findChildren<TopicToolbar *>())
            if (bar->isVisible())
                QVERIFY(bar->grab().scaled(bar->size() * 3).save(dir + name));
    };
    toolbarShot(QStringLiteral("/toolbar_bookmarked.png"));
    // Topic 13 loses its bookmark and 12 keeps its own, so the second picture differs from the
    // first when the visible toolbar is that of 13.
    waitTask(f.registry->bookmarks().bookmarksController()->removeBookmark(13));
    for (BookmarkToolbarButton *b : home.findChildren<BookmarkToolbarButton *>())
        QTRY_VERIFY(!b->isLoading());
    settleForScreenshot(100);
    toolbarShot(QStringLiteral("/toolbar_not_bookmarked.png"));
}

// The class has Q_OBJECT and is declared in a .cpp, so its moc output must be included below it.
QUILLION_TEST_MAIN(widgets, BookmarksTest)

#include "tst_bookmarks.moc"
