/*
 * Covers the root with a barrier and a centred progress card, and swallows input while it is up.
 * When the card's content changes, animateCard runs a size animation whose steps go through
 * placeCard, so the card stays centred as it grows or shrinks. Keys, clicks and wheel turns are
 * accepted here so that they do not travel on to parent widgets.
 */
#include "shared/widgets/loading_overlay.h"

#include "shared/widgets/loading_progress.h"

#include <QKeyEvent>
#include <QPainter>

namespace quillion::shared {

LoadingOverlay::LoadingOverlay(QWidget *root, std::shared_ptr<LoadingProgressState> state)
    : RootOverlay(root, OverlayLayer::loading), m_progress(new LoadingProgress(std::move(state), this))
{
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    m_resize.setDuration(resizeMs);
    m_resize.setEasingCurve(QEasingCurve::InOutCubic);
    connect(&m_resize, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) { placeCard(v.toSize()); });
    connect(m_progress, &LoadingProgress::contentChanged, this, &LoadingOverlay::animateCard);
    // The card gets its first size directly, so it does not grow into view.
    placeCard(m_progress->sizeHint());
    show();
    takeFocus(this);
    fadeIn(fadeMs);
}

void LoadingOverlay::placeCard(QSize size)
{
    // A card 200 wide in an overlay 600 wide starts at x 200.
    m_progress->setGeometry(QRect(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size));
}

void LoadingOverlay::animateCard()
{
    // The card's size follows its content over 300 ms.
    const QSize target = m_progress->sizeHint();
    if (target == m_progress->size())
        return;
    m_resize.stop();
    // Starting from the size on screen lets a change during a running animation continue without a
    // jump.
    m_resize.setStartValue(m_progress->size());
    m_resize.setEndValue(target);
    m_resize.start();
}

void LoadingOverlay::resizeEvent(QResizeEvent *)
{
    // During the animation only the position is corrected; jumping to the final size here would
    // break the motion.
    placeCard(m_resize.state() == QAbstractAnimation::Running ? m_progress->size() : m_progress->sizeHint());
}

void LoadingOverlay::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), barrierColor());
}

bool LoadingOverlay::event(QEvent *event)
{
    // Accepting the override keeps the window's shortcuts from firing; the
    // key then arrives here as a key press and goes no further.
    if (event->type() == QEvent::ShortcutOverride) {
        event->accept();
        return true;
    }
    return RootOverlay::event(event);
}

void LoadingOverlay::keyPressEvent(QKeyEvent *event) { event->accept(); }
void LoadingOverlay::keyReleaseEvent(QKeyEvent *event) { event->accept(); }
void LoadingOverlay::mousePressEvent(QMouseEvent *event) { event->accept(); }
void LoadingOverlay::mouseReleaseEvent(QMouseEvent *event) { event->accept(); }
void LoadingOverlay::mouseDoubleClickEvent(QMouseEvent *event) { event->accept(); }
void LoadingOverlay::wheelEvent(QWheelEvent *event) { event->accept(); }
// Reporting the move as handled keeps Tab from taking the focus to a widget under the overlay.
bool LoadingOverlay::focusNextPrevChild(bool) { return true; }

} // namespace quillion::shared
