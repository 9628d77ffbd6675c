/*
 * Reads and writes bookmark rows through LocalDb, with the topic's id bound as an argument. Both
 * reads join the bookmark to its topic for the title and name their columns as Bookmark::fromJson
 * requires. They differ in id: the list gives the bookmark row's, the look-up gives the topic's.
 */
#include "features/bookmarks/bookmarks_service.h"
#include "utils/logger.h"

namespace quillion::features {

QCoro::Task<QList<Bookmark>> LocalDbBookmarkServiceImpl::getBookmarks()
{
    // Inner join: a bookmark of a topic an update removed stays stored but unlisted.
    QCoro::Task<DbRows> task = m_db.rawQuery(QStringLiteral(
        "SELECT xenon_bookmark.data_id AS data_id, xenon_bookmark.id AS id, xenon_data.title AS title "
        "FROM xenon_bookmark INNER JOIN xenon_data ON xenon_bookmark.data_id = xenon_data.id "
        "ORDER BY xenon_bookmark.id DESC"));
    const DbRows rows = co_await std::move(task);
    QList<Bookmark> bookmarks;
    bookmarks.reserve(rows.size());
    for (const DbRow &row : rows)
        bookmarks.append(Bookmark::fromJson(row));
    co_return bookmarks;
}

QCoro::Task<std::optional<Bookmark>> LocalDbBookmarkServiceImpl::getBookmarkByData(int dataId)
{
    try {
        QVariantList args;
        args << dataId;
        QCoro::Task<DbRows> task = m_db.rawQuery(
            QStringLiteral("SELECT xenon_bookmark.data_id AS data_id, xenon_data.id AS id, xenon_data.title AS title "
                           "FROM xenon_bookmark INNER JOIN xenon_data ON xenon_bookmark.data_id = xenon_data.id "
                           "WHERE xenon_bookmark.data_id = ?"),
            args);
        const DbRows rows = co_await std::move(task);
        if (rows.isEmpty())
            co_return std::nullopt;
        // Should a topic have several bookmark rows, the first stands for them; id and dataId are
        // the same in each.
        co_return Bookmark::fromJson(rows.first());
    } catch (...) {
        // Logged and passed on, so that the caller can tell a failure from a topic without a
        // bookmark.
        logError(QStringLiteral("getBookmarkByData"), std::current_exception());
        throw;
    }
}

QCoro::Task<void> LocalDbBookmarkServiceImpl::addBookmark(int dataId)
{
    QVariantList args;
    args << dataId;
    // The stored day has no time of day; the list's newest-first order comes from the row id.
    QCoro::Task<DbRows> task = m_db.rawQuery(
        QStringLiteral("INSERT INTO xenon_bookmark (data_id, created) VALUES (?, date('now'))"), args);
    co_await std::move(task);
}

QCoro::Task<void> LocalDbBookmarkServiceImpl::removeBookmark(int dataId)
{
    QVariantList args;
    args << dataId;
    // Selects by topic, so callers pass a topic's id, not a bookmark row's.
    QCoro::Task<int> task = m_db.remove(LocalDbTableNames::bookmark, QStringLiteral("data_id = ?"), args);
    co_await std::move(task);
}

} // namespace quillion::features
