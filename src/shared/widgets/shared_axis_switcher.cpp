/*
 * Swaps one child widget for another, animating a still picture of the old one against the live
 * new one. setChild first settles a transition still running, then takes the picture, deletes the
 * old child and starts the animation. Each step goes through apply, which moves and fades the new
 * child, while paintEvent draws the picture from the same m_t. finish brings everything to rest
 * and also serves switches made while the widget is not visible.
 */
#include "shared/widgets/shared_axis_switcher.h"

#include <QEasingCurve>
#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <algorithm>

namespace quillion::shared {

namespace {
const QEasingCurve standardEase(QEasingCurve::OutCubic);
double clamp01(double v) { return std::clamp(v, 0.0, 1.0); }
} // namespace

SharedAxisSwitcher::SharedAxisSwitcher(QWidget *child, QWidget *parent) : QWidget(parent)
{
    m_anim.setStartValue(0.0);
    m_anim.setEndValue(1.0);
    m_anim.setDuration(durationMs);
    connect(&m_anim, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) { apply(v.toDouble()); });
    connect(&m_anim, &QVariantAnimation::finished, this, &SharedAxisSwitcher::finish);
    if (child) {
        m_child = child;
        child->setParent(this);
        child->setGeometry(rect());
        child->show();
    }
}

QSize SharedAxisSwitcher::sizeHint() const { return m_child ? m_child->sizeHint() : QSize(0, 0); }
QSize SharedAxisSwitcher::minimumSizeHint() const { return m_child ? m_child->minimumSizeHint() : QSize(0, 0); }

void SharedAxisSwitcher::setChild(QWidget *child, bool reverse)
{
    if (child == m_child)
        return;
    m_anim.stop();
    // stop() does not emit finished, so the settling is done by hand. It comes before the grab, so
    // that the old child is pictured without its fade effect.
    finish();
    m_outgoing = QPixmap();
    if (m_child) {
        if (isVisible() && !size().isEmpty())
            m_outgoing = m_child->grab();
        delete m_child.data();
    }
    m_child = child;
    m_reverse = reverse;
    if (child) {
        child->setParent(this);
        child->setGeometry(rect());
        if (isVisible()) {
            m_effect = new QGraphicsOpacityEffect(child);
            // Transparent before show(), or the new child would appear at full strength for a
            // moment.
            m_effect->setOpacity(0);
            child->setGraphicsEffect(m_effect);
        }
        child->show();
    }
    updateGeometry();
    if (isVisible()) {
        apply(0);
        m_anim.start();
    } else {
        finish();
    }
}

void SharedAxisSwitcher::apply(double t)
{
    m_t = t;
    const double eased = standardEase.valueForProgress(t);
    const int dir = m_reverse ? -1 : 1;
    if (m_child) {
        // The offset starts at 30, or -30 for reverse, and shrinks quickly: halfway the easing is
        // at 0.875, which leaves 4 pixels.
        const int dy = int(std::lround(dir * slideDistance * (1 - eased)));
        m_child->setGeometry(rect().translated(0, dy));
        // The new child stays invisible for the first 30 % of the time. At t = 0.65 its share is
        // 0.5, eased to 0.875.
        if (m_effect)
            m_effect->setOpacity(standardEase.valueForProgress(clamp01((t - 0.3) / 0.7)));
    }
    update();
}

void SharedAxisSwitcher::finish()
{
    m_t = 1;
    m_outgoing = QPixmap();
    if (m_child) {
        // The effect renders through an off-screen picture: drop it once done.
        if (m_effect)
            m_child->setGraphicsEffect(nullptr);
        m_child->setGeometry(rect());
    }
    // The child owned the effect and it is gone by now, so the pointer must not be kept.
    m_effect = nullptr;
    update();
}

void SharedAxisSwitcher::resizeEvent(QResizeEvent *)
{
    if (isAnimating())
        apply(m_t);
    else if (m_child)
        m_child->setGeometry(rect());
}

void SharedAxisSwitcher::paintEvent(QPaintEvent *)
{
    if (m_outgoing.isNull() || m_t >= 1)
        return;
    QPainter p(this);
    // The picture is gone at t = 0.3, just when the new child starts to show; at 0.15 it is at
    // half strength.
    const double fade = 1 - clamp01(m_t / 0.3);
    if (fade <= 0)
        return;
    const int dir = m_reverse ? -1 : 1;
    const double eased = standardEase.valueForProgress(m_t);
    p.setOpacity(fade);
    p.drawPixmap(QPointF(0, -dir * slideDistance * eased), m_outgoing);
}

} // namespace quillion::shared
