#pragma once

#include "features/search_list/search_list_controller.h"

namespace quillion::features {
class SearchService;

// The search destination's list: no empty queries, one flat list.
class SearchController : public SearchListController {
    Q_OBJECT
public:
    explicit SearchController(SearchService &service, QObject *parent = nullptr);
};

} // namespace quillion::features

namespace quillion {
using namespace features;
}
