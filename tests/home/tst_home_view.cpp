/*
 * Shows a HomeView at chosen window sizes and checks that widgets and HomeController stay in step.
 * A test builds a ViewFixture, plugs in destinations or pages before show where it needs them,
 * then either clicks widgets and reads the controller's state or calls the controller and reads
 * the widgets. Changes that slide or resize are waited for with ViewFixture::settle and the QTRY
 * macros, while the tests of the movement itself step through events and look for a value in
 * between. Widths below 600 count as small, below 900 as medium and the rest as large.
 */
#include "app/ui/features.h"
#include "test_runner.h"
#include "tst_home.h"
#include "view_fixture.h"
#include "features/html_widget/views/desktop_html_widget_view.h"
#include "polish_counter.h"

#include "features/browse/views/browse_plugin.h"
#include "features/index/views/index_plugin.h"
#include "features/search/views/search_plugin.h"
#include "features/home/menu_items.h"
#include "features/topic/views/topic_view.h"
#include "shared/widgets/glyph_button.h"
#include "features/home/views/home_placeholders.h"
#include "features/home/views/home_view_notes_sidebar.h"
#include "features/home/views/home_view_side_bar.h"
#include "features/home/views/home_view_side_menu.h"
#include "features/home/views/home_view_small_screen_appbar.h"
#include "shared/widgets/elided_label.h"
#include "shared/widgets/fade_slide_transition.h"
#include "shared/widgets/focus_ring.h"
#include "utils/theme.h"
#include "features/home/home_events.h"
#include <QApplication>
#include <QImage>

#include <QAbstractButton>
#include <QDir>
#include <QCoro/QCoroSignal>
#include <QElapsedTimer>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QToolTip>
#include <QCoro/QCoroTask>
#include <QCoro/QCoroTimer>
#include <QTest>
#include <QTimer>
#include <cmath>

using namespace quillion;

namespace {
// A tab's label can be one of two classes, so both casts are tried. Another kind of label gives an
// empty string, which makes the caller's comparison fail with a readable message.
QString labelText(HomeViewTab *tab)
{
    if (auto *topic = qobject_cast<HomeViewTabLabel *>(tab->label()))
        return topic->text();
    if (auto *plain = qobject_cast<ElidedLabel *>(tab->label()))
        return plain->text();
    return {};
}

}

void TestHomeView::screenshots()
{
    const QString dir = screenshotFolder();
    if (dir.isEmpty())
        QSKIP("set QUILLION_SCREENSHOTS to save the home screen at three widths");
    QDir().mkpath(dir);
    // Moves the pointer off the windows so that no hover highlight or tooltip gets into the
    // pictures.
    QCursor::setPos(-100, -100);
    for (int width : {500, 700, 1280}) {
        // The real side-bar and topic views over the sample content.
        ViewFixture f;
        f.base.openDatabase();
        registerFeatures(*f.base.registry);
        HomeView &view = f.show(width, 720);
        f.home().openTopicOnNewTab(12);
        f.home().openTopicOnNewTab(13);
        f.home().openTopicOnNewTab(14);
        f.home().openTopicOnNewTab(30282);
        f.home().tabController()->animateTo(1);
        // The second tab already holds 13, so this leaves position 1 for position 2 and gives that
        // tab the history [13 13*]. The picture therefore has a tab with an enabled back button.
        f.home().openTopic(13);
        f.home().onDestinationSelected(1);
        settleForScreenshot(1200);
        QVERIFY(view.grab().save(QStringLiteral("%1/home_%2.png").arg(dir).arg(width)));
        // The sliding menu exists on small screens, so its extra picture is taken at 500. The
        // notes panel is pictured at 1280.
        if (width == 500) {
            f.home().toggleSideBar(true);
            ViewFixture::settle();
            QTRY_VERIFY(view.grab().save(QStringLiteral("%1/home_%2_menu.png").arg(dir).arg(width)));
        }
        if (width == 1280) {
            f.home().toogleNotesSidebar(true);
            ViewFixture::settle();
            QTRY_VERIFY(view.grab().save(QStringLiteral("%1/home_%2_notes.png").arg(dir).arg(width)));
        }
    }
}

namespace {
// Polls instead of awaiting a timer's private signal, which the undefined
// behaviour sanitizer reports as a null reference inside the toolkit.
QCoro::Task<std::optional<int>> gatedCount(std::shared_ptr<bool> open, std::optional<int> n)
{
    // The flag is a shared pointer taken by value, so the coroutine keeps it alive while
    // suspended. A change made by the test is seen within about 5 ms.
    while (!*open)
        co_await QCoro::sleepFor(std::chrono::milliseconds(5));
    co_return n;
}

QCoro::Task<std::optional<int>> countOf(std::optional<int> n)
{
    // The timer is a local of the coroutine and lives on while it is suspended. The delay of 20 ms
    // makes the provider pass through its loading state before the value arrives.
    QTimer delay;
    delay.setSingleShot(true);
    delay.start(20);
    co_await delay;
    co_return n;
}

QWidget *titleBarOf(HomeViewSideBar *bar)
{
    // Finds the title by its object name and returns the widget around it. The child has to exist
    // under that name, as its parent is read without a check.
    return bar->findChild<QWidget *>(QStringLiteral("sideBarTitle"))->parentWidget();
}

int shownSideBarWidth(HomeView &view)
{
    // A resizable side bar includes the drag handle in its own width, so the handle is taken off
    // to get the width left for the content. On small screens there is no handle to subtract.
    return view.sideBar()->width() - (view.sideBar()->isResizable() ? SideBarResizeHandle::handleWidth : 0);
}
}

void TestHomeView::regions_data()
{
    QTest::addColumn<int>("width");
    QTest::newRow("small") << 500;
    QTest::newRow("medium") << 700;
    QTest::newRow("large") << 1280;
}

void TestHomeView::regions()
{
    QFETCH(int, width);
    const bool small = width < 600;
    ViewFixture f;
    HomeView &view = f.show(width);
    QCOMPARE(view.widthClass(), small ? HomeView::WidthClass::small
                                      : (width < 900 ? HomeView::WidthClass::medium : HomeView::WidthClass::large));

    QCOMPARE(view.appBar()->isVisible(), small);
    QCOMPARE(view.sideBar()->handle()->isVisible(), !small);
    QCOMPARE(view.sideBar()->handle()->width(), SideBarResizeHandle::handleWidth);
    QCOMPARE(view.sideBar()->handle()->cursor().shape(), Qt::SizeHorCursor);
    // Closed on small screens until the menu button opens it; always there otherwise.
    QCOMPARE(view.sideMenuLayer()->isVisible(), !small);
    // The notes layer lies over the whole area even while closed. It has to let the mouse through,
    // or the widgets beneath could not be clicked.
    QCOMPARE(view.notesSidebar()->testAttribute(Qt::WA_TransparentForMouseEvents), true);

    // The side bar title and the tab bar end on one line.
    const int titleBar = small ? 55 : 45;
    QCOMPARE(f.tabBar().height(), titleBar);
    QCOMPARE(titleBarOf(view.sideBar())->height(), titleBar);

    // The body is nested inside other widgets, so its corner is mapped to the view before it is
    // compared with rectangles in window coordinates.
    const QRect body(view.body()->mapTo(&view, QPoint(0, 0)), view.body()->size());
    const int minRail = small ? 40 : 72;
    for (int i = 0; i < f.base.registry->homePlugins().destinations().size(); ++i)
        QVERIFY(view.sideMenu()->destination(i)->width() >= minRail);
    QVERIFY(view.sideMenu()->railWidth() >= minRail);
    if (small) {
        // The fixture's window is 800 high here and the app bar takes the top 45, which leaves the
        // body 755.
        QCOMPARE(body, QRect(0, 45, width, 800 - 45));
        // The menu layer covers the whole body when it comes.
        QCOMPARE(view.sideMenuLayer()->geometry(), view.body()->geometry());
    } else {
        QCOMPARE(shownSideBarWidth(view), 300);
        const QRect bar(view.sideBar()->mapTo(&view, QPoint(0, 0)), view.sideBar()->size());
        QCOMPARE(bar.left(), view.sideMenu()->width());
        // QRect::right() is the last column inside the rectangle, not the one after it. The body
        // therefore starts at right() + 1 and ends at width - 1.
        QCOMPARE(body.left(), bar.right() + 1);
        QCOMPARE(body.right(), width - 1);
        QCOMPARE(body.top(), 0);
        QCOMPARE(view.notesSidebar()->geometry(), view.sideMenuLayer()->geometry());
    }

    // A low window scrolls the rail instead of squeezing it.
    if (small) {
        // On small screens the rail sits in the closed menu layer, so the menu is opened first to
        // have the rail shown and laid out.
        f.home().toggleSideBar(true);
        ViewFixture::settle();
    }
    QScrollBar *railBar = view.sideMenu()->scrollArea()->verticalScrollBar();
    QCOMPARE(railBar->maximum(), 0);
    view.resize(width, 330);
    // Lets the layout react to the new height; the scroll range read next would otherwise still
    // belong to the tall window, where it is 0.
    QCoreApplication::processEvents();
    QVERIFY(railBar->maximum() > 0);
    // The last and the first destination keep the same height, which shows that the lack of room
    // went into scrolling and not into squashed entries.
    QCOMPARE(view.sideMenu()->destination(6)->height(), view.sideMenu()->destination(0)->height());
}

void TestHomeView::smallScreenSideMenuSlides()
{
    ViewFixture f;
    HomeView &view = f.show(500);
    FadeSlideTransition *layer = view.sideMenuLayer();
    QVERIFY(!layer->isVisible());

    QTest::mouseClick(view.appBar()->menuButton(), Qt::LeftButton);
    QVERIFY(f.home().state().sideMenuOpen);
    QVERIFY(layer->isVisible());
    // On its way in it is partly faded and still left of its place.
    bool sawMidway = false;
    QElapsedTimer clock;
    clock.start();
    // The time limit turns a stuck animation into a failed check instead of an endless loop. One
    // turn of events at a time is run so that the values between start and end can be seen.
    while (layer->progress() < 1 && clock.elapsed() < 2000) {
        runNextEvents();
        if (layer->opacity() > 0 && layer->opacity() < 1 && layer->offset().x() < 0 && layer->offset().x() > -0.1)
            sawMidway = true;
    }
    QVERIFY(sawMidway);
    ViewFixture::settle();
    QTRY_COMPARE(layer->progress(), 1.0);
    QTRY_COMPARE(view.appBar()->menuButton()->progress(), 1.0);

    // The rail works through the layer.
    RailDestination *index = view.sideMenu()->destination(2);
    // The click has to reach a rail entry through the layer that has just slid in, and it changes
    // both the controller's index and the side bar's title.
    QTest::mouseClick(index, Qt::LeftButton);
    QCOMPARE(f.home().state().navigationRailIndex, 2);
    QCOMPARE(view.sideBar()->title(), QStringLiteral("Index"));

    // Opening a topic slides it out; meanwhile clicks reach the tabs beneath.
    f.home().openTopic(5);
    QVERIFY(!f.home().state().sideMenuOpen);
    // The layer gives up the mouse as soon as the state changes, before the slide has ended.
    // childAt passes over widgets with this attribute, so the probe below finds a widget of the
    // body although the layer is still on its way out.
    QVERIFY(layer->testAttribute(Qt::WA_TransparentForMouseEvents));
    const QPoint onBody = view.body()->mapTo(&view, QPoint(30, 100));
    QWidget *hit = view.childAt(onBody);
    QVERIFY(hit && view.body()->isAncestorOf(hit));
    ViewFixture::settle();
    QTRY_VERIFY(!layer->isVisible());
    QTRY_COMPARE(view.appBar()->menuButton()->progress(), 0.0);
}

// The upper limit leaves 200 of the window free: 1000 in a window of 900 shows 700. At 350 that
// would leave 150, which is under the minimum, and the minimum of 200 wins.
void TestHomeView::sideBarWidthIsClamped_data()
{
    QTest::addColumn<double>("stored");
    QTest::addColumn<int>("window");
    QTest::addColumn<int>("shown");
    QTest::newRow("dragged past the window") << 1000.0 << 900 << 700;
    QTest::newRow("dragged below the minimum") << 100.0 << 900 << 200;
    QTest::newRow("narrow window keeps 200") << 1000.0 << 350 << 200;
    QTest::newRow("in range") << 250.0 << 1280 << 250;
}

void TestHomeView::sideBarWidthIsClamped()
{
    QFETCH(double, stored);
    QFETCH(int, window);
    QFETCH(int, shown);
    QCOMPARE(HomeViewSideBar::shownWidth(stored, window), shown);
}

void TestHomeView::sideBarDragging()
{
    ViewFixture f;
    HomeView &view = f.show(900);
    SideBarResizeHandle *handle = view.sideBar()->handle();
    const QPoint grip(2, 200);

    // Drag right by 700: the stored width is 1000, only 700 shows. (Positions
    // are relative to the handle, which moves with the drag: one move each.)
    QTest::mousePress(handle, Qt::LeftButton, {}, grip);
    QTest::mouseMove(handle, grip + QPoint(700, 0));
    QTest::mouseRelease(handle, Qt::LeftButton, {}, grip);
    // The side bar starts at 300 and 300 + 700 is stored as 1000 without clamping. The limit
    // applies to what is shown: 900 - 200 = 700.
    QCOMPARE(view.sideBar()->storedWidth(), 1000.0);
    QCOMPARE(shownSideBarWidth(view), 700);

    // Back left by 100: stored 900 is still above 700, nothing moves.
    QTest::mousePress(handle, Qt::LeftButton, {}, grip);
    QTest::mouseMove(handle, grip - QPoint(100, 0));
    QTest::mouseRelease(handle, Qt::LeftButton, {}, grip);
    // The second drag counts from the stored 1000, not from the 700 on screen. Counting from the
    // shown width would give 600 and make the side bar jump.
    QCOMPARE(view.sideBar()->storedWidth(), 900.0);
    QCOMPARE(shownSideBarWidth(view), 700);

    // Small screens have no handle; the side bar fills what the rail leaves.
    view.resize(500, 800);
    QCoreApplication::processEvents();
    QVERIFY(!handle->isVisible());
    QCOMPARE(view.sideBar()->width(), 500 - view.sideMenu()->width());
}

// Each tab's share is the strip width divided by the number of tabs, the navigator included, and
// does not fall below 60. The three stages cover a roomy strip, a tight one and one that has to
// scroll.
void TestHomeView::tabWidths()
{
    ViewFixture f;
    f.show(1280);
    openTabs(f.home(), 3);
    f.setStripWidth(800);
    ViewFixture::settle();
    QList<HomeViewTab *> tabs = f.tabs();
    QCOMPARE(tabs.size(), 4);
    QCOMPARE(tabs.at(0)->width(), HomeViewTabBar::collapsedNavigatorWidth);
    // Three topics and the navigator share 800, so a topic tab gets 800 / 4 = 200. The navigator
    // is not current and stays at its collapsed width.
    for (int p = 1; p < 4; ++p)
        QCOMPARE(tabs.at(p)->width(), 200);

    openTabs(f.home(), 10);
    ViewFixture::settle();
    tabs = f.tabs();
    QCOMPARE(tabs.size(), 11);
    int total = 0;
    // Ten tabs share the width; the current (last) one keeps its title whole.
    for (int p = 1; p < 10; ++p) {
        // The share is 800 / 11, about 72.73, while widgets have whole pixel widths. Tabs are
        // therefore 72 or 73 wide.
        QCOMPARE(tabs.at(p)->targetWidth(), 800.0 / 11);
        QVERIFY2(tabs.at(p)->width() == 72 || tabs.at(p)->width() == 73, qPrintable(QString::number(tabs.at(p)->width())));
        total += tabs.at(p)->width();
    }
    // Nine tabs should take about 654.5 in total. Staying within 1 of that means the rounding is
    // balanced across the tabs; rounding each one down would fall short by more than 6.
    QVERIFY(std::abs(total - 9 * 72.727) < 1);
    QCOMPARE(tabs.at(10)->targetWidth(), std::max(800.0 / 11, double(tabs.at(10)->fullWidth())));
    // The navigator tab takes the full width only while current.
    QTest::mouseClick(tabs.at(0), Qt::LeftButton);
    // Selecting the navigator widens it step by step, so its width is compared after settling and
    // with a tolerance of one pixel.
    ViewFixture::settle();
    QTRY_COMPARE(f.home().currentPosition(), 0);
    QTRY_VERIFY(std::abs(tabs.at(0)->width() - std::max(800.0 / 11, double(tabs.at(0)->fullWidth()))) <= 1);

    openTabs(f.home(), 20);
    f.setStripWidth(500);
    ViewFixture::settle();
    tabs = f.tabs();
    QCOMPARE(tabs.size(), 21);
    // Every tab but the current (last) one is 60 wide; that one keeps its title whole.
    for (int p = 1; p < 20; ++p)
        QCOMPARE(tabs.at(p)->width(), 60);
    // A share of 500 / 21 is about 24, far below the minimum, so 60 applies unless the whole title
    // needs more. Twenty tabs of 60 take 1200 in a strip of 500, which is why it must scroll.
    QCOMPARE(tabs.at(20)->width(), std::max(60, tabs.at(20)->fullWidth()));
    HomeViewTabStrip *strip = f.tabBar().strip();
    QVERIFY(strip->maximumOffset() > 0);
    QVERIFY(strip->scrollBar()->isVisible());
    // The current (last) tab was scrolled into view at the strip's end.
    QCOMPARE(tabs.last()->geometry().right(), strip->width() - 1);
    // Going to the second tab scrolls it in at the end edge.
    f.home().tabController()->animateTo(2);
    ViewFixture::settle();
    // Tab geometry is relative to the strip and already includes the scroll offset, so both edges
    // lying within the strip means the tab is fully in view.
    QTRY_VERIFY(tabs.at(2)->geometry().left() >= 0);
    QTRY_VERIFY(tabs.at(2)->geometry().right() <= strip->width() - 1);
}

// A crowded strip in a window 700 wide: the current tab shows its title whole
// and lies wholly inside the strip, and the scroll bar lies below every tab.
void TestHomeView::crowdedStripKeepsTheCurrentTabWhole_data()
{
    QTest::addColumn<int>("count");
    QTest::newRow("7 tabs") << 7;
    QTest::newRow("20 tabs") << 20;
}

void TestHomeView::crowdedStripKeepsTheCurrentTabWhole()
{
    QFETCH(int, count);
    ViewFixture f;
    f.show(700, 500);
    openTabs(f.home(), count);
    HomeViewTabStrip *strip = f.tabBar().strip();
    // A failed check returns from the lambda and not from the test, so the positions after it are
    // still tried. Their messages name the position.
    const auto check = [&](int position) {
        ViewFixture::settle();
        QCoreApplication::processEvents();
        const QList<HomeViewTab *> tabs = f.tabs();
        HomeViewTab *current = tabs.at(position);
        QVERIFY(current->isSelected());
        const QRect r = current->geometry();
        QVERIFY2(r.left() >= 0 && r.right() <= strip->width() - 1,
                 qPrintable(QStringLiteral("tab %1 at %2..%3 in a strip %4 wide").arg(position).arg(r.left()).arg(r.right()).arg(strip->width())));
        // The elided text may be a child of the label or the label itself, so both are tried
        // before the test gives up.
        auto *text = current->label()->findChild<ElidedLabel *>();
        if (!text)
            text = qobject_cast<ElidedLabel *>(current->label());
        QVERIFY(text);
        QVERIFY2(!text->isElided(text->width()), qPrintable(text->text()));
        // Position 0 is the navigator, which cannot be closed and so has no close button to show.
        QVERIFY(current->closeButtonShown() || position == 0);
        QVERIFY(strip->scrollBar()->isVisible());
        for (HomeViewTab *tab : tabs)
            QVERIFY(tab->geometry().bottom() < strip->scrollBar()->geometry().top());
        // The chevrons sit beside the strip, never over it.
        const QRect chevron(f.tabBar().nextTabButton()->mapTo(&f.tabBar(), QPoint(0, 0)), f.tabBar().nextTabButton()->size());
        // The tab's right edge is in strip coordinates and the chevron's in those of the tab bar.
        // Both are brought to the tab bar before they are compared.
        QVERIFY(chevron.left() > strip->mapTo(&f.tabBar(), QPoint(r.right(), 0)).x());
    };
    check(count);      // the last one, just opened
    // Integer division gives position 3 of 7 and 10 of 20. The visits run last, middle, first
    // topic, navigator and last again, so the strip has to scroll in both directions.
    f.home().tabController()->animateTo(count / 2);
    check(count / 2);
    f.home().tabController()->animateTo(1);
    check(1);
    f.home().tabController()->animateTo(0);
    check(0);
    f.home().tabController()->animateTo(count);
    check(count);
    if (count == 7)
        saveScreenshot(f.view.get(), QStringLiteral("home_tab_strip_7_tabs_700"));
    else
        saveScreenshot(f.view.get(), QStringLiteral("home_tab_strip_20_tabs_700"));
}

// Every control a screen reader can reach says what it is, icon-only buttons too.
void TestHomeView::everyControlHasAnAccessibleName()
{
    ViewFixture f;
    HomeView &view = f.show(1280);
    openTabs(f.home(), 2);
    ViewFixture::settle();
    QStringList unnamed;
    int checked = 0;
    for (QWidget *w : view.findChildren<QWidget *>()) {
        if (!w->isVisible())
            continue;
        auto *button = qobject_cast<QAbstractButton *>(w);
        // Buttons are checked whatever their focus policy, since a screen reader can reach them
        // without the Tab key. Other widgets count if Tab can focus them.
        if (!button && !(w->focusPolicy() & Qt::TabFocus))
            continue;
        ++checked;
        // The text of a button serves as its name when no accessible name is set. An icon-only
        // button has neither unless a name was given to it, and that is the case this test is
        // after.
        const QString name = !w->accessibleName().isEmpty() ? w->accessibleName() : button ? button->text() : QString();
        if (name.trimmed().isEmpty())
            unnamed << QStringLiteral("%1 (%2)").arg(w->objectName(), QString::fromLatin1(w->metaObject()->className()));
    }
    // Guards against an empty pass: if nothing were visible, the list of unnamed controls would be
    // empty as well.
    QVERIFY(checked > 10);
    QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(QStringLiteral(", "))));
}

// Tab moves the focus and the ring follows it in the theme's colour; a mouse
// press puts the ring away.
void TestHomeView::focusRingFollowsTheKeyboard()
{
    ViewFixture f;
    HomeView &view = f.show(1280);
    openTabs(f.home(), 2);
    ViewFixture::settle();
    // The view is the ring's parent and deletes it along with itself.
    auto *ring = new FocusRing(&view);
    QWidget *start = f.tabs().at(1);
    // Focus given for another reason than the keyboard must not show the ring, which is checked
    // before Tab is pressed.
    start->setFocus(Qt::OtherFocusReason);
    QTRY_VERIFY(start->hasFocus());
    QVERIFY(!ring->isVisible());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QWidget *focused = QApplication::focusWidget();
    QVERIFY(focused && focused != start);
    QTRY_VERIFY(ring->isVisible());
    const QRect target(focused->mapTo(&view, QPoint(0, 0)), focused->size());
    QVERIFY(ring->geometry().contains(target));
    // The ring stands out by the gap and its own line on both sides, hence the factor of 2.
    QCOMPARE(ring->geometry().width() - target.width(), 2 * (FocusRing::gap + FocusRing::ringWidth));
    const QImage drawn = ring->grab().toImage();
    // Samples the top line of the ring at its middle, away from the corners. The mask drops the
    // alpha byte, so the colours alone are compared.
    QCOMPARE(QColor(drawn.pixel(drawn.width() / 2, 1)).rgb() & 0xffffff, AppTheme::scheme().primary.rgb() & 0xffffff);
    saveScreenshot(&view, QStringLiteral("focus_ring"));
    QTest::mouseClick(view.body()->tabBar()->strip(), Qt::LeftButton);
    QTRY_VERIFY(!ring->isVisible());
}

void TestHomeView::tabWidthsAnimate()
{
    ViewFixture f;
    f.show(1280);
    openTabs(f.home(), 3);
    f.setStripWidth(800);
    ViewFixture::settle();
    f.home().openTopicOnNewTab(4);
    // The tabs narrow from 200 to 160 through the widths between.
    bool sawMidway = false;
    QElapsedTimer clock;
    clock.start();
    // With three topics a tab is 800 / 4 = 200 wide and with four 800 / 5 = 160. A jump straight
    // to 160 would end the loop without a width in between and fail the check after it.
    while (f.tabs().at(1)->width() != 160 && clock.elapsed() < 2000) {
        runNextEvents();
        const int width = f.tabs().at(1)->width();
        sawMidway = sawMidway || (width > 160 && width < 200);
    }
    QVERIFY(sawMidway);
    ViewFixture::settle();
    QTRY_COMPARE(f.tabs().at(1)->width(), 160);
}

void TestHomeView::closeButtons()
{
    ViewFixture f;
    f.show(1280);
    openTabs(f.home(), 3);
    f.setStripWidth(800);
    ViewFixture::settle();
    QList<HomeViewTab *> tabs = f.tabs();
    QVERIFY(!tabs.at(0)->hasCloseAction());
    QVERIFY(!tabs.at(0)->closeButtonShown());
    for (int p = 1; p < 4; ++p)
        QVERIFY2(tabs.at(p)->closeButtonShown(), "wide tabs all have a close button");

    openTabs(f.home(), 10);
    ViewFixture::settle();
    tabs = f.tabs();
    // At about 73 wide the unselected tabs hide their close button. The current tab at position 10
    // keeps it, as do the tabs of 200 above.
    for (int p = 1; p < 10; ++p)
        QVERIFY2(!tabs.at(p)->closeButtonShown(), "narrow tabs show it only while selected");
    QVERIFY(tabs.at(10)->closeButtonShown());

    // The list fetched earlier is still good after this click, because switching tabs changes the
    // selection and not the set of tabs. After a close the tabs are fetched again.
    QTest::mouseClick(tabs.at(3), Qt::LeftButton);
    QCOMPARE(f.home().currentPosition(), 3);
    QVERIFY(tabs.at(3)->closeButtonShown());
    QVERIFY(!tabs.at(10)->closeButtonShown());
    QVERIFY(!tabs.at(0)->closeButtonShown());

    // Its close button closes that very tab; its left neighbour becomes current.
    QTest::mouseClick(tabs.at(3)->closeButton(), Qt::LeftButton);
    QCOMPARE(describeTabs(f.home()),
             QStringLiteral("[1*] [2*] [4*] [5*] [6*] [7*] [8*] [9*] [10*]"));
    // Topic 3 at position 3 is gone, and its left neighbour, topic 2, is current at position 2.
    // The ten tabs below are nine topics and the navigator.
    QCOMPARE(f.home().currentPosition(), 2);
    QCOMPARE(f.tabs().size(), 10);

    // A middle click closes the tab under the pointer, current or not; on
    // the navigator tab it does nothing.
    QTest::mouseClick(f.tabs().at(5), Qt::MiddleButton);
    QCOMPARE(describeTabs(f.home()), QStringLiteral("[1*] [2*] [4*] [5*] [7*] [8*] [9*] [10*]"));
    QCOMPARE(f.home().currentPosition(), 2);
    QTest::mouseClick(f.tabs().at(0), Qt::MiddleButton);
    QCOMPARE(f.tabs().size(), 9);
}

void TestHomeView::buttonsFollowTheModel()
{
    ViewFixture f;
    f.show(1280);
    HomeViewTabBar &bar = f.tabBar();
    QCOMPARE(f.tabs().size(), 1);
    QCOMPARE(labelText(f.tabs().at(0)), QStringLiteral("Navigator"));
    QVERIFY(!bar.backButton()->isEnabled());
    QVERIFY(!bar.forwardButton()->isEnabled());
    QVERIFY(!bar.previousTabButton()->isEnabled());
    QVERIFY(!bar.nextTabButton()->isEnabled());
    // The chevrons: icons of 20 with no inner spacing.
    QCOMPARE(bar.previousTabButton()->size(), QSize(20, 20));
    QCOMPARE(bar.nextTabButton()->size(), QSize(20, 20));

    f.home().openTopic(1);
    f.home().openTopic(2);
    // The single tab is [1 2*] at position 1. Back has an entry to go to and forward has none; the
    // navigator lies to the left, and there is no tab to the right.
    QVERIFY(bar.backButton()->isEnabled());
    QVERIFY(!bar.forwardButton()->isEnabled());
    QVERIFY(bar.previousTabButton()->isEnabled());
    QVERIFY(!bar.nextTabButton()->isEnabled());

    QTest::mouseClick(bar.backButton(), Qt::LeftButton);
    QCOMPARE(describeTabs(f.home()), QStringLiteral("[1* 2]"));
    QVERIFY(!bar.backButton()->isEnabled());
    QVERIFY(bar.forwardButton()->isEnabled());
    QTest::mouseClick(bar.forwardButton(), Qt::LeftButton);
    QCOMPARE(describeTabs(f.home()), QStringLiteral("[1 2*]"));

    QTest::mouseClick(bar.previousTabButton(), Qt::LeftButton);
    QCOMPARE(f.home().currentPosition(), 0);
    // The tab just left still shows 2 with 1 behind it, but back acts on the current tab, and the
    // navigator has no history.
    QVERIFY(!bar.backButton()->isEnabled());
    QVERIFY(!bar.previousTabButton()->isEnabled());
    QVERIFY(bar.nextTabButton()->isEnabled());
    // The page stack uses the same numbering as the tabs: page 0 is the navigator and page 1 the
    // first topic.
    QCOMPARE(f.view->body()->pages()->currentIndex(), 0);
    QTest::mouseClick(bar.nextTabButton(), Qt::LeftButton);
    QCOMPARE(f.home().currentPosition(), 1);
    QCOMPARE(f.view->body()->pages()->currentIndex(), 1);
}

void TestHomeView::tabLabels()
{
    ViewFixture f;
    f.failing << 666;
    f.show(1280);
    f.home().openTopic(5);
    f.home().openTopicOnNewTab(666);
    // No events have run since the topics were opened, so both titles are still loading, including
    // the one that is set to fail.
    QCOMPARE(labelText(f.tabs().at(1)), QStringLiteral("Loading..."));
    QCOMPARE(labelText(f.tabs().at(2)), QStringLiteral("Loading..."));
    QTRY_COMPARE(labelText(f.tabs().at(1)), QStringLiteral("Topic 5"));
    QCOMPARE(f.tabs().at(1)->label()->toolTip(), QStringLiteral("Topic 5"));
    // The label lets the mouse through: the tab under the pointer shows the whole title.
    HomeViewTab *tab = f.tabs().at(1);
    QHelpEvent help(QEvent::ToolTip, tab->rect().center(), tab->mapToGlobal(tab->rect().center()));
    // Sends the tooltip event straight to the tab, so the test depends neither on the real pointer
    // nor on the hover delay.
    QApplication::sendEvent(tab, &help);
    QTRY_COMPARE(QToolTip::text(), QStringLiteral("Topic 5"));
    QToolTip::hideText();
    QTRY_COMPARE(labelText(f.tabs().at(2)), QStringLiteral("Error"));

    // The label follows the shown entry of the tab's history.
    f.home().tabController()->animateTo(1);
    f.home().openTopic(9);
    // No tab holds 9, so it goes to the first tab, which becomes [5 9*]. Going back shows 5 again
    // and the label has to return with it.
    QTRY_COMPARE(labelText(f.tabs().at(1)), QStringLiteral("Topic 9"));
    f.home().openedTopicGoBack();
    QTRY_COMPARE(labelText(f.tabs().at(1)), QStringLiteral("Topic 5"));
}

void TestHomeView::tabTapSwitchesAndAnnounces()
{
    ViewFixture f;
    f.show(1280);
    openTabs(f.home(), 3);
    int taps = 0;
    auto sub = f.base.registry->eventBus().on<NavigatorTabTappedEvent>([&](const NavigatorTabTappedEvent &) { ++taps; });
    QTest::mouseClick(f.tabs().at(1), Qt::LeftButton);
    QCOMPARE(f.home().currentPosition(), 1);
    QTRY_COMPARE(taps, 1);
    // The event is sent for a tap on a topic tab as well as for one on the navigator tab, so the
    // second click raises the count to 2.
    QTest::mouseClick(f.tabs().at(0), Qt::LeftButton);
    QCOMPARE(f.home().currentPosition(), 0);
    QTRY_COMPARE(taps, 2);
}

void TestHomeView::destinations()
{
    ViewFixture f;
    // The stand-ins are pending; a plugged-in one replaces the index in place.
    HomeDestination index = f.base.registry->homePlugins().destinations().at(2);
    // This is a changed copy of the registered entry. It has no effect until addDestination below
    // puts it in the place of the old one, which happens before show builds the view.
    index.make = [] {
        auto *w = new QLabel(QStringLiteral("plugged index"));
        w->setObjectName(QStringLiteral("pluggedIndex"));
        return w;
    };
    f.base.registry->homePlugins().addDestination(index);
    HomeView &view = f.show(1280);
    QCOMPARE(view.sideBar()->title(), QStringLiteral("Browse topics"));
    QVERIFY(qobject_cast<HomePlaceholder *>(view.sideBar()->destinationView()));
    QVERIFY(view.sideMenu()->destination(0)->isSelected());

    int railTaps = 0;
    auto sub = f.base.registry->eventBus().on<NavigationRailTappedEvent>(
        [&](const NavigationRailTappedEvent &) { ++railTaps; });
    QTest::mouseClick(view.sideMenu()->destination(2), Qt::LeftButton);
    QCOMPARE(view.sideBar()->title(), QStringLiteral("Index"));
    QCOMPARE(view.sideBar()->destinationView()->objectName(), QStringLiteral("pluggedIndex"));
    QVERIFY(view.sideMenu()->destination(2)->isSelected());
    QVERIFY(!view.sideMenu()->destination(0)->isSelected());
    QTRY_COMPARE(railTaps, 1);

    const QStringList titles = {QStringLiteral("Browse topics"), QStringLiteral("Search"), QStringLiteral("Index"),
                                QStringLiteral("Bookmarks"),     QStringLiteral("Notes"),  QStringLiteral("Updates"),
                                QStringLiteral("Settings")};
    // Index 2 is left out because it now shows the plugged-in widget and not a placeholder. It is
    // also the one selected at the start, so each click in the loop is a real change of
    // destination.
    for (int i : {6, 5, 4, 3, 1, 0}) {
        QTest::mouseClick(view.sideMenu()->destination(i), Qt::LeftButton);
        QCOMPARE(view.sideBar()->title(), titles.at(i));
        auto *placeholder = qobject_cast<HomePlaceholder *>(view.sideBar()->destinationView());
        QVERIFY(placeholder && !placeholder->description().isEmpty());
    }
}

void TestHomeView::updatesBadge()
{
    ViewFixture f;
    // The count arrives when the test says so, however slow the machine.
    auto gate = std::make_shared<bool>(false);
    auto count = makeQObjectShared<AsyncProvider<std::optional<int>>>(QStringLiteral("updatesCount"),
                                                                      [gate] { return gatedCount(gate, 3); });
    HomeDestination withCount = f.base.registry->homePlugins().destinations().at(5);
    // The lambda holds a shared pointer of its own, so the provider lives as long as the
    // destination that asks for it.
    withCount.badge = [count] { return count; };
    f.base.registry->homePlugins().addDestination(withCount);
    HomeView &view = f.show(1280);
    RailDestination *updates = view.sideMenu()->destination(5);
    QVERIFY(count->value().isLoading()); // held by the gate
    QCOMPARE(updates->badge(), std::nullopt);
    *gate = true;
    QTRY_COMPARE(updates->badge(), std::optional<int>(3));
    // A screen reader hears the count with the entry's name.
    QCOMPARE(updates->accessibleName(), QStringLiteral("Updates, 3"));
    // Enter opens a destination as Space does.
    updates->setFocus();
    // Key_Return is the main Enter key and Key_Enter the one on the number pad; both have to work.
    // The second goes to another destination so that the index really changes.
    QTest::keyClick(updates, Qt::Key_Return);
    QCOMPARE(f.home().state().navigationRailIndex, 5);
    QTest::keyClick(view.sideMenu()->destination(2), Qt::Key_Enter);
    QCOMPARE(f.home().state().navigationRailIndex, 2);
    for (int i : {0, 1, 2, 3, 4, 6})
        QCOMPARE(view.sideMenu()->destination(i)->badge(), std::nullopt);

    ViewFixture none;
    auto absent = makeQObjectShared<AsyncProvider<std::optional<int>>>(QStringLiteral("updatesCount"),
                                                                       [] { return countOf(std::nullopt); });
    HomeDestination withNone = none.base.registry->homePlugins().destinations().at(5);
    withNone.badge = [absent] { return absent; };
    none.base.registry->homePlugins().addDestination(withNone);
    HomeView &other = none.show(1280);
    // Waits until the provider has finished with no count. Checked earlier, the badge would be
    // empty merely because the value was still loading, and the test would pass for the wrong
    // reason.
    QTRY_VERIFY(absent->value().hasData());
    QCoreApplication::processEvents(); // what the view does on the news
    QCOMPARE(other.sideMenu()->destination(5)->badge(), std::nullopt);
}

void TestHomeView::pagesFollowTabs()
{
    ViewFixture f;
    QList<int> made;
    // Navigator and topic pages are plugged in before show, because the view builds its first page
    // from them.
    f.base.registry->homePlugins().provideNavigator([] {
        auto *w = new QLabel(QStringLiteral("navigator"));
        w->setObjectName(QStringLiteral("pluggedNavigator"));
        return w;
    });
    f.base.registry->homePlugins().provideTopicPage([&made](int id) {
        made << id;
        auto *w = new QLabel(QStringLiteral("topic %1").arg(id));
        w->setProperty("topicId", id);
        return w;
    });
    HomeView &view = f.show(1280);
    QStackedWidget *pages = view.body()->pages();
    QCOMPARE(pages->widget(0)->objectName(), QStringLiteral("pluggedNavigator"));

    openTabs(f.home(), 3);
    // The list records each call of the page maker, so it shows that three tabs took three pages
    // and that none was built twice. The stack counts one more for the navigator.
    QCOMPARE(made, (QList<int>{1, 2, 3}));
    QCOMPARE(pages->count(), 4);
    QCOMPARE(view.body()->currentPage()->property("topicId").toInt(), 3);

    // Closing the first tab keeps the pages of the others.
    QWidget *second = pages->widget(2);
    // Index 0 in openedTabs is page 1 of the stack. With it gone, the page of topic 2 moves from
    // place 2 to place 1 and must be the same widget, not a rebuilt one.
    f.home().removeTopicTab(0);
    QCOMPARE(pages->widget(1), second);
    QCOMPARE(made.size(), 3);
    QCOMPARE(view.body()->currentPage()->property("topicId").toInt(), 3);

    // A new entry in a tab's history gets its own page.
    f.home().openTopic(9);
    QCOMPARE(made.last(), 9);
    QCOMPARE(view.body()->currentPage()->property("topicId").toInt(), 9);
    // The tabs are now [2 9*] [3*]. The stack has one page for each tab and one for the navigator,
    // so a second history entry does not raise the count.
    QCOMPARE(pages->count(), 3);
}

void TestHomeView::closingTabsPolishesNothingOnTheOthers()
{
    // Every widget the style sheet polishes takes some kilobytes of rule
    // caches; closing a tab must not make or restyle widgets on the pages
    // that stay (a menu on every page was once remade on each tab change).
    ViewFixture f;
    f.base.openDatabase();
    registerFeatures(*f.base.registry);
    HomeView &view = f.show(1280);
    for (int id : {12, 13, 14, 30282})
        f.home().openTopicOnNewTab(id);
    QStackedWidget *pages = view.body()->pages();
    QTRY_COMPARE(pages->count(), 5);
    // The lambda is called again on each retry until all four pages have rendered, for at most 20
    // seconds. The size has to be checked too, since all_of is true for an empty list. A page that
    // rendered later would be counted as polished by the closing of a tab.
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            const auto views = pages->findChildren<DesktopHtmlWidgetView *>();
            return views.size() == 4
                && std::all_of(views.begin(), views.end(), [](auto *v) { return v->renderCount() > 0; });
        }(),
        20000);
    ViewFixture::settle();
    // Flushes polish requests still in the queue, so that they fall before the counter starts.
    QCoreApplication::sendPostedEvents();

    QObject *body = view.body();
    // Walks up the parents and counts a widget if it is the body or lies inside it. Work on the
    // rest of the window does not matter to this test.
    PolishCounter polish([body](const QWidget *w) {
        for (const QObject *o = w; o; o = o->parent()) {
            if (o == body)
                return true;
        }
        return false;
    });
    // Covers both ways of closing: first topic 12 in the background, then topic 13 as the current
    // tab. Topics 14 and 30282 remain, which with the navigator makes three pages.
    f.home().removeTopicTab(0);
    f.home().tabController()->animateTo(1);
    f.home().closeCurrentTab();
    ViewFixture::settle();
    // Polishing can be posted for later, so the queue is emptied before the counters are read.
    // Otherwise a zero could just mean that the work had not been done yet.
    QCoreApplication::sendPostedEvents();
    QCOMPARE(pages->count(), 3);
    QCOMPARE(polish.polished(), 0);
    QCOMPARE(polish.restyled(), 0);
}

void TestHomeView::notesSidebarLayer()
{
    ViewFixture f;
    HomeView &view = f.show(1280);
    HomeViewNotesSidebar *notes = view.notesSidebar();
    QVERIFY(notes->testAttribute(Qt::WA_TransparentForMouseEvents));
    QVERIFY(!notes->content()->isVisible());

    f.home().toogleNotesSidebar(true);
    // The layer takes the mouse as soon as the state changes, while its content is waited for
    // separately because it comes in with the animation.
    QVERIFY(!notes->testAttribute(Qt::WA_TransparentForMouseEvents));
    ViewFixture::settle();
    QTRY_VERIFY(notes->content()->isVisible());
    // Over the side menu: a click there lands on the panel.
    QWidget *hit = view.childAt(view.sideMenu()->mapTo(&view, QPoint(20, 100)));
    QVERIFY(hit && notes->isAncestorOf(hit));

    f.home().toogleNotesSidebar(false);
    // Closing works the other way round: the mouse is released at once and the content is hidden
    // when the animation ends. The same point over the side menu then finds a widget outside the
    // panel.
    QVERIFY(notes->testAttribute(Qt::WA_TransparentForMouseEvents));
    ViewFixture::settle();
    QTRY_VERIFY(!notes->content()->isVisible());
    hit = view.childAt(view.sideMenu()->mapTo(&view, QPoint(20, 100)));
    QVERIFY(hit && !notes->isAncestorOf(hit));
}
