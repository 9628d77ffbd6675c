/*
 * Lays the same children out as a row or a column, depending on the width of the top-level window
 * rather than its own. Showing the widget, resizing it and resizing the window all lead to
 * applyWidthClass(), which rebuilds only when the class has changed. The alignment setters call
 * rebuild() directly, since they change the layout within the same class.
 */
#include "shared/widgets/adaptive_row_column.h"

#include "utils/breakpoints.h"

#include <QBoxLayout>
#include <QEvent>

namespace quillion::shared {

AdaptiveRowColumn::AdaptiveRowColumn(const QList<QWidget *> &children, QWidget *parent)
    : QWidget(parent), m_layout(new QBoxLayout(QBoxLayout::TopToBottom, this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    for (QWidget *child : children) {
        child->setParent(this);
        m_children.append(child);
    }
    applyWidthClass();
}

void AdaptiveRowColumn::setMainAxisAlignment(Qt::Alignment alignment)
{
    m_main = alignment & Qt::AlignHorizontal_Mask;
    rebuild();
}

void AdaptiveRowColumn::setCrossAxisAlignment(Qt::Alignment alignment)
{
    m_cross = alignment & Qt::AlignHorizontal_Mask;
    rebuild();
}

void AdaptiveRowColumn::setSpacing(int spacing) { m_layout->setSpacing(spacing); }

void AdaptiveRowColumn::showEvent(QShowEvent *)
{
    watchWindow();
    applyWidthClass();
}

void AdaptiveRowColumn::resizeEvent(QResizeEvent *) { applyWidthClass(); }

// Catches window resizes that leave this widget's own size unchanged and so bring no
// resizeEvent().
bool AdaptiveRowColumn::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && event->type() == QEvent::Resize)
        applyWidthClass();
    return QWidget::eventFilter(watched, event);
}

void AdaptiveRowColumn::watchWindow()
{
    if (m_window == window())
        return;
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = window();
    if (m_window != this)
        m_window->installEventFilter(this);
}

void AdaptiveRowColumn::applyWidthClass()
{
    // The width class is the window's, as for every layout decision.
    const bool row = isLargeScreen(window()->width());
    // m_row starts as false, so without m_built a first layout as a column would be skipped.
    if (m_built && row == m_row)
        return;
    m_row = row;
    rebuild();
}

void AdaptiveRowColumn::rebuild()
{
    m_built = true;
    // Deletes only the layout items; the widgets stay children of this one and are added again
    // below.
    while (m_layout->count() > 0)
        delete m_layout->takeAt(0);
    m_layout->setDirection(m_row ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    // Centre puts a stretch on both sides, right only before, left only after; a column gets none.
    const bool stretchBefore = m_row && (m_main & (Qt::AlignRight | Qt::AlignHCenter));
    const bool stretchAfter = m_row ? !(m_main & Qt::AlignRight) : false;
    if (stretchBefore)
        m_layout->addStretch();
    for (const QPointer<QWidget> &child : m_children) {
        if (child)
            m_layout->addWidget(child, 0, m_row ? Qt::Alignment() : m_cross);
    }
    if (stretchAfter)
        m_layout->addStretch();
}

} // namespace quillion::shared
