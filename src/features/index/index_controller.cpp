/*
 * Binds the shared search-list controller to the index service; all list behaviour is inherited.
 */
#include "features/index/index_controller.h"
#include "features/index/index_service.h"

namespace quillion::features {

IndexController::IndexController(IndexService &service, QObject *parent)
    : SearchListController(service, true, true, parent) {}

} // namespace quillion::features
