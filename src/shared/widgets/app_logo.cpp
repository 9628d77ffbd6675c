/*
 * Paints the logo centred in a fixed square, from a pixmap that is loaded once and shared by all
 * instances.
 */
#include "shared/widgets/app_logo.h"

#include "utils/assets.h"

#include <QPainter>

namespace quillion::shared {

AppLogo::AppLogo(int size, QWidget *parent) : QWidget(parent), m_size(size), m_pixmap(logoPixmap())
{
    setFixedSize(size, size);
}

QPixmap AppLogo::logoPixmap()
{
    static const QPixmap pixmap = [] {
        QPixmap p(QStringLiteral(":/assets/logo.png"));
        // The embedded resource comes first; the path from AssetLoader is tried only when that
        // gives no image.
        if (p.isNull())
            p.load(AssetLoader().pathOf(QStringLiteral("assets/logo.png")));
        return p;
    }();
    return pixmap;
}

void AppLogo::paintEvent(QPaintEvent *)
{
    if (m_pixmap.isNull())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // A 200 × 100 image in a 50 pixel square becomes 50 × 25, placed 12 pixels from the top.
    const QSize scaled = m_pixmap.size().scaled(size(), Qt::KeepAspectRatio);
    const QRect target(QPoint((width() - scaled.width()) / 2, (height() - scaled.height()) / 2), scaled);
    p.drawPixmap(target, m_pixmap);
}

} // namespace quillion::shared
