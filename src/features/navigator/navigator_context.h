#pragma once

#include "features/home/home_context.h"

namespace quillion::features {

// What the navigator's views need from the application: the event bus, the
// home controller and the assets, all of which the home screen's context has.
class NavigatorContext : public virtual HomeContext {
};

} // namespace quillion::features
