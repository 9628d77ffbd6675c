#pragma once

#include <QScrollArea>

namespace quillion::shared {

// The child in the page's main vertical scroll view; the child takes the
// view's width and scrolls vertically when taller.
class AdaptiveMultiDirectionScroll : public QScrollArea {
    Q_OBJECT
public:
    explicit AdaptiveMultiDirectionScroll(QWidget *child, QWidget *parent = nullptr);
};

} // namespace quillion::shared

namespace quillion {
using namespace shared;
}
