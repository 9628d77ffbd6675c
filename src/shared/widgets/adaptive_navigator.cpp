#include "shared/widgets/adaptive_navigator.h"

AdaptiveDialog *AdaptiveNavigator::push(QWidget *root, QWidget *content)
{
    return new AdaptiveDialog(root, content);
}
