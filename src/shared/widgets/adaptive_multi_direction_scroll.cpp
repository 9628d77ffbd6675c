/*
 * Holds one child in a frameless, transparent scroll area that offers no horizontal scroll bar.
 */
#include "shared/widgets/adaptive_multi_direction_scroll.h"

#include <QScrollBar>

namespace quillion::shared {

AdaptiveMultiDirectionScroll::AdaptiveMultiDirectionScroll(QWidget *child, QWidget *parent) : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Transparent, so the card or page beneath shows through.
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("AdaptiveMultiDirectionScroll { background: transparent; }"));
    setWidget(child);
    // setWidget() turns the child's background filling on, so it has to be turned off afterwards,
    // or the child would cover what lies beneath.
    if (child)
        child->setAutoFillBackground(false);
}

} // namespace quillion::shared
