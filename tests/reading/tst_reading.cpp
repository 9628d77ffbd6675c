#include "collections_fixture.h"

#include "features/home/home_controller.h"
#include "features/home/home_session.h"
#include "features/home/views/home_view_navigator_body.h"
#include "features/home/views/home_view_tab.h"
#include "features/home/views/home_view_tab_bar.h"
#include "features/home/views/home_view_tab_strip.h"
#include "features/html_widget/views/desktop_html_widget_view.h"
#include "features/search/views/search_view.h"
#include "features/search_list/views/search_list.h"
#include "features/topic/views/topic_view.h"
#include "shared/widgets/app_text_field.h"
#include "test_runner.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTest>
#include <QTextBlock>

using namespace quillion;

// Reading as in a browser: links stay in their tab, the keyboard reaches the
// search and comes back to the page, tabs follow the shared topic.
class TestReading : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void linkStaysInItsTab();
    void topicGoneClosesTheTabShowingIt();
    void searchKeysAndBack();
    void controlTabWalksTheTabs();
    void tabOrderFollowsTheScreen();
    void tabsAndTogglesAnnounceTheirState();
};

namespace {
QString tabs(const HomeController &home)
{
    QStringList out;
    for (const OpenedTab &tab : home.state().openedTabs) {
        QStringList ids;
        for (int i = 0; i < tab.topics.size(); ++i)
            ids << QString::number(tab.topics.at(i)) + (i == tab.index ? QStringLiteral("*") : QString());
        out << QLatin1Char('[') + ids.join(QLatin1Char(' ')) + QLatin1Char(']');
    }
    return out.join(QLatin1Char(' '));
}

// The page of the current tab, once its text is laid out.
DesktopHtmlWidgetView *currentPageView(HomeView &home)
{
    auto *topic = qobject_cast<TopicView *>(home.body()->currentPage());
    if (!topic || !topic->page())
        return nullptr;
    DesktopHtmlWidgetView *view = topic->page()->htmlView();
    return view->document()->isEmpty() || view->isRendering() ? nullptr : view;
}

// Where the link to href is drawn, in the view's viewport.
QPoint linkPoint(DesktopHtmlWidgetView *view, const QString &href)
{
    for (QTextBlock block = view->document()->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.charFormat().anchorHref() != href)
                continue;
            QTextCursor cursor(view->document());
            cursor.setPosition(fragment.position() + fragment.length() / 2);
            return view->cursorRect(cursor).center();
        }
    }
    return {-1, -1};
}

QString labelOf(HomeViewTab *tab)
{
    auto *label = qobject_cast<HomeViewTabLabel *>(tab->label());
    return label ? label->text() : QString();
}
}

void TestReading::linkStaysInItsTab()
{
    CollectionsApp app;
    HomeView &home = app.showHome(1280);
    auto controller = app.registry->homeController();
    controller->openTopic(6);
    controller->openTopicOnNewTab(14);
    controller->openTopicOnNewTab(12);
    QCOMPARE(controller->currentPosition(), 3);

    DesktopHtmlWidgetView *view = nullptr;
    QTRY_VERIFY((view = currentPageView(home)));
    const QPoint link = linkPoint(view, QStringLiteral("13"));
    QVERIFY(link.x() >= 0);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, link);
    // The third tab takes the link into its history; the first stays as it was.
    QTRY_COMPARE(tabs(*controller), QStringLiteral("[6*] [14*] [12 13*]"));
    QCOMPARE(controller->currentPosition(), 3);
    QTRY_COMPARE(labelOf(home.body()->tabBar()->strip()->tabs().at(3)), QStringLiteral("Minerals"));

    // A row of a list keeps its rule: the first tab holding the topic.
    controller->openTopic(14);
    QCOMPARE(tabs(*controller), QStringLiteral("[6*] [14 14*] [12 13*]"));
    QCOMPARE(controller->currentPosition(), 2);
}

void TestReading::topicGoneClosesTheTabShowingIt()
{
    CollectionsApp app;
    HomeView &home = app.showHome(1280);
    auto controller = app.registry->homeController();
    // The first tab once visited a topic the content no longer has; the
    // second shows it.
    HomeSession session;
    session.tabs << HomeSession::Tab{{4040, 12}, 1, {}} << HomeSession::Tab{{4040}, 0, {}} << HomeSession::Tab{{13}, 0, {}};
    session.current = 2;
    controller->restoreSession(session);
    QTRY_COMPARE(tabs(*controller), QStringLiteral("[4040 12*] [13*]"));
    // Nothing else closes later, and no tab is left saying "Error".
    QTRY_COMPARE(labelOf(home.body()->tabBar()->strip()->tabs().at(2)), QStringLiteral("Minerals"));
    QCOMPARE(labelOf(home.body()->tabBar()->strip()->tabs().at(1)), QStringLiteral("Iron"));
    QCOMPARE(tabs(*controller), QStringLiteral("[4040 12*] [13*]"));
}

void TestReading::searchKeysAndBack()
{
    CollectionsApp app;
    HomeView &home = app.showHome(1280);
    auto controller = app.registry->homeController();
    controller->openTopic(13);
    DesktopHtmlWidgetView *view = nullptr;
    QTRY_VERIFY((view = currentPageView(home)));
    view->setFocus();
    QTRY_VERIFY(view->hasFocus());

    QTest::keyClick(view, Qt::Key_K, Qt::ControlModifier);
    QCOMPARE(controller->state().navigationRailIndex, 1);
    auto *search = home.findChild<SearchView *>();
    QVERIFY(search);
    QLineEdit *field = search->list()->field()->lineEdit();
    QTRY_VERIFY(field->hasFocus());
    QTest::keyClicks(field, QStringLiteral("leafy"));
    // Enter opens the first result once the search for the typed text is in.
    QTest::keyClick(field, Qt::Key_Return);
    QTRY_COMPARE(tabs(*controller), QStringLiteral("[13 14*]"));
    QTRY_VERIFY((view = currentPageView(home)));
    QTRY_VERIFY(view->hasFocus());

    // Control+L: the same field, its text selected to be typed over.
    QTest::keyClick(view, Qt::Key_L, Qt::ControlModifier);
    QTRY_VERIFY(field->hasFocus());
    QCOMPARE(field->selectedText(), QStringLiteral("leafy"));
    QTest::keyClick(field, Qt::Key_Escape);
    QTRY_VERIFY(view->hasFocus());
    QCOMPARE(tabs(*controller), QStringLiteral("[13 14*]"));

    // Control+Enter: the first result on a tab of its own.
    QTest::keyClick(view, Qt::Key_K, Qt::ControlModifier);
    QTRY_VERIFY(field->hasFocus());
    QTest::keyClicks(field, QStringLiteral("iron"));
    QTest::keyClick(field, Qt::Key_Return, Qt::ControlModifier);
    QTRY_COMPARE(tabs(*controller), QStringLiteral("[13 14*] [12*]"));
}

void TestReading::controlTabWalksTheTabs()
{
    CollectionsApp app;
    HomeView &home = app.showHome(1280);
    auto controller = app.registry->homeController();
    controller->openTopic(12);
    controller->openTopicOnNewTab(13);
    DesktopHtmlWidgetView *view = nullptr;
    QTRY_VERIFY((view = currentPageView(home)));
    view->setFocus();
    QTRY_VERIFY(view->hasFocus());
    // From inside a page, where Tab itself walks the links.
    QTest::keyClick(view, Qt::Key_Tab, Qt::ControlModifier);
    QCOMPARE(controller->currentPosition(), 2);
    QTest::keyClick(view, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(controller->currentPosition(), 1);
    QTest::keyClick(home.body()->pages(), Qt::Key_Tab, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(controller->currentPosition(), 0);
    QTest::keyClick(home.body()->pages(), Qt::Key_Tab, Qt::ControlModifier);
    QCOMPARE(controller->currentPosition(), 1);
}

namespace {
// What a stop is called: its accessible name, else its object name.
QString stopName(QWidget *w)
{
    QString name = w->accessibleName();
    if (name.isEmpty())
        name = w->objectName();
    if (name.isEmpty())
        name = QString::fromLatin1(w->metaObject()->className());
    return name;
}

// The stops Tab visits from the first one, until it comes round again.
QStringList walkTab(HomeView &home, int limit = 200)
{
    QStringList stops;
    QWidget *first = nullptr;
    home.setFocus();
    for (int i = 0; i < limit; ++i) {
        QWidget *at = QApplication::focusWidget();
        QTest::keyClick(at ? at : &home, Qt::Key_Tab);
        at = QApplication::focusWidget();
        if (!at || at == first)
            break;
        if (!first)
            first = at;
        stops << stopName(at);
    }
    return stops;
}
}

void TestReading::tabOrderFollowsTheScreen()
{
    CollectionsApp app;
    HomeView &home = app.showHome(1280);
    // The home screen: the seven destinations, the browse tree, then the tab
    // bar and the navigator's pictures.
    QTRY_VERIFY(home.findChild<QWidget *>(QStringLiteral("browseTree")));
    const QStringList homeStops = walkTab(home);
    qInfo().noquote() << "home screen stops:" << homeStops.join(QStringLiteral(" | "));
    const QStringList rail = {"Browse", "Search", "Index", "Bookmarks", "Notes", "Updates", "Settings"};
    QCOMPARE(homeStops.mid(0, 7), rail);
    QCOMPARE(homeStops.value(7), QStringLiteral("Topics")); // the browse tree
    QVERIFY(homeStops.indexOf(QStringLiteral("Navigator")) > 7);

    // A topic page: after the tab bar, the page's tools, then its text.
    auto controller = app.registry->homeController();
    controller->openTopic(12);
    QTRY_VERIFY(currentPageView(home));
    const QStringList pageStops = walkTab(home);
    qInfo().noquote() << "topic page stops:" << pageStops.join(QStringLiteral(" | "));
    QCOMPARE(pageStops.mid(0, 7), rail);
    QCOMPARE(pageStops.value(7), QStringLiteral("Topics"));
    const qsizetype tab = pageStops.indexOf(QStringLiteral("Iron"));
    const qsizetype print = pageStops.indexOf(QStringLiteral("Print"));
    const qsizetype text = pageStops.indexOf(QStringLiteral("htmlWidget"));
    QVERIFY2(tab > 7 && print > tab && text > print, qPrintable(pageStops.join(QStringLiteral(" | "))));
    // The tab bar left to right: the tabs, then the chevron beside them.
    QCOMPARE(pageStops.mid(8, 4), (QStringList{"Navigator", "Iron", "Close", "Previous tab"}));
}

void TestReading::tabsAndTogglesAnnounceTheirState()
{
    CollectionsApp app;
    HomeView &home = app.showHome(1280);
    auto controller = app.registry->homeController();
    controller->openTopic(12);
    controller->openTopicOnNewTab(13);
    HomeViewTabStrip *strip = home.body()->tabBar()->strip();
    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(strip);
    QVERIFY(list);
    QCOMPARE(list->role(), QAccessible::PageTabList);
    QList<HomeViewTab *> tabs = strip->tabs();
    QCOMPARE(tabs.size(), 3);
    const auto selected = [&](int p) { return QAccessible::queryAccessibleInterface(tabs.at(p))->state().selected; };
    for (HomeViewTab *tab : tabs)
        QCOMPARE(QAccessible::queryAccessibleInterface(tab)->role(), QAccessible::PageTab);
    QVERIFY(!selected(0) && !selected(1) && selected(2));
    // The tab's press action switches to it, as a screen reader does.
    QAccessible::queryAccessibleInterface(tabs.at(1))->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(controller->currentPosition(), 1);
    QVERIFY(selected(1) && !selected(2));

    // The bookmark toggle says whether the topic is bookmarked.
    QTRY_VERIFY(currentPageView(home));
    QWidget *bookmark = nullptr;
    const auto shownItem = [&]() -> QAbstractButton * {
        auto *topic = qobject_cast<TopicView *>(home.body()->currentPage());
        bookmark = topic ? topic->findChild<QWidget *>(QStringLiteral("bookmarkItem")) : nullptr;
        if (!bookmark)
            return nullptr;
        for (auto *item : bookmark->findChildren<QAbstractButton *>())
            if (item->isVisible())
                return item;
        return nullptr;
    };
    QTRY_VERIFY(shownItem());
    QAccessibleInterface *toggle = QAccessible::queryAccessibleInterface(shownItem());
    QVERIFY(toggle->state().checkable);
    QVERIFY(!toggle->state().checked);
    QTest::mouseClick(shownItem(), Qt::LeftButton);
    QTRY_VERIFY(shownItem() && QAccessible::queryAccessibleInterface(shownItem())->state().checked);
    QTest::mouseClick(shownItem(), Qt::LeftButton);
    QTRY_VERIFY(shownItem() && !QAccessible::queryAccessibleInterface(shownItem())->state().checked);
}

QUILLION_TEST_MAIN(widgets, TestReading)
#include "tst_reading.moc"
