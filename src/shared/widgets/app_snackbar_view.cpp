#include "shared/widgets/app_snackbar_view.h"

#include "utils/theme.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace quillion::shared {

namespace {
constexpr int padH = 16, padV = 14, dismissDrag = 24;
}

AppSnackbarView::AppSnackbarView(QWidget *root, AppSnackbar snackbar, int durationMs)
    : RootOverlay(root, OverlayLayer::snackBar), m_snackbar(std::move(snackbar))
{
    setFont(AppTheme::font(TextStyle::bodyMedium));
    setCursor(Qt::ArrowCursor);
    relayout();
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &AppSnackbarView::dismiss);
    m_timer.start(durationMs);
    show();
    fadeIn(fadeMs);
}

QColor AppSnackbarView::colorFor(AppSnackbarType type)
{
    return type == AppSnackbarType::error ? AppTheme::scheme().error : QColor(0x4C, 0xAF, 0x50);
}

int AppSnackbarView::barWidthIn(int rootWidth) const { return std::max(0, std::min(barWidth, rootWidth - 2 * 8)); }

QRectF AppSnackbarView::textRect(int w) const
{
    const QFontMetrics fm(font());
    const QRect r = fm.boundingRect(QRect(0, 0, w - 2 * padH, 10000), Qt::TextWordWrap, m_snackbar.text);
    return {qreal(padH), qreal(padV), qreal(w - 2 * padH), qreal(std::max(r.height(), fm.height()))};
}

QRect AppSnackbarView::geometryIn(const QRect &rootRect) const
{
    const int w = barWidthIn(rootRect.width());
    const int h = int(std::ceil(textRect(w).height())) + 2 * padV;
    const QRect bar(rootRect.x() + (rootRect.width() - w) / 2, rootRect.bottom() + 1 - bottomMargin - h, w, h);
    return bar.adjusted(-shadow, -shadow, shadow, shadow);
}

QRect AppSnackbarView::barRect() const { return rect().adjusted(shadow, shadow, -shadow, -shadow); }

void AppSnackbarView::dismiss()
{
    if (isClosing())
        return;
    m_timer.stop();
    Q_EMIT dismissed();
    fadeOutAndDelete(fadeMs);
}

void AppSnackbarView::setFadeOpacity(double opacity)
{
    m_opacity = opacity;
    update();
}

void AppSnackbarView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(m_opacity * std::clamp(1.0 - m_drag / 60.0, 0.0, 1.0));
    const QRectF bar = QRectF(barRect()).translated(0, m_drag);
    // A soft shadow of a few widening translucent outlines.
    for (int i = shadow; i >= 1; --i) {
        QPainterPath s;
        const QRectF r = bar.adjusted(-i / 2.0, -i / 2.0 + 2, i / 2.0, i / 2.0 + 2);
        s.addRoundedRect(r, radius + i / 2.0, radius + i / 2.0);
        p.fillPath(s, QColor(0, 0, 0, 6));
    }
    QPainterPath path;
    path.addRoundedRect(bar, radius, radius);
    p.fillPath(path, backgroundColor());
    p.setPen(textColor());
    p.drawText(textRect(int(bar.width())).translated(bar.topLeft()), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignVCenter,
               m_snackbar.text);
}

void AppSnackbarView::mousePressEvent(QMouseEvent *event)
{
    m_pressAt = event->position();
    m_timer.stop();
    event->accept();
}

void AppSnackbarView::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_pressAt)
        return;
    m_drag = std::max(0, int(event->position().y() - m_pressAt->y()));
    update();
}

void AppSnackbarView::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    m_pressAt.reset();
    if (m_drag >= dismissDrag) {
        dismiss();
        return;
    }
    m_drag = 0;
    update();
    m_timer.start(displayMs / 2);
}

} // namespace quillion::shared
