#pragma once

#include "features/bookmarks/bookmark.h"
#include "shared/services/local_db.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <optional>

namespace quillion::features {

class BookmarksService {
public:
    virtual ~BookmarksService() = default;
    // Bookmarks whose topic still exists, newest first.
    virtual QCoro::Task<QList<Bookmark>> getBookmarks() = 0;
    // The topic's bookmark (id is the topic id), or none.
    virtual QCoro::Task<std::optional<Bookmark>> getBookmarkByData(int dataId) = 0;
    virtual QCoro::Task<void> addBookmark(int dataId) = 0;
    // Removes every bookmark row of the topic.
    virtual QCoro::Task<void> removeBookmark(int dataId) = 0;
};

class LocalDbBookmarkServiceImpl : public BookmarksService {
public:
    explicit LocalDbBookmarkServiceImpl(LocalDb &db) : m_db(db) {}

    QCoro::Task<QList<Bookmark>> getBookmarks() override;
    QCoro::Task<std::optional<Bookmark>> getBookmarkByData(int dataId) override;
    QCoro::Task<void> addBookmark(int dataId) override;
    QCoro::Task<void> removeBookmark(int dataId) override;

private:
    LocalDb &m_db;
};

} // namespace quillion::features

namespace quillion {
using namespace features;
}
