#pragma once

#include "features/bookmarks/bookmark.h"
#include "features/bookmarks/bookmarks_service.h"
#include "utils/async_value.h"
#include "utils/event_bus.h"
#include "utils/navigation.h"

#include <QPointer>
#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>

namespace quillion::features {

// The bookmarks list and the three ways to change it. Every change reloads
// the list, tells the per-topic look-ups through BookmarksRefreshEvent and
// confirms itself in a snack bar.
class BookmarksController : public QObject, public NavigationController {
    Q_OBJECT
public:
    BookmarksController(BookmarksService &service, EventBus &bus, QObject *parent = nullptr);

    const AsyncValue<QList<Bookmark>> &state() const { return m_state; }

    // A database failure stops the operation before the reload, the event and
    // the snack bar, and reaches the caller.
    QCoro::Task<void> addBookmark(int dataId);
    QCoro::Task<void> removeBookmark(int dataId);
    // Only with a loaded list: removes when the topic is in it, adds otherwise.
    QCoro::Task<void> addOrRemoveBookmark(int dataId);

    // Reloads the list; the previous one stays shown meanwhile.
    void invalidate();

Q_SIGNALS:
    void stateChanged();

protected:
    QString controllerName() const override { return QStringLiteral("BookmarksController"); }

private:
    QCoro::Task<void> load(quint64 generation);
    // After a change: reload, tell the other lists, say what happened. Either
    // pointer may be gone by then.
    static void changed(QPointer<BookmarksController> self, QPointer<EventBus> bus, const QString &message);

    BookmarksService &_service;
    AsyncValue<QList<Bookmark>> m_state;
    quint64 m_generation = 0;
};

} // namespace quillion::features

namespace quillion {
using namespace features;
}
