#pragma once

#include "features/app_info/package_info.h"

#include <memory>

namespace quillion::utils {
class AssetLoader;
class EventBus;
}
namespace quillion { using namespace utils; }

namespace quillion::shared {
class LocalStorage;
}
namespace quillion { using namespace shared; }

namespace quillion::features {
class HomeController;
class HomePlugins;

// What the home screen and the features above it need from the application.
// The application's registry implements it; features never see the registry.
class HomeContext {
public:
    virtual ~HomeContext() = default;

    virtual EventBus &eventBus() = 0;
    virtual LocalStorage &localStorage() = 0;
    virtual AssetLoader &assets() = 0;
    virtual const PackageInfo &packageInfo() const = 0;
    // The one the home screen shows; created on first use, disposed with its last holder.
    virtual std::shared_ptr<HomeController> homeController() = 0;
    virtual HomePlugins &homePlugins() = 0;
};

} // namespace quillion::features

namespace quillion {
using namespace features;
}
