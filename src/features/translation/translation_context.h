#pragma once

#include "features/home/home_context.h"
#include "features/home/home_state.h"
#include "utils/provider.h"

#include <QList>
#include <memory>

namespace quillion::features {

// What the translations menu needs from the application besides the home
// screen's context: the language list, read once for the whole run.
class TranslationContext : public virtual HomeContext {
public:
    virtual std::shared_ptr<AsyncProvider<QList<Translation>>> translations() = 0;
};

} // namespace quillion::features

namespace quillion {
using namespace features;
}
