/*
 * Draws a progress ring that is either a fixed arc or an animated one, and wraps it in a padded
 * spinner widget. Whether m_value is set decides both: paintEvent() picks the arc from it, and
 * updateTimer() runs the timer only without it. The timer merely asks for repaints; the shape
 * comes from the time on m_clock, so late or dropped frames don't slow the motion.
 */
#include "shared/widgets/app_loading_indicator.h"

#include "utils/theme.h"

#include <QEasingCurve>
#include <QGridLayout>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace quillion::shared {

ProgressRing::ProgressRing(int diameter, qreal strokeWidth, QWidget *parent)
    : QWidget(parent), m_diameter(diameter), m_stroke(strokeWidth)
{
    setFixedSize(diameter, diameter);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_timer.setInterval(16);
    connect(&m_timer, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    m_clock.start();
}

void ProgressRing::setValue(std::optional<double> value)
{
    if (value)
        value = std::clamp(*value, 0.0, 1.0);
    // An unchanged value costs no repaint; clamping first means that 1.2 after 1.0 counts as
    // unchanged.
    if (value == m_value)
        return;
    m_value = value;
    updateTimer();
    update();
}

void ProgressRing::setColor(const QColor &color)
{
    m_color = color;
    update();
}

void ProgressRing::setTrackColor(const QColor &color)
{
    m_trackColor = color;
    update();
}

QSize ProgressRing::sizeHint() const { return {m_diameter, m_diameter}; }

void ProgressRing::showEvent(QShowEvent *) { updateTimer(); }
void ProgressRing::hideEvent(QHideEvent *) { updateTimer(); }

void ProgressRing::updateTimer()
{
    // Only an indeterminate ring on screen needs frames.
    if (!m_value && isVisible())
        m_timer.start();
    else
        m_timer.stop();
}

void ProgressRing::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A pen straddles its line, so half the stroke is kept free: 36 wide with stroke 4 gives a 32
    // wide rectangle.
    const qreal inset = m_stroke / 2;
    const QRectF r = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    if (m_trackColor.isValid()) {
        p.setPen(QPen(m_trackColor, m_stroke));
        p.drawEllipse(r);
    }
    QPen pen(m_color.isValid() ? m_color : AppTheme::scheme().primary, m_stroke);
    pen.setCapStyle(Qt::FlatCap);
    p.setPen(pen);

    double startDeg = 0; // clockwise from twelve o'clock
    double spanDeg = 0;
    if (m_value) {
        spanDeg = *m_value * 360;
    } else {
        // Each 1333 ms cycle the head runs ahead 270°, then the tail catches
        // up; successive cycles start where the last one ended, and the whole
        // arc turns steadily on top of that.
        constexpr double cycleMs = 1333, sweep = 270, minSpan = 6;
        static const QEasingCurve ease(QEasingCurve::InOutCubic);
        const double t = double(m_clock.elapsed());
        const double cycle = std::floor(t / cycleMs);
        const double phase = (t - cycle * cycleMs) / cycleMs;
        // At phase 0.25 the head is at 135° and the tail at 0°; at phase 0.75 the head rests at
        // 270° and the tail is at 135°, so the arc spans 135° both times.
        const double head = ease.valueForProgress(std::clamp(phase / 0.5, 0.0, 1.0)) * sweep;
        const double tail = ease.valueForProgress(std::clamp((phase - 0.5) / 0.5, 0.0, 1.0)) * sweep;
        // The tail falls from 270° to 0° at a cycle's end, and the 270° added per cycle cancels
        // that jump.
        const double rotation = std::fmod(t / 1568.0 * 360 + cycle * sweep, 360);
        startDeg = rotation + tail;
        // Head and tail meet at the ends of a cycle; the minimum keeps a short arc visible there.
        spanDeg = std::max(head - tail, minSpan);
    }
    // A value of 0 leaves just the track, if there is one.
    if (spanDeg <= 0)
        return;
    // Qt counts 1/16 degrees counter-clockwise from three o'clock.
    p.drawArc(r, int(std::lround((90 - startDeg) * 16)), int(std::lround(-spanDeg * 16)));
}

AppLoadingIndicator::AppLoadingIndicator(QWidget *parent) : QWidget(parent), m_ring(new ProgressRing(36, 4, this))
{
    auto *layout = new QGridLayout(this);
    layout->setContentsMargins(32, 32, 32, 32);
    layout->addWidget(m_ring, 0, 0, Qt::AlignCenter);
}

} // namespace quillion::shared
