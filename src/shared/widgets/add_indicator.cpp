/*
 * Paints a fixed-size pill in the theme's colour and centres an optional child over it.
 * resizeEvent() places the child, while paintEvent() takes the pill's place from indicatorRect(),
 * so both stay centred whatever size the widget is given.
 */
#include "shared/widgets/add_indicator.h"

#include "utils/theme.h"

#include <QPainter>
#include <QPainterPath>

namespace quillion::shared {

AddIndicator::AddIndicator(QWidget *child, QWidget *parent) : QWidget(parent), m_child(child)
{
    if (m_child)
        m_child->setParent(this);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QColor AddIndicator::color()
{
    const ColorScheme &c = AppTheme::scheme();
    return c.secondaryContainer.isValid() ? c.secondaryContainer : c.secondary;
}

QSize AddIndicator::sizeHint() const
{
    const QSize child = m_child ? m_child->sizeHint() : QSize();
    // Without a child the empty QSize is -1 × -1, so the indicator's 56 × 32 wins.
    return {std::max(indicatorWidth, child.width()), std::max(indicatorHeight, child.height())};
}

QRectF AddIndicator::indicatorRect() const
{
    return {(width() - indicatorWidth) / 2.0, (height() - indicatorHeight) / 2.0, qreal(indicatorWidth),
            qreal(indicatorHeight)};
}

void AddIndicator::resizeEvent(QResizeEvent *)
{
    if (!m_child)
        return;
    // Caps the child at the widget's size, so the offsets below never turn negative.
    const QSize s = m_child->sizeHint().boundedTo(size());
    m_child->setGeometry(QRect(QPoint((width() - s.width()) / 2, (height() - s.height()) / 2), s));
}

void AddIndicator::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath stadium;
    const QRectF r = indicatorRect();
    // A radius of half the height, 16 for 32, makes the ends full semicircles.
    stadium.addRoundedRect(r, r.height() / 2, r.height() / 2);
    p.fillPath(stadium, color());
}

} // namespace quillion::shared
