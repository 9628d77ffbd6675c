/*
 * Renders a widget into an image, cuts the corners with a smooth mask and paints the result at the
 * chosen opacity. Both setters only store a changed value and ask for a repaint; the work happens
 * in draw.
 */
#include "shared/widgets/rounded_clip_effect.h"

#include <QPainter>
#include <QPainterPath>

RoundedClipEffect::RoundedClipEffect(qreal radius, QObject *parent) : QGraphicsEffect(parent), m_radius(radius) {}

void RoundedClipEffect::setRadius(qreal radius)
{
    if (radius == m_radius)
        return;
    m_radius = radius;
    update();
}

void RoundedClipEffect::setOpacity(qreal opacity)
{
    if (opacity == m_opacity)
        return;
    m_opacity = opacity;
    update();
}

void RoundedClipEffect::draw(QPainter *painter)
{
    if (m_opacity <= 0)
        return;
    // Nothing to clip or fade, so the off-screen copy is spared.
    if (m_radius <= 0 && m_opacity >= 1) {
        drawSource(painter);
        return;
    }
    QPoint offset;
    const QPixmap source = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
    if (source.isNull())
        return;
    const qreal dpr = source.devicePixelRatio();
    // Painter clip paths are aliased; an anti-aliased mask composed into an
    // image gives smooth corners.
    QImage image(source.size(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        // The path is in logical units: a 200 × 100 pixel source at ratio 2 gives 100 × 50.
        path.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(source.size()) / dpr), m_radius, m_radius);
        p.fillPath(path, Qt::black);
        // SourceIn scales the source by the mask's alpha, so a half-covered edge pixel comes out
        // half transparent.
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.drawPixmap(0, 0, source);
    }
    painter->save();
    // Multiplied, to keep any opacity the painter already has.
    painter->setOpacity(painter->opacity() * m_opacity);
    painter->drawImage(offset, image);
    painter->restore();
}
