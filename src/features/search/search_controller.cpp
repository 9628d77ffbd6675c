/*
 * Fixes two constructor flags of the shared list controller to false for searching.
 */
#include "features/search/search_controller.h"
#include "features/search/search_service.h"

namespace quillion::features {

SearchController::SearchController(SearchService &service, QObject *parent)
    : SearchListController(service, false, false, parent) {}

} // namespace quillion::features
