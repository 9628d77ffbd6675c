/*
 * Shows a picture and reports the index of the region that is pressed or chosen by key. Regions
 * are kept in picture coordinates: insideRegion maps a pointer position into them, and
 * displayedBounds maps a region back to widget pixels for the focus ring. Mouse and keyboard share
 * the same callback but not the same state, since m_focused changes only through focus and Tab
 * handling, not through a tap.
 */
#include "shared/widgets/image_map.h"
#include "utils/theme.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <cmath>

namespace quillion::shared {

ImageMap::ImageMap(QString imagePath, QSizeF imageSize, QList<QPainterPath> regions, QList<QColor> regionColors,
                   std::function<void(int)> onTap, QWidget *parent)
    : QWidget(parent), m_pixmap(imagePath), m_imageSize(imageSize), m_regions(std::move(regions)),
      m_colors(std::move(regionColors)), m_onTap(std::move(onTap))
{
    setMouseTracking(true);
    // Without regions there is nothing to choose, so Tab skips the map.
    setFocusPolicy(m_regions.isEmpty() ? Qt::NoFocus : Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

QPainterPath ImageMap::regionFrom(const QList<QPointF> &vertices)
{
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    if (vertices.isEmpty())
        return path;
    path.moveTo(vertices.first());
    for (qsizetype i = 1; i < vertices.size(); ++i)
        path.lineTo(vertices.at(i));
    return path;
}

QSize ImageMap::fittedSize(QSize natural, QSize available)
{
    // An empty picture has no aspect ratio to keep, so the result is an empty size.
    if (natural.isEmpty())
        return {};
    if (natural.width() <= available.width() && natural.height() <= available.height())
        return natural;
    // The space counts as at least 1 by 1. A 400 by 200 picture in 100 by 100 becomes 100 by 50.
    return natural.scaled(available.expandedTo(QSize(1, 1)), Qt::KeepAspectRatio);
}

QSize ImageMap::sizeHint() const
{
    return m_pixmap.isNull() ? m_imageSize.toSize() : m_pixmap.size();
}

std::pair<bool, std::optional<int>> ImageMap::insideRegion(QPointF position) const
{
    const double w = width(), h = height();
    // An empty widget would mean dividing by zero below.
    if (w <= 0 || h <= 0)
        return {false, std::nullopt};
    // A picture 400 wide shown at 200 maps x 50 to 100.
    const QPointF mapped(position.x() * (m_imageSize.width() / w), position.y() * (m_imageSize.height() / h));
    for (qsizetype i = 0; i < m_regions.size(); ++i) {
        if (m_regions.at(i).contains(mapped))
            return {true, int(i)};
    }
    return {false, std::nullopt};
}

void ImageMap::followPointer(QPointF position)
{
    if (insideRegion(position).first)
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor(); // whatever lies underneath decides
}

void ImageMap::mouseMoveEvent(QMouseEvent *event)
{
    // While a button is held the cursor stays as the press set it.
    if (event->buttons() == Qt::NoButton)
        followPointer(event->position());
    QWidget::mouseMoveEvent(event);
}

void ImageMap::mousePressEvent(QMouseEvent *event)
{
    followPointer(event->position());
    // The tap counts at the press, not at the release.
    if (event->button() == Qt::LeftButton) {
        const auto [inside, index] = insideRegion(event->position());
        if (inside && index && m_onTap)
            m_onTap(*index);
    }
    event->accept();
}

void ImageMap::mouseReleaseEvent(QMouseEvent *event)
{
    // The hand returns with the next move over a region.
    unsetCursor();
    event->accept();
}

void ImageMap::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) && m_focused >= 0) {
        if (m_onTap)
            m_onTap(m_focused);
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ImageMap::focusInEvent(QFocusEvent *event)
{
    // Tab enters at the first region and Backtab at the last, index 2 of three. Focus gained in
    // another way, such as the window becoming active again, keeps the region chosen earlier.
    if (m_focused < 0 || event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason)
        m_focused = event->reason() == Qt::BacktabFocusReason ? int(m_regions.size()) - 1 : 0;
    update();
    QWidget::focusInEvent(event);
}

void ImageMap::focusOutEvent(QFocusEvent *event)
{
    update();
    QWidget::focusOutEvent(event);
}

bool ImageMap::focusNextPrevChild(bool next)
{
    // Tab walks the regions first, then leaves the map.
    if (hasFocus()) {
        const int target = m_focused + (next ? 1 : -1);
        // Past either end m_focused stays as it is and Qt moves the focus to the next widget.
        if (target >= 0 && target < m_regions.size()) {
            m_focused = target;
            update();
            return true;
        }
    }
    return QWidget::focusNextPrevChild(next);
}

QRectF ImageMap::displayedBounds(int region) const
{
    // The index must be valid; paintEvent checks it before calling.
    const QRectF b = m_regions.at(region).boundingRect();
    const double sx = width() / m_imageSize.width(), sy = height() / m_imageSize.height();
    return QRectF(b.left() * sx, b.top() * sy, b.width() * sx, b.height() * sy);
}

void ImageMap::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setRenderHint(QPainter::Antialiasing);
    if (!m_pixmap.isNull())
        p.drawPixmap(rect(), m_pixmap);

    const double W = width(), H = height();
    const double sx = W / m_imageSize.width(), sy = H / m_imageSize.height();
    p.save();
    double s;
    // The axis whose scale is further from 1 sets one scale for both, and the regions are centred
    // along the other. For 400 by 200 shown at 200 by 100 both scales are 0.5 and the shift is 0.
    if (std::abs(sx - 1) > std::abs(sy - 1)) {
        s = sx;
        p.translate(0, (H - m_imageSize.height() * sx) / 2);
    } else {
        s = sy;
        p.translate((W - m_imageSize.width() * sy) / 2, 0);
    }
    p.scale(s, s);
    p.setPen(Qt::NoPen);
    for (qsizetype i = 0; i < m_regions.size(); ++i) {
        // A region without an entry in the colour list stays invisible but can still be tapped.
        p.setBrush(m_colors.value(i, Qt::transparent));
        p.drawPath(m_regions.at(i));
    }
    // The ring is measured in widget pixels, so the picture's scaling has to be undone first.
    p.restore();

    if (hasFocus() && m_focused >= 0 && m_focused < m_regions.size()) {
        const QRectF r = displayedBounds(m_focused).adjusted(-2, -2, 2, 2);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(AppTheme::scheme().primary, 3));
        p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
    }
}

} // namespace quillion::shared
