/*
 * Turns one progress value into a position and an opacity for the child. Both setProgress and a
 * resize end in apply, which recomputes everything from m_t, so the order of these calls does not
 * matter.
 */
#include "shared/widgets/fade_slide_transition.h"

#include "shared/widgets/run_animation.h"

#include <QEasingCurve>
#include <QGraphicsOpacityEffect>
#include <algorithm>
#include <cmath>

namespace quillion::shared {

namespace {
const QEasingCurve easeInOut(QEasingCurve::InOutCubic);
// Progress 0.35 with end 0.7 is halfway and eases to 0.5; from 0.7 on the result stays 1.
double interval(double t, double end) { return easeInOut.valueForProgress(std::clamp(t / end, 0.0, 1.0)); }
} // namespace

FadeSlideTransition::FadeSlideTransition(QWidget *child, QPointF begin, QPointF end, QWidget *parent)
    : QWidget(parent), m_child(child), m_begin(begin), m_end(end)
{
    m_child->setParent(this);
    apply();
}

double FadeSlideTransition::opacity() const { return interval(m_t, 0.7); }

QPointF FadeSlideTransition::offset() const
{
    const double k = interval(m_t, 0.8);
    return m_begin + (m_end - m_begin) * k;
}

void FadeSlideTransition::follow(RunAnimation *animation)
{
    connect(animation, &RunAnimation::valueChanged, this, &FadeSlideTransition::setProgress);
    // The signal reports later changes only, so the current value is taken here.
    setProgress(animation->value());
}

void FadeSlideTransition::setProgress(double t)
{
    t = std::clamp(t, 0.0, 1.0);
    if (t == m_t)
        return;
    m_t = t;
    apply();
}

void FadeSlideTransition::resizeEvent(QResizeEvent *) { apply(); }

void FadeSlideTransition::apply()
{
    const QPointF o = offset();
    m_child->setGeometry(rect().translated(int(std::lround(o.x() * width())), int(std::lround(o.y() * height()))));
    const double a = opacity();
    // At full opacity the effect is removed, so the child is painted directly again.
    if (a >= 1) {
        if (m_effect) {
            m_child->setGraphicsEffect(nullptr); // deletes it
            m_effect = nullptr;
        }
        return;
    }
    if (!m_effect) {
        m_effect = new QGraphicsOpacityEffect(m_child);
        m_child->setGraphicsEffect(m_effect);
    }
    m_effect->setOpacity(a);
}

} // namespace quillion::shared
