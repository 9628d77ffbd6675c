#pragma once

#include "utils/provider.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <memory>

namespace quillion::shared {
class LocalDb;
}
namespace quillion { using namespace shared; }

namespace quillion::utils {
class EventBus;
}
namespace quillion { using namespace utils; }

namespace quillion::features {

// The key of the newest content update in the database; empty when none is stored.
QCoro::Task<QString> readContentUpdateKey(LocalDb &db);

// The key as an asynchronous value, read again on every UpdateEvent.
std::shared_ptr<AsyncProvider<QString>> makeContentUpdateKeyProvider(LocalDb &db, EventBus &bus);

} // namespace quillion::features

namespace quillion {
using namespace features;
}
