#include "features/search/search_controller.h"
#include "features/search/search_service.h"

SearchController::SearchController(SearchService &service, QObject *parent)
    : SearchListController(service, false, false, parent) {}
