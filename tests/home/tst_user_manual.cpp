/*
 * Tests the user manual: that it opens by itself on the first start and not again, what its
 * entries hold, and how it paints while scrolling and after a theme change. Fixtures built with
 * false start with the "seen" flag unset, so showing the view opens the manual in a dialog, which
 * is then looked up in the widget tree. Other tests build the manual view directly, with the
 * source tree as the place for its pictures. The flag lives in the registry's local storage, whose
 * calls are coroutines that waitTask runs to their end.
 */
#include "test_runner.h"
#include "tst_home.h"
#include "view_fixture.h"

#include "app/ui/features.h"
#include "features/home/home_plugins.h"
#include "features/user_manual/views/user_manual_view.h"
#include "shared/services/local_storage.h"
#include "shared/widgets/adaptive_dialog.h"
#include "utils/theme.h"

#include <QAbstractButton>
#include <QCoro/QCoroTask>
#include <QLabel>
#include <QDir>
#include <QImage>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

using namespace quillion;

namespace {
// A flag that was never stored reads as false, the default passed to get, so a new preference file
// counts as a first start.
bool sawTutorial(Registry &registry)
{
    QCoro::Task<QVariant> read = registry.localStorage().get(LocalStorageKeys::sawTutorial, QVariant(false));
    return waitTask(std::move(read)).toBool();
}

// Gives null while no manual is open, which the tests use both to wait for it and to prove its
// absence.
UserManualView *openManual(QWidget *root) { return root->findChild<UserManualView *>(); }
}

void TestUserManual::shownOnceOnFirstStart()
{
    ViewFixture f(false);
    QVERIFY(!sawTutorial(*f.base.registry));
    HomeView &view = f.show(1280);
    QTRY_VERIFY(openManual(&view));
    UserManualView *manual = openManual(&view);
    AdaptiveDialog *dialog = AdaptiveDialog::of(manual);
    QVERIFY(dialog);
    // The flag is stored asynchronously, so it may still be unset when the dialog appears.
    QTRY_VERIFY(sawTutorial(*f.base.registry));
    // Over the home screen, as a dialog of 800 × 600 in a wide window.
    QCOMPARE(dialog->box()->size(), QSize(800, 600));

    // Its back button closes it.
    QPointer<AdaptiveDialog> closing = dialog;
    QTest::mouseClick(static_cast<QAbstractButton *>(manual->backButton()), Qt::LeftButton);
    // Closing deletes the dialog rather than hiding it, and the QPointer turns null when that
    // happens. The plain dialog pointer must not be used from here on.
    QTRY_VERIFY(closing.isNull());

    // The next start goes straight to the home screen.
    f.view.reset();
    f.show(1280);
    runTimersDueWithin(0); // the first-start check runs on the turn after showing, at once
    // Without the timers having run, this would pass simply because the manual had not had its
    // chance to open.
    QVERIFY(!openManual(f.view.get()));

    // Also for a fresh registry over the same preference file.
    const Registry::Options options = f.base.registry->options();
    // The options were copied out above, since replacing the registry destroys the old one. The
    // view is dropped first, so none is left open while its registry is exchanged.
    f.view.reset();
    f.base.registry = std::make_unique<Registry>(options);
    // The new registry's storage has to be loaded before the view is shown, as the first-start
    // check reads the flag from it.
    waitTask(f.base.registry->localStorage().init());
    f.show(1280);
    runTimersDueWithin(0); // the first-start check runs on the turn after showing, at once
    QVERIFY(!openManual(f.view.get()));
}

void TestUserManual::entries()
{
    // The side menu's entries as the features register them.
    ViewFixture f;
    // Has to come before the next line, which takes the menu items from the registry.
    registerFeatures(*f.base.registry);
    UserManualView view(QStringLiteral(QUILLION_SOURCE_DIR), f.base.registry->homePlugins().menuItems());
    view.resize(800, 600);
    const QList<UserManualViewItem *> items = view.manual()->items();
    // Entry 0 is the navigator, 1 to 7 are the side menu, and 8 to 12 cover the tool bar, the taps
    // and the arrows. The indexes used further down rest on this order.
    QCOMPARE(items.size(), 13);
    const QStringList texts = {
        QStringLiteral("Clicking on any Body System within the Navigator window will populate related topics under the "
                       "Search Bar."),
        QStringLiteral("Browse Topics tab presents a hierarchical structure of topics and sub-topics."),
        QStringLiteral("Use Search to find the list of topics that make any mention for a specific word."),
        QStringLiteral("Index tab allows you to find specific topics. We have included synonyms for several topics making "
                       "it easier to find particular topics easier"),
        QStringLiteral("Bookmarks Tab contains all topics bookmarked. A single tap will open the topic in the main "
                       "window."),
        QStringLiteral("Notes tab contains a field for typing notes for a topic. A single tap on one will open the topic "
                       "in the main window"),
        QStringLiteral("When updates are available this tab will be highlighted. Tap this tab to run the Update."),
        QStringLiteral("Settings tab contains the QLN user manual and Contact Us if you have questions or comments."),
        QStringLiteral("This Tool Bar contains functions for, Print, Bookmarking, and Notes"),
        QStringLiteral("Using a Single Tap on a topic hyperlink will open the topic and create a tab for the topic on the "
                       "menu bar. This topic tab name will be replaced with topic name when using a single Tap on a "
                       "topic."),
        QStringLiteral("Using this Arrow Tab will advance you backward and forward through the list of topics."),
        QStringLiteral("Using a Double Tap on a topic hyperlink will open the topic in a new menu bar tab. Additional "
                       "double Tabs on hyperlinked topics will open a new topic menu tab."),
        QStringLiteral("Using this Arrow tab will advance you backward and forward through the list of double tapped "
                       "topics."),
    };
    for (int i = 0; i < items.size(); ++i) {
        QCOMPARE(items.at(i)->text(), texts.at(i));
        // Compares the label on screen as well as the item's own text, so that the two cannot
        // drift apart.
        QCOMPARE(items.at(i)->findChild<QLabel *>(QStringLiteral("manualText"))->text(), texts.at(i));
    }

    // The menu legend in side-menu order; no badge on "Updates".
    const QStringList labels = {QStringLiteral("Browse"), QStringLiteral("Search"),  QStringLiteral("Index"),
                                QStringLiteral("Bookmarks"), QStringLiteral("Notes"), QStringLiteral("Updates"),
                                QStringLiteral("Settings")};
    // The menu entries begin at item 1, hence the offset: i = 0 is "Browse" at item 1, and i = 6
    // is "Settings" at item 7.
    for (int i = 0; i < 7; ++i) {
        QWidget *leading = items.at(i + 1)->leading();
        const QList<QLabel *> shown = leading->findChildren<QLabel *>();
        const QList<QLabel *> named = leading->findChildren<QLabel *>(QStringLiteral("manualMenuLabel"));
        QCOMPARE(named.size(), 1);
        QCOMPARE(named.first()->text(), labels.at(i));
        QCOMPARE(shown.size(), 2); // the icon and the label, nothing else
    }

    // The four pictures ship with the application; text entries have an empty box.
    const QList<int> pictured = {0, 8, 10, 12};
    for (int i : pictured) {
        auto *picture = qobject_cast<UserManualPicture *>(items.at(i)->leading());
        // The cast gives null for a widget of another kind, and isNull catches a picture that did
        // not load. The message names the entry that failed.
        QVERIFY2(picture && !picture->isNull(), qPrintable(QString::number(i)));
    }
    QVERIFY(!items.at(9)->leading());
    QVERIFY(!items.at(11)->leading());
    QCOMPARE(view.findChild<QLabel *>(QStringLiteral("manualTitle"))->text(), QStringLiteral("Quillion User Manual"));
}

// Scrolling the manual in its rounded dialog leaves what the window shows equal
// to a fresh drawing of it: no trail of corner pieces along the left and right
// edges (the copied pixels of a scroll used to carry the corners' edge).
void TestUserManual::scrollingLeavesNoCornerTrail()
{
    ViewFixture f(false);
    HomeView &view = f.show(1100, 760);
    QTRY_VERIFY(openManual(&view));
    UserManualView *manual = openManual(&view);
    AdaptiveDialog *dialog = AdaptiveDialog::of(manual);
    ViewFixture::settle();
    auto *scroll = manual->findChild<QScrollArea *>(QStringLiteral("manualScroll"));
    QVERIFY(scroll);
    QScrollBar *bar = scroll->verticalScrollBar();
    // The twelve steps of 37 add up to 444, but the bar stops at its maximum. A range above 200
    // leaves room for at least five full steps.
    QVERIFY(bar->maximum() > 200);
    for (int step = 0; step < 12; ++step) {
        bar->setValue(bar->value() + 37);
        // Painting after each step matters: a scroll reuses pixels already drawn, so one jump with
        // a single repaint would not build up a trail.
        view.repaint();
        QCoreApplication::processEvents();
    }
    waitForAnimations();
    // Reads the pixels the window shows now, while view.grab() below draws the widgets anew. Both
    // become RGB32 so that the comparison is not upset by format or alpha.
    const QImage shown = view.screen()->grabWindow(view.winId()).toImage().convertToFormat(QImage::Format_RGB32);
    const QImage fresh = view.grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(shown.size(), fresh.size());
    // The dialog's box in the view's coordinates, which both images use.
    const QRect box(dialog->box()->mapTo(&view, QPoint(0, 0)), dialog->box()->size());
    int differing = 0;
    // A band a few pixels wide inside each side edge, below the top bar and
    // above the rounded bottom corners.
    for (int y = box.top() + 80; y < box.bottom() - AdaptiveDialog::radius - 2; ++y) {
        for (int dx = 0; dx < 6; ++dx) {
            // QRect::right() is the last column inside the box, so the two bands mirror each
            // other. For a box 800 wide with its left edge at 150, they are columns 150 to 155 and
            // 944 to 949.
            for (int x : {box.left() + dx, box.right() - dx}) {
                if (shown.pixel(x, y) != fresh.pixel(x, y))
                    ++differing;
            }
        }
    }
    // Both images are saved before the check, because a failing QCOMPARE leaves the function at
    // once.
    if (differing) {
        saveScreenshot(&view, QStringLiteral("user_manual_scrolled_fresh"));
        shown.save(QDir::temp().filePath(QStringLiteral("user_manual_scrolled_shown.png")));
    }
    QCOMPARE(differing, 0);
    saveScreenshot(&view, QStringLiteral("user_manual_scrolled"));
}

void TestUserManual::followsAThemeSwitchWhileOpen()
{
    UserManualView view(QStringLiteral(QUILLION_SOURCE_DIR), {});
    view.resize(800, 600);
    auto *scroll = view.findChild<QScrollArea *>(QStringLiteral("manualScroll"));
    QVERIFY(scroll);
    // The view, the scrolled content and the viewport are read separately, since one of them could
    // keep the old colour while the others follow. Each call reads the palettes afresh.
    const auto backgrounds = [&] {
        return QList<QColor>{view.palette().color(QPalette::Window),
                             scroll->widget()->palette().color(QPalette::Window),
                             scroll->viewport()->palette().color(QPalette::Window)};
    };
    const QColor light = AppTheme::scheme().surface;
    QCOMPARE(backgrounds(), QList<QColor>(3, light));
    AppTheme::setDark(true);
    const QColor dark = AppTheme::scheme().surface;
    // The dark colours are only recorded here, and the theme is switched back before any
    // comparison. A check that failed in between would return early and leave the dark theme on
    // for the tests that follow.
    const QList<QColor> inDark = backgrounds();
    AppTheme::setDark(false);
    // If both themes had the same surface colour, the comparisons would prove nothing.
    QVERIFY(dark != light);
    QCOMPARE(inDark, QList<QColor>(3, dark));
    QCOMPARE(backgrounds(), QList<QColor>(3, light));
}

void TestUserManual::screenshot()
{
    const QString dir = screenshotFolder();
    if (dir.isEmpty())
        QSKIP("set QUILLION_SCREENSHOTS to save the manual");
    ViewFixture f(false);
    // The manual's pictures from the source tree.
    f.base.registry = std::make_unique<Registry>([&] {
        // Starts from the fixture's own options and changes only the assets folder.
        Registry::Options o = f.base.app.options();
        o.assetsRoot = QStringLiteral(QUILLION_SOURCE_DIR);
        return o;
    }());
    // The replaced registry needs its storage loaded again before the view is shown.
    waitTask(f.base.registry->localStorage().init());
    f.useStandInTitles();
    HomeView &view = f.show(1280, 800);
    QTRY_VERIFY(openManual(&view));
    settleForScreenshot(400);
    QVERIFY(view.grab().save(dir + QStringLiteral("/manual_1280.png")));
    // The manual stays open while the window narrows, so the second picture shows the same dialog
    // adapted to 480 pixels.
    view.resize(480, 800);
    settleForScreenshot(400);
    QVERIFY(view.grab().save(dir + QStringLiteral("/manual_480.png")));
}
