#pragma once

#include "shared/widgets/adaptive_dialog.h"

namespace quillion::shared {

// Opens content (taking ownership of it) in an AdaptiveDialog over root and
// returns the dialog: close it with dismiss(value), connect to finished, or
// co_await its result().
class AdaptiveNavigator {
public:
    static AdaptiveDialog *push(QWidget *root, QWidget *content);
};

} // namespace quillion::shared

namespace quillion {
using namespace shared;
}
