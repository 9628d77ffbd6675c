#pragma once

#include "features/search_list/search_list_controller.h"

namespace quillion::features {
class IndexService;

// The index destination's list: the empty query lists every term, grouped by letter.
class IndexController : public SearchListController {
    Q_OBJECT
public:
    explicit IndexController(IndexService &service, QObject *parent = nullptr);
};

} // namespace quillion::features

namespace quillion {
using namespace features;
}
