/*
 * Creates the bookmark objects on demand and ties them together. The service is made at first use
 * and then kept; the controller and the look-ups both work on it and meet on the one event bus,
 * where a change made by the controller refreshes the look-ups.
 */
#include "features/bookmarks/bookmarks_providers.h"
#include "features/bookmarks/bookmarks_events.h"

namespace quillion::features {

BookmarksProviders::BookmarksProviders(LocalDb &db, EventBus &bus)
    : m_db(db), m_bus(bus), m_byData([this](int id) {
          BookmarksService *service = &bookmarksService();
          auto lookup = makeQObjectShared<BookmarkLookup>(QStringLiteral("bookmarkBydataProvider"),
                                                          [service, id] { return service->getBookmarkByData(id); });
          lookup->listenAndRefresh(m_bus, eventTypes<BookmarksRefreshEvent>());
          return lookup;
      })
{
}

BookmarksProviders::~BookmarksProviders() = default;

BookmarksService &BookmarksProviders::bookmarksService()
{
    if (!m_service)
        m_service = std::make_unique<LocalDbBookmarkServiceImpl>(m_db);
    return *m_service;
}

std::shared_ptr<BookmarksController> BookmarksProviders::bookmarksController()
{
    if (auto live = m_controller.lock())
        return live;
    auto created = makeQObjectShared<BookmarksController>(bookmarksService(), m_bus);
    // Only a weak pointer stays here: after the last holder lets go, the next request builds a new
    // controller, which loads the list afresh.
    m_controller = created;
    return created;
}

std::shared_ptr<BookmarksProviders::BookmarkLookup> BookmarksProviders::bookmarkBydata(int topicId)
{
    return m_byData.watch(topicId);
}

} // namespace quillion::features
