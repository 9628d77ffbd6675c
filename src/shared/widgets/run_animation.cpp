/*
 * Drives a value towards 0 or 1 and reports each step through valueChanged, starting at rest
 * without a signal.
 */
#include "shared/widgets/run_animation.h"

#include <cmath>

namespace quillion::shared {

RunAnimation::RunAnimation(bool run, QObject *parent) : QObject(parent), m_run(run), m_value(run ? 1.0 : 0.0)
{
    connect(&m_anim, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_value = v.toDouble();
        Q_EMIT valueChanged(m_value);
    });
}

void RunAnimation::setRun(bool run)
{
    if (run == m_run)
        return;
    m_run = run;
    const double target = run ? 1.0 : 0.0;
    m_anim.stop();
    // From wherever it is now, at the full animation's speed.
    const int ms = int(std::lround(std::abs(target - m_value) * durationMs));
    // From 0.4 up to 1 takes 180 ms. With no time left, as when run flips back before the first
    // step, the target is reported directly.
    if (ms == 0) {
        m_value = target;
        Q_EMIT valueChanged(m_value);
        return;
    }
    m_anim.setStartValue(m_value);
    m_anim.setEndValue(target);
    m_anim.setDuration(ms);
    m_anim.start();
}

} // namespace quillion::shared
