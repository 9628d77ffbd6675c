/*
 * Holds at most one pending action beside a single-shot timer; a new run() replaces the action and
 * restarts the delay.
 */
#include "utils/debouncer.h"

namespace quillion::utils {

Debouncer::Debouncer(int milliseconds, QObject *parent) : QObject(parent), m_ms(milliseconds)
{
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        // Emptying the member before the call lets the action schedule a successor through run()
        // without losing it.
        auto action = std::move(m_action);
        m_action = nullptr;
        if (action)
            action();
    });
}

void Debouncer::run(std::function<void()> action)
{
    m_action = std::move(action);
    m_timer.start(m_ms);
}

void Debouncer::flush()
{
    if (!m_timer.isActive())
        return;
    m_timer.stop();
    auto action = std::move(m_action);
    m_action = nullptr;
    if (action)
        action();
}

void Debouncer::cancel()
{
    m_timer.stop();
    m_action = nullptr;
}

} // namespace quillion::utils
