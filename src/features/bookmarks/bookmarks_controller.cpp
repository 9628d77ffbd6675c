/*
 * Keeps the bookmarks list in step with the database. A change writes through the service first;
 * once that succeeds, changed reloads the list, sends the refresh event and shows the message.
 * Reloads are numbered by m_generation, and because the controller may be destroyed while a
 * coroutine waits, code that resumes goes through guarded pointers.
 */
#include "features/bookmarks/bookmarks_controller.h"
#include "features/bookmarks/bookmarks_events.h"

#include <QCoreApplication>
#include <QPointer>

namespace quillion::features {

BookmarksController::BookmarksController(BookmarksService &service, EventBus &bus, QObject *parent)
    : QObject(parent), NavigationController(QPointer<EventBus>(&bus)), _service(service)
{
    invalidate();
}

void BookmarksController::invalidate()
{
    // Marks the list as reloading before the load starts; addOrRemoveBookmark relies on this mark
    // to refuse stale data.
    m_state = m_state.refreshing();
    // If loads 2 and 3 overlap, m_generation is 3 when load 2 ends, so its result is dropped;
    // whichever finishes first, only load 3 sets the state.
    load(++m_generation);
}

QCoro::Task<void> BookmarksController::load(quint64 generation)
{
    QPointer<BookmarksController> self(this);
    AsyncValue<QList<Bookmark>> result;
    try {
        QCoro::Task<QList<Bookmark>> task = _service.getBookmarks();
        result = AsyncValue<QList<Bookmark>>::data(co_await std::move(task));
    } catch (...) {
        result = AsyncValue<QList<Bookmark>>::error(std::current_exception());
    }
    // Gone, or overtaken by a newer load.
    if (!self || generation != self->m_generation)
        co_return;
    self->m_state = std::move(result);
    Q_EMIT self->stateChanged();
}

void BookmarksController::changed(QPointer<BookmarksController> self, QPointer<EventBus> bus, const QString &message)
{
    if (self)
        self->invalidate();
    if (bus)
        bus->emitNew<BookmarksRefreshEvent>();
    // Tested again, since the reload and the event run other code after the first test.
    if (self)
        self->showSnackbar(message);
}

QCoro::Task<void> BookmarksController::addBookmark(int dataId)
{
    QPointer<BookmarksController> self(this);
    const QPointer<EventBus> bus(eventBus());
    // Taken out of the controller so that the lambda needs no access to this after its wait.
    BookmarksService *service = &_service;
    // Through runAsync: a write that fails is said in a red snack bar, never silently lost.
    QCoro::Task<void> task = runAsync(
        [service, self, bus, dataId](LoadingProgressState &) -> QCoro::Task<void> {
            QCoro::Task<void> adding = service->addBookmark(dataId);
            co_await std::move(adding);
            changed(self, bus, QCoreApplication::translate("BookmarksController", "Topic has been Added to Bookmarks"));
        },
        QStringLiteral("addBookmark"), false);
    co_await std::move(task);
}

QCoro::Task<void> BookmarksController::removeBookmark(int dataId)
{
    QPointer<BookmarksController> self(this);
    const QPointer<EventBus> bus(eventBus());
    BookmarksService *service = &_service;
    QCoro::Task<void> task = runAsync(
        [service, self, bus, dataId](LoadingProgressState &) -> QCoro::Task<void> {
            QCoro::Task<void> removing = service->removeBookmark(dataId);
            co_await std::move(removing);
            changed(self, bus, QCoreApplication::translate("BookmarksController", "Topic has been Removed from Bookmarks"));
        },
        QStringLiteral("removeBookmark"), false);
    co_await std::move(task);
}

QCoro::Task<void> BookmarksController::addOrRemoveBookmark(int dataId)
{
    // A list that is still (re)loading may be stale: acting on it could undo
    // the change that made it reload.
    if (!m_state.hasData() || m_state.isRefreshing())
        co_return;
    bool present = false;
    // Matches on the topic, not on the row: a bookmark with id 7 and dataId 42 answers for topic
    // 42. An empty list leaves present false, so the topic is added.
    for (const Bookmark &b : m_state.value())
        present = present || b.dataId == dataId;
    if (present) {
        QCoro::Task<void> task = removeBookmark(dataId);
        co_await std::move(task);
    } else {
        QCoro::Task<void> task = addBookmark(dataId);
        co_await std::move(task);
    }
}

} // namespace quillion::features
