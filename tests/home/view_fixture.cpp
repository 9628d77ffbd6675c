#include "view_fixture.h"

#include "features/home/home_plugins.h"
#include "features/hotkeys/home_actions.h"
#include "features/hotkeys/views/global_shortcuts.h"
#include "features/hotkeys/views/window_actions.h"
#include "features/user_manual/views/user_manual_view.h"
#include "shared/services/local_storage.h"
#include "utils/assets.h"
#include "utils/run_async.h"
#include "utils/exception.h"

#include <QCoro/QCoroTask>
#include <QCoro/QCoroTimer>
#include <QAbstractAnimation>
#include <QApplication>
#include <QTest>
#include <QTimer>

using namespace quillion;

namespace {
Topic titled(int id)
{
    Topic topic;
    topic.id = id;
    topic.title = QStringLiteral("Topic %1").arg(id);
    return topic;
}

// The wait makes titles arrive after the tab has been drawn once, and failures arrive just as late
// as successes. Both parameters are values, so they stay alive in the coroutine while it is
// suspended.
QCoro::Task<QString> standInTitle(int id, bool fail)
{
    QTimer delay;
    delay.setSingleShot(true);
    delay.start(30);
    co_await delay;
    if (fail)
        throw AppException(QStringLiteral("Selected topic not found"));
    co_return titled(id).title;
}
}

ViewFixture::ViewFixture(bool sawManual)
{
    // Waited for here, so that the first-start check queued by show() finds the flag already
    // stored.
    if (sawManual) {
        QCoro::Task<void> mark = base.registry->localStorage().set(LocalStorageKeys::sawTutorial, QVariant(true));
        waitTask(std::move(mark));
    }
    useStandInTitles();
    useStandInDestinations();
}

void ViewFixture::useStandInDestinations()
{
    const struct {
        const char *key;
        char32_t icon;
        const char *label;
        const char *title;
    } entries[] = {
        {"browse", U'\uF802', "Browse", "Browse topics"}, {"search", U'\uF002', "Search", "Search"},
        {"index", U'\uF46D', "Index", "Index"},           {"bookmarks", U'\uF02E', "Bookmarks", "Bookmarks"},
        {"notes", U'\uF27A', "Notes", "Notes"},           {"updates", U'\uF019', "Updates", "Updates"},
        {"settings", U'\uF013', "Settings", "Settings"},
    };
    for (const auto &e : entries) {
        base.registry->homePlugins().addDestination({QString::fromLatin1(e.key),
                                                     {e.icon, true, QString::fromLatin1(e.label), QString()},
                                                     QString::fromLatin1(e.title),
                                                     {},
                                                     QStringLiteral("What will be there."),
                                                     {}});
    }
}

void ViewFixture::useStandInTitles()
{
    // Whether an id fails is decided when its provider is requested, not when the title arrives.
    // An id put into failing later does not change a provider already handed out.
    base.registry->homePlugins().provideTopicTitle([this](int id) {
        const bool fail = failing.contains(id);
        return makeQObjectShared<AsyncProvider<QString>>(QStringLiteral("standInTitle"),
                                                         [id, fail] { return standInTitle(id, fail); });
    });
}

ViewFixture::~ViewFixture()
{
    view.reset();
    // Deferred deletions of the view's parts before the registry goes.
    runDeferredDeletions();
}

HomeView &ViewFixture::show(int width, int height)
{
    view = std::make_unique<HomeView>(*base.registry);
    // What the window shell adds around the home screen: the shortcut table
    // and, on the first start, the manual.
    registerHomeActions(*base.registry, base.registry->actions());
    registerWindowActions(base.registry->assets().root(), base.registry->homePlugins(), base.registry->actions());
    new GlobalShortcuts(base.registry->actions(), view.get());
    new HotkeysGlobalRegister(base.registry->actions(), view.get());
    QPointer<QWidget> target(view.get());
    LocalStorage *storage = &base.registry->localStorage();
    const QString assetsRoot = base.registry->assets().root();
    const QList<MenuItem> destinations = base.registry->homePlugins().menuItems();
    // The zero timer fires once the event loop runs, which first happens in the waits below. With
    // the view as context it is dropped if the view goes first, and the QPointer covers a view
    // that dies while the manual task is still running.
    QTimer::singleShot(0, view.get(), [target, storage, assetsRoot, destinations] {
        runDetached(showUserManualOnFirstStart(target, *storage, assetsRoot, destinations));
    });
    view->resize(width, height);
    view->show();
    if (!QTest::qWaitForWindowExposed(view.get()))
        qWarning("home view not exposed");
    view->activateWindow();
    // Application-wide shortcuts need an active window.
    if (!QTest::qWaitForWindowActive(view.get()))
        qWarning("home view not active");
    return *view;
}

void ViewFixture::setStripWidth(int width)
{
    // The window grows by what the strip lacks: a strip of 500 asked to be 620 widens a window of
    // 1000 to 1120. This relies on the strip taking up the whole change in width.
    const int delta = width - tabBar().strip()->width();
    view->resize(view->width() + delta, view->height());
    QCoreApplication::processEvents();
}

void ViewFixture::settle()
{
    waitForAnimations();
}

void openTabs(HomeController &home, int count)
{
    for (int id = 1; id <= count; ++id)
        home.openTopicOnNewTab(id);
}
