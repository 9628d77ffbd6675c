#pragma once

#include "features/home/home_context.h"
#include "utils/provider.h"

#include <QString>
#include <memory>

namespace quillion::features {
class SettingsController;
class SettingsServiceImpl;

// What the Settings destination needs from the application besides the home
// screen's context.
class SettingsContext : public virtual HomeContext {
public:
    virtual SettingsServiceImpl &settingsService() = 0;
    virtual SettingsController &settingsController() = 0;
    // The content database's update key, read again after every content update.
    virtual std::shared_ptr<AsyncProvider<QString>> contentUpdateKey() = 0;
};

} // namespace quillion::features

namespace quillion {
using namespace features;
}
