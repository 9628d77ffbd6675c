/*
 * Draws a single font glyph centred in a square button, with a round highlight behind it while
 * hovered or pressed. The setters and the enter and leave events only store state and ask for a
 * repaint; paintEvent reads that state and the current theme each time, so a repaint is enough to
 * pick up new colours.
 */
#include "shared/widgets/glyph_button.h"
#include "utils/theme.h"

#include <QEvent>
#include <QPainter>

namespace quillion::shared {

GlyphButton::GlyphButton(char32_t glyph, int iconSize, int padding, QWidget *parent)
    : QAbstractButton(parent), m_glyph(glyph), m_iconSize(iconSize), m_padding(padding)
{
    setCursor(Qt::PointingHandCursor);
    // Reachable with Tab, but a click does not take the focus away from another widget.
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void GlyphButton::setGlyph(char32_t glyph)
{
    m_glyph = glyph;
    update();
}

void GlyphButton::setSolid(bool solid)
{
    m_solid = solid;
    update();
}

void GlyphButton::setColor(const QColor &color)
{
    m_color = color;
    update();
}

QSize GlyphButton::sizeHint() const
{
    // Padding counts on both sides: an icon of 24 with padding 8 gives 40.
    const int side = m_iconSize + 2 * m_padding;
    return {side, side};
}

void GlyphButton::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void GlyphButton::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void GlyphButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ColorScheme &c = AppTheme::scheme();
    if (isEnabled() && (m_hovered || isDown())) {
        p.setPen(Qt::NoPen);
        p.setBrush(withOpacity(c.onSurface, isDown() ? 0.12 : 0.08));
        const int side = std::min(width(), height());
        p.drawEllipse(QRectF((width() - side) / 2.0, (height() - side) / 2.0, side, side));
    }
    p.setFont(AppTheme::iconFont(m_iconSize, m_solid));
    p.setPen(isEnabled() ? (m_color.isValid() ? m_color : c.onSurfaceVariant) : withOpacity(c.onSurface, 0.38));
    p.drawText(rect(), Qt::AlignCenter, QString::fromUcs4(&m_glyph, 1));
}

bool GlyphButton::event(QEvent *event)
{
    // The name follows the tooltip only while it is empty or still the one set here, so a name
    // given by other code is kept.
    if (event->type() == QEvent::ToolTipChange && (accessibleName().isEmpty() || accessibleName() == m_announced)) {
        m_announced = toolTip();
        setAccessibleName(m_announced);
    }
    return QAbstractButton::event(event);
}

} // namespace quillion::shared
