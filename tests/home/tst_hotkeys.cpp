/*
 * Sends synthetic key and mouse events to the home screen and checks what they do to its tabs and
 * topic history; the last tests check the help panel and the key captions. The event tests build a
 * ViewFixture, show the view, open topics through the home controller and then compare its state.
 * That state is read as text: each bracket is a tab, the numbers in it are its topics in history
 * order, and the star marks the current one. Position 0 is the navigator, so the first topic tab
 * sits at position 1.
 */
#include "tst_home.h"
#include "view_fixture.h"

#include "features/hotkeys/hotkeys.h"
#include "features/hotkeys/views/hot_keys_help.h"
#include "features/user_manual/views/user_manual_view.h"

#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTest>
#include <QVBoxLayout>
#include "test_runner.h"
#include "utils/theme.h"

using namespace quillion;

namespace {
// Control is the default modifier, so a call with only a key means Control plus that key. A plain
// key has to pass Qt::NoModifier.
void press(QWidget *target, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::ControlModifier)
{
    QTest::keyClick(target, key, modifiers);
}
}

void TestHotkeys::tabShortcuts()
{
    ViewFixture f;
    HomeView &view = f.show(1280);
    openTabs(f.home(), 3);
    QWidget *page = view.body()->pages();

    // The third tab is current and gets closed, so the selection falls back to position 2, the new
    // last tab.
    press(page, Qt::Key_W);
    QCOMPARE(describeTabs(f.home()), QStringLiteral("[1*] [2*]"));
    QCOMPARE(f.home().currentPosition(), 2);

    press(page, Qt::Key_PageUp);
    QCOMPARE(f.home().currentPosition(), 1);
    press(page, Qt::Key_PageUp);
    QCOMPARE(f.home().currentPosition(), 0);
    // One press more than there are tabs to the left: the position stays at 0 and does not wrap
    // round to the last tab.
    press(page, Qt::Key_PageUp);
    QCOMPARE(f.home().currentPosition(), 0);

    // On the navigator tab Control+W closes nothing.
    press(page, Qt::Key_W);
    QCOMPARE(describeTabs(f.home()), QStringLiteral("[1*] [2*]"));

    // Two presses go from 0 to 2; the third, below, must stop at the last tab.
    press(page, Qt::Key_PageDown);
    press(page, Qt::Key_PageDown);
    QCOMPARE(f.home().currentPosition(), 2);
    press(page, Qt::Key_PageDown);
    QCOMPARE(f.home().currentPosition(), 2);

    // Control+Tab and Control+Shift+Tab, as in a browser, with the same ends.
    press(page, Qt::Key_Tab, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(f.home().currentPosition(), 1);
    // Shift+Tab can reach a widget as Key_Tab with Shift or as Key_Backtab, depending on the
    // platform, so both forms are sent.
    press(page, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(f.home().currentPosition(), 0);
    press(page, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(f.home().currentPosition(), 0);
    press(page, Qt::Key_Tab);
    press(page, Qt::Key_Tab);
    QCOMPARE(f.home().currentPosition(), 2);
    press(page, Qt::Key_Tab);
    QCOMPARE(f.home().currentPosition(), 2);
}

// Topics opened one after another share a tab, giving "[1 2 3*]". The history keys only move the
// star: the entries ahead of it stay, which is what lets Control+Right return to 3.
void TestHotkeys::historyShortcuts()
{
    ViewFixture f;
    HomeView &view = f.show(1280);
    f.home().openTopic(1);
    f.home().openTopic(2);
    f.home().openTopic(3);
    QWidget *page = view.body()->pages();

    press(page, Qt::Key_Backspace, Qt::NoModifier);
    QCOMPARE(describeTabs(f.home()), QStringLiteral("[1 2* 3]"));
    press(page, Qt::Key_Left);
    QCOMPARE(describeTabs(f.home()), QStringLiteral("[1* 2 3]"));
    press(page, Qt::Key_Left);
    QCOMPARE(describeTabs(f.home()), QStringLiteral("[1* 2 3]"));
    // The first press leaves 1 for 2 and the second reaches 3; a further one has nowhere to go and
    // changes nothing.
    press(page, Qt::Key_Right);
    press(page, Qt::Key_Right);
    QCOMPARE(describeTabs(f.home()), QStringLiteral("[1 2 3*]"));
    press(page, Qt::Key_Right);
    QCOMPARE(describeTabs(f.home()), QStringLiteral("[1 2 3*]"));
}

// Besides the table's keys: Alt+Left and Alt+Right as in every browser, F1
// for the manual, Control+Q to quit.
void TestHotkeys::moreKeys()
{
    ViewFixture f;
    HomeView &view = f.show(1280);
    f.home().openTopic(1);
    f.home().openTopic(2);
    QWidget *page = view.body()->pages();
    press(page, Qt::Key_Left, Qt::AltModifier);
    QCOMPARE(describeTabs(f.home()), QStringLiteral("[1* 2]"));
    press(page, Qt::Key_Right, Qt::AltModifier);
    QCOMPARE(describeTabs(f.home()), QStringLiteral("[1 2*]"));

    // Checked first, so that the manual found below can only have come from F1.
    QVERIFY(!view.findChild<UserManualView *>());
    press(page, Qt::Key_F1, Qt::NoModifier);
    QTRY_VERIFY(view.findChild<UserManualView *>());
    // A second F1 while the manual is open must not stack another copy on top.
    press(page, Qt::Key_F1, Qt::NoModifier);
    QCOMPARE(view.findChildren<UserManualView *>().size(), 1);

    QVERIFY(view.isVisible());
    // Quitting hides the view, so this has to stay the last step of the test.
    press(page, Qt::Key_Q);
    QTRY_VERIFY(!view.isVisible());
}

// A focused text field gets first use of a key, and the home shortcuts see only what it leaves. To
// set this up, the first destination is copied and its make function replaced by one that builds a
// bare line edit, which puts a field inside the real home view.
void TestHotkeys::textFieldsKeepTheirKeys()
{
    ViewFixture f;
    QPointer<QLineEdit> field;
    HomeDestination browse = f.base.registry->homePlugins().destinations().at(0);
    browse.make = [&field] {
        field = new QLineEdit;
        return field.data();
    };
    // Registered before the view is shown, because the field exists only once the view has called
    // make.
    f.base.registry->homePlugins().addDestination(browse);
    f.show(1280);
    f.home().openTopic(1);
    f.home().openTopic(2);
    QVERIFY(field);
    field->setFocus();
    // Focus can arrive late, after the window is activated, hence the wait before typing.
    QTRY_VERIFY(field->hasFocus());
    QTest::keyClicks(field, QStringLiteral("iron"));
    // Removes the "n" of "iron". Had the history taken the key as well, the star would have moved
    // to topic 1.
    press(field, Qt::Key_Backspace, Qt::NoModifier);
    QCOMPARE(field->text(), QStringLiteral("iro"));
    QCOMPARE(describeTabs(f.home()), QStringLiteral("[1 2*]"));
    // Control+Left moves by word in the field, not in the history.
    press(field, Qt::Key_Left);
    // "iro" is a single word, so one move by word takes the cursor from 3 to 0.
    QCOMPARE(field->cursorPosition(), 0);
    QCOMPARE(describeTabs(f.home()), QStringLiteral("[1 2*]"));
    // Keys a field has no use for still reach the tabs.
    press(field, Qt::Key_W);
    // Both topics were in one tab, so closing it leaves no tab to describe.
    QCOMPARE(describeTabs(f.home()), QString());
}

void TestHotkeys::bookmarkShortcut()
{
    ViewFixture f;
    QList<int> toggled;
    HomeController *home = nullptr;
    // The handler holds a reference to the pointer, not its value, so it sees the controller
    // assigned after the view is shown. Until then the pointer is null, and the intent must not be
    // triggered.
    f.base.registry->actions().provide(NamedIntent::BookmarkTopicTabIntent, [&toggled, &home] {
        if (const auto topic = home->state().currentSelectedTopic(home->currentPosition()))
            toggled << *topic;
    });
    HomeView &view = f.show(1280);
    home = &f.home();
    QWidget *page = view.body()->pages();
    press(page, Qt::Key_B);
    QVERIFY2(toggled.isEmpty(), "nothing to bookmark on the navigator tab");
    // Leaves two tabs, "[4 7*] [9*]", with the new one selected. The first Control+B reports 9;
    // after previousTab the current topic is 7, reported once for each of the two presses, which
    // gives 9, 7, 7.
    f.home().openTopic(4);
    f.home().openTopic(7);
    f.home().openTopicOnNewTab(9);
    press(page, Qt::Key_B);
    f.home().previousTab();
    press(page, Qt::Key_B);
    press(page, Qt::Key_B);
    QCOMPARE(toggled, (QList<int>{9, 7, 7}));
}

void TestHotkeys::mouseButtons()
{
    ViewFixture f;
    HomeView &view = f.show(1280);
    f.home().openTopic(1);
    f.home().openTopic(2);
    f.home().openTopic(3);
    QWidget *page = view.body()->currentPage();
    const QPoint at(50, 50);

    // Starting from 3 makes a press that is handled twice visible: it would end on 1 instead of 2.
    QTest::mousePress(page, Qt::BackButton, {}, at);
    QTest::mouseRelease(page, Qt::BackButton, {}, at);
    QCOMPARE(describeTabs(f.home()), QStringLiteral("[1 2* 3]"));

    // Anywhere in the screen, once per press however deep the widget.
    QTest::mousePress(f.tabBar().strip(), Qt::BackButton, {}, QPoint(5, 5));
    QTest::mouseRelease(f.tabBar().strip(), Qt::BackButton, {}, QPoint(5, 5));
    QCOMPARE(describeTabs(f.home()), QStringLiteral("[1* 2 3]"));

    QTest::mousePress(page, Qt::ForwardButton, {}, at);
    QTest::mouseRelease(page, Qt::ForwardButton, {}, at);
    QCOMPARE(describeTabs(f.home()), QStringLiteral("[1 2* 3]"));

    // Together with another button: nothing.
    QTest::mousePress(page, Qt::LeftButton, {}, at);
    QTest::mousePress(page, Qt::BackButton, {}, at);
    QTest::mouseRelease(page, Qt::BackButton, {}, at);
    QTest::mouseRelease(page, Qt::LeftButton, {}, at);
    QCOMPARE(describeTabs(f.home()), QStringLiteral("[1 2* 3]"));
}

void TestHotkeys::helpListsTheBindings()
{
    HotKeysHelp help;
    help.resize(500, 400);
    // Entries are found by object name and come back in child order, so the lists below are
    // compared by position and must follow the order in the panel.
    const QList<QWidget *> entries = help.findChildren<QWidget *>(QStringLiteral("hotKeyEntry"));
    // Also keeps the loop over these entries inside names and caps, which hold seven items each.
    QCOMPARE(entries.size(), 7);
    const QStringList names = {
        QStringLiteral("Close tab"),
        QStringLiteral("Previous tab(Opened topics inside a tab)"),
        QStringLiteral("Previous tab(Opened topics inside a tab)"),
        QStringLiteral("Next tab(Opened topics inside a tab)"),
        QStringLiteral("Previous tab"),
        QStringLiteral("Next tab"),
        QStringLiteral("Bookmark tab"),
    };
    // Runs parallel to names. Backspace and Control+Left are two entries with the same name, one
    // for each way to go back.
    const QList<QStringList> caps = {
        {QStringLiteral("CTRL"), QStringLiteral("W")},
        {QStringLiteral("BACKSPACE")},
        {QStringLiteral("CTRL"), QStringLiteral("\u2190")},
        {QStringLiteral("CTRL"), QStringLiteral("\u2192")},
        {QStringLiteral("CTRL"), QStringLiteral("PAGE UP")},
        {QStringLiteral("CTRL"), QStringLiteral("PAGE DOWN")},
        {QStringLiteral("CTRL"), QStringLiteral("B")},
    };
    // Below the seven, a list of its own.
    QCOMPARE(help.findChild<QLabel *>(QStringLiteral("moreKeysTitle"))->text(), QStringLiteral("More keys"));
    const QList<QWidget *> more = help.findChildren<QWidget *>(QStringLiteral("moreKeyEntry"));
    // Must stay as long as moreNames: only the length of moreNames is checked against the panel,
    // while the loop indexes both lists.
    const QList<QStringList> moreCaps = {{"ALT", "\u2190"},    {"ALT", "\u2192"}, {"CTRL", "TAB"}, {"CTRL", "SHIFT", "TAB"},
                                         {"CTRL", "K"},         {"CTRL", "L"},      {"F1"},          {"CTRL", "Q"},
                                         {"ENTER"},             {"ESC"},            {"CTRL", "F"},   {"CTRL", "+"},
                                         {"CTRL", "-"},         {"CTRL", "0"}};
    const QStringList moreNames = {"Previous tab(Opened topics inside a tab)",
                                   "Next tab(Opened topics inside a tab)",
                                   "Next tab",
                                   "Previous tab",
                                   "Search topics",
                                   "Search topics",
                                   "User manual",
                                   "Quit",
                                   "Open the first result (in the search field)",
                                   "Back to the page (in the search field)",
                                   "Find in page",
                                   "Zoom in",
                                   "Zoom out",
                                   "Normal size"};
    QCOMPARE(more.size(), moreNames.size());
    for (int i = 0; i < more.size(); ++i) {
        QCOMPARE(more.at(i)->findChild<QLabel *>(QStringLiteral("hotKeyName"))->text(), moreNames.at(i));
        QStringList shown;
        for (KeyCap *cap : more.at(i)->findChildren<KeyCap *>())
            shown << cap->label();
        // The order of the caps counts too: "CTRL", "SHIFT", "TAB" in any other order fails.
        QCOMPARE(shown, moreCaps.at(i));
    }
    for (int i = 0; i < entries.size(); ++i) {
        QCOMPARE(entries.at(i)->findChild<QLabel *>(QStringLiteral("hotKeyName"))->text(), names.at(i));
        QStringList shown;
        for (KeyCap *cap : entries.at(i)->findChildren<KeyCap *>())
            shown << cap->label();
        QCOMPARE(shown, caps.at(i));
    }
    const QFont capFont = entries.first()->findChild<KeyCap *>()->font();
    QCOMPARE(capFont.family(), QStringLiteral("Source Sans Pro"));
    // The font's own family is merely the one asked for. QFontInfo tells which font was really
    // matched, so this fails when Qt has to substitute another.
    QCOMPARE(QFontInfo(capFont).family(), QStringLiteral("Source Sans Pro"));
    QCOMPARE(capFont.pixelSize(), 13);
    QVERIFY(capFont.bold());
    QWidget frame;
    frame.setPalette(AppTheme::palette());
    frame.setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(&frame);
    // The layout hands the new panel to the frame, which deletes it at the end of the test.
    layout->addWidget(new HotKeysHelp);
    frame.resize(520, frame.sizeHint().height());
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    saveScreenshot(&frame, QStringLiteral("hotkeys_help_more_keys"));
}

void TestHotkeys::keyLabels_data()
{
    // The key is stored as a plain int and cast back to Qt::Key in the test. The column names must
    // match those given to QFETCH.
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("label");
    QTest::newRow("letter") << int(Qt::Key_A) << "A";
    QTest::newRow("escape") << int(Qt::Key_Escape) << "ESC";
    QTest::newRow("function key") << int(Qt::Key_F12) << "F12";
    QTest::newRow("arrow") << int(Qt::Key_Down) << "\u2193";
    QTest::newRow("control") << int(Qt::Key_Control) << "CTRL";
    // Key_Return is the main key; Key_Enter, the one on the keypad, has no row here.
    QTest::newRow("enter") << int(Qt::Key_Return) << "ENTER";
}

void TestHotkeys::keyLabels()
{
    QFETCH(int, key);
    QFETCH(QString, label);
    QCOMPARE(keyboardSpecialKeys(Qt::Key(key)), label);
}
