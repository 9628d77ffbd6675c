#pragma once

#include "features/bookmarks/bookmark.h"
#include "features/bookmarks/bookmarks_controller.h"
#include "features/bookmarks/bookmarks_service.h"
#include "shared/services/local_db.h"
#include "utils/event_bus.h"
#include "utils/provider.h"

#include <memory>
#include <optional>

namespace quillion::features {

// The registry entries of bookmarks, kept together so that the application's
// registry only has to hold one of these: bookmarksServiceProvider (kept
// alive), bookmarksControllerProvider (auto-dispose) and
// bookmarkBydataProvider (auto-dispose family by topic id).
class BookmarksProviders {
public:
    using BookmarkLookup = AsyncProvider<std::optional<Bookmark>>;

    BookmarksProviders(LocalDb &db, EventBus &bus);
    ~BookmarksProviders();

    BookmarksService &bookmarksService();
    // Shared while somebody holds it; the last holder disposes it.
    std::shared_ptr<BookmarksController> bookmarksController();
    // Recomputed on every BookmarksRefreshEvent.
    std::shared_ptr<BookmarkLookup> bookmarkBydata(int topicId);
    std::shared_ptr<BookmarkLookup> peekBookmarkBydata(int topicId) const { return m_byData.peek(topicId); }

private:
    LocalDb &m_db;
    EventBus &m_bus;
    std::unique_ptr<BookmarksService> m_service;
    std::weak_ptr<BookmarksController> m_controller;
    Family<BookmarkLookup> m_byData;
};

} // namespace quillion::features

namespace quillion {
using namespace features;
}
