/*
 * The dialog lays itself out, shows and starts fading in from its constructor.
 */
#include "shared/widgets/adaptive_navigator.h"

namespace quillion::shared {

AdaptiveDialog *AdaptiveNavigator::push(QWidget *root, QWidget *content)
{
    return new AdaptiveDialog(root, content);
}

} // namespace quillion::shared
