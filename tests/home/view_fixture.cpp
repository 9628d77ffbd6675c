#include "view_fixture.h"

#include "shared/services/local_storage.h"
#include "utils/exception.h"

#include <QCoro/QCoroTask>
#include <QCoro/QCoroTimer>
#include <QTest>
#include <QTimer>

namespace {
Topic titled(int id)
{
    Topic topic;
    topic.id = id;
    topic.title = QStringLiteral("Topic %1").arg(id);
    return topic;
}

QCoro::Task<Topic> standInTopic(int id, bool fail)
{
    QTimer delay;
    delay.setSingleShot(true);
    delay.start(30);
    co_await delay;
    if (fail)
        throw AppException(QStringLiteral("Selected topic not found"));
    co_return titled(id);
}
}

ViewFixture::ViewFixture(bool sawManual)
{
    if (sawManual) {
        QCoro::Task<void> mark = base.registry->localStorage().set(LocalStorageKeys::sawTutorial, QVariant(true));
        waitTask(std::move(mark));
    }
    base.registry->homeHooks().topic = [this](int id) {
        const bool fail = failing.contains(id);
        return makeQObjectShared<AsyncProvider<Topic>>(QStringLiteral("standInTopic"),
                                                       [id, fail] { return standInTopic(id, fail); });
    };
}

ViewFixture::~ViewFixture()
{
    view.reset();
    // Deferred deletions of the view's parts before the registry goes.
    QTest::qWait(1);
}

HomeView &ViewFixture::show(int width, int height)
{
    view = std::make_unique<HomeView>(*base.registry);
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
    const int delta = width - tabBar().strip()->width();
    view->resize(view->width() + delta, view->height());
    QCoreApplication::processEvents();
}

void ViewFixture::settle()
{
    QTest::qWait(350);
}

void openTabs(HomeController &home, int count)
{
    for (int id = 1; id <= count; ++id)
        home.openTopicOnNewTab(id);
}
