#pragma once

#include "features/home/home_context.h"

namespace quillion::features {
class UpdatesController;
class UpdatesService;

// What the updates views need from the application besides the home screen's
// context: the updates service and its controller. The registry implements it.
class UpdatesContext : public virtual HomeContext {
public:
    virtual UpdatesService &updatesService() = 0;
    virtual UpdatesController &updatesController() = 0;
};

} // namespace quillion::features

namespace quillion {
using namespace features;
}
