/*
 * Centres one child on resize, capping its width at maxWidth and its height at the wrapper's own.
 */
#include "shared/widgets/dialog_wrapper.h"

namespace quillion::shared {

DialogWrapper::DialogWrapper(QWidget *child, QWidget *parent) : QWidget(parent), m_child(child)
{
    m_child->setParent(this);
}

QSize DialogWrapper::sizeHint() const
{
    const QSize s = m_child->sizeHint();
    return {std::min(s.width(), int(maxWidth)), s.height()};
}

void DialogWrapper::resizeEvent(QResizeEvent *)
{
    const int w = std::min(width(), int(maxWidth));
    int h = m_child->hasHeightForWidth() ? m_child->heightForWidth(w) : m_child->sizeHint().height();
    // A child that can expand, or that reports no usable height, gets the full height. In a 1000
    // wide wrapper the child starts at x 100.
    if (m_child->sizePolicy().verticalPolicy() & QSizePolicy::ExpandFlag || h <= 0)
        h = height();
    h = std::min(h, height());
    m_child->setGeometry((width() - w) / 2, (height() - h) / 2, w, h);
}

} // namespace quillion::shared
