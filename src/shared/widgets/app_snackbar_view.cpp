/*
 * Paints a rounded message bar near the bottom of the root widget, with an optional action button,
 * and ends it on timeout, downward drag or a click on the action. The constructor creates the
 * button before relayout, because the text width and bar height depend on it, and only then starts
 * the timer and the fade. Timeout, drag and click all end in dismiss. The widget is larger than
 * the visible bar by the shadow margin, so painting and button placement both start from barRect.
 */
#include "shared/widgets/app_snackbar_view.h"

#include "utils/theme.h"

#include <QFontMetrics>
#include <QGraphicsOpacityEffect>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <cmath>

namespace quillion::shared {

namespace {
constexpr int padH = 16, padV = 14, dismissDrag = 24;
}

AppSnackbarView::AppSnackbarView(QWidget *root, AppSnackbar snackbar, int durationMs)
    : RootOverlay(root, OverlayLayer::snackBar), m_snackbar(std::move(snackbar))
{
    // textRect measures with font() and paintEvent draws with it, so the font must be set before
    // the first layout.
    setFont(AppTheme::font(TextStyle::bodyMedium));
    setCursor(Qt::ArrowCursor);
    setAccessibleName(m_snackbar.text);
    if (!m_snackbar.actionLabel.isEmpty()) {
        m_actionButton = new QPushButton(m_snackbar.actionLabel, this);
        m_actionButton->setObjectName(QStringLiteral("snackbarAction"));
        m_actionButton->setCursor(Qt::PointingHandCursor);
        QFont bold = AppTheme::font(TextStyle::labelLarge);
        bold.setBold(true);
        m_actionButton->setFont(bold);
        m_actionButton->setStyleSheet(QStringLiteral(
            "QPushButton { color: white; background: transparent; border: 1px solid rgba(255,255,255,0.6);"
            " border-radius: 4px; padding: 4px 10px; }"
            "QPushButton:hover { background: rgba(255,255,255,0.15); }"
            "QPushButton:focus { border: 2px solid white; }"));
        connect(m_actionButton, &QPushButton::clicked, this, [this] {
            // Copied to a local, so that the call after dismiss does not read a member of a view
            // that is being closed.
            const auto action = m_snackbar.action;
            dismiss();
            if (action)
                action();
        });
        // The default 4000 ms becomes 8000 ms.
        durationMs *= 2;
    }
    relayout();
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &AppSnackbarView::dismiss);
    m_timer.start(durationMs);
    show();
    fadeIn(fadeMs);
}

QColor AppSnackbarView::colorFor(AppSnackbarType type)
{
    // White text on a strong colour in either theme (the dark scheme's error is a light pink).
    return type == AppSnackbarType::error ? AppTheme::lightScheme().error : QColor(0x4C, 0xAF, 0x50);
}

// Leaves 8 pixels free on each side: a root 300 wide gives 284, one 600 wide gives the full 400.
int AppSnackbarView::barWidthIn(int rootWidth) const { return std::max(0, std::min(barWidth, rootWidth - 2 * 8)); }

int AppSnackbarView::actionWidth() const
{
    return m_actionButton ? m_actionButton->sizeHint().width() + padH / 2 : 0;
}

// The text's place relative to the bar's top left corner. In a bar 400 wide the text gets 368
// without a button, and 290 beside a button 70 wide. The height is at least that of the button, so
// a short text still leaves room for it.
QRectF AppSnackbarView::textRect(int w) const
{
    const QFontMetrics fm(font());
    const int textWidth = std::max(40, w - 2 * padH - actionWidth());
    const QRect r = fm.boundingRect(QRect(0, 0, textWidth, 10000), Qt::TextWordWrap, m_snackbar.text);
    const int minHeight = std::max(fm.height(), m_actionButton ? m_actionButton->sizeHint().height() : 0);
    return {qreal(padH), qreal(padV), qreal(textWidth), qreal(std::max(r.height(), minHeight))};
}

void AppSnackbarView::resizeEvent(QResizeEvent *event)
{
    RootOverlay::resizeEvent(event);
    if (!m_actionButton)
        return;
    const QRect bar = barRect();
    const QSize hint = m_actionButton->sizeHint();
    // QRect::right() is one less than the true edge, hence the + 1: the button ends exactly padH
    // before the bar's edge.
    m_actionButton->setGeometry(bar.right() - padH + 1 - hint.width(), bar.center().y() - hint.height() / 2, hint.width(),
                                hint.height());
}

QRect AppSnackbarView::geometryIn(const QRect &rootRect) const
{
    const int w = barWidthIn(rootRect.width());
    const int h = int(std::ceil(textRect(w).height())) + 2 * padV;
    // In an 800 x 600 root at the origin, a bar 48 high lands at (200, 536). Growing it by the
    // shadow then gives a widget at (192, 528), 416 x 64.
    const QRect bar(rootRect.x() + (rootRect.width() - w) / 2, rootRect.bottom() + 1 - bottomMargin - h, w, h);
    return bar.adjusted(-shadow, -shadow, shadow, shadow);
}

QRect AppSnackbarView::barRect() const { return rect().adjusted(shadow, shadow, -shadow, -shadow); }

void AppSnackbarView::dismiss()
{
    // A call while the overlay is already closing must not emit dismissed again.
    if (isClosing())
        return;
    m_timer.stop();
    Q_EMIT dismissed();
    fadeOutAndDelete(fadeMs);
}

void AppSnackbarView::setFadeOpacity(double opacity)
{
    m_opacity = opacity;
    // The button is a widget of its own: it fades with the bar.
    if (m_actionButton) {
        auto *effect = qobject_cast<QGraphicsOpacityEffect *>(m_actionButton->graphicsEffect());
        if (!effect) {
            effect = new QGraphicsOpacityEffect(m_actionButton);
            m_actionButton->setGraphicsEffect(effect);
        }
        effect->setOpacity(opacity);
    }
    update();
}

void AppSnackbarView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Dragging fades the bar as well: 30 pixels halve the opacity, 60 or more make it invisible.
    p.setOpacity(m_opacity * std::clamp(1.0 - m_drag / 60.0, 0.0, 1.0));
    const QRectF bar = QRectF(barRect()).translated(0, m_drag);
    // A soft shadow of a few widening translucent outlines.
    for (int i = shadow; i >= 1; --i) {
        QPainterPath s;
        // The outlines overlap, so the shadow is darkest next to the bar; the shift of 2 drops it
        // slightly below.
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
    // A set m_pressAt marks a drag in progress. The timer rests meanwhile, so the bar does not
    // time out under the pointer.
    m_pressAt = event->position();
    m_timer.stop();
    event->accept();
}

void AppSnackbarView::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_pressAt)
        return;
    // Upward movement counts as 0. The widget itself stays put and only the painting shifts, so
    // event positions remain comparable with the press.
    m_drag = std::max(0, int(event->position().y() - m_pressAt->y()));
    update();
}

void AppSnackbarView::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    m_pressAt.reset();
    // m_drag is kept on dismissal, so the bar fades out from where it was dropped.
    if (m_drag >= dismissDrag) {
        dismiss();
        return;
    }
    m_drag = 0;
    update();
    // After a short drag or a plain click the bar stays another 2000 ms, whatever its first
    // duration was.
    m_timer.start(displayMs / 2);
}

} // namespace quillion::shared
