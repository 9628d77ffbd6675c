#pragma once

#include <QObject>
#include <QTimer>
#include <functional>

namespace quillion::utils {

// Runs only the last action given within the delay, once the delay has passed
// without another call.
class Debouncer : public QObject {
    Q_OBJECT
public:
    explicit Debouncer(int milliseconds, QObject *parent = nullptr);

    int milliseconds() const { return m_ms; }
    bool isPending() const { return m_timer.isActive(); }

    void run(std::function<void()> action);
    // Cancels what is pending and runs the action now.
    template <class F>
    auto runInstant(F &&action)
    {
        cancel();
        return action();
    }
    void cancel();
    // Runs what is pending now (tests drive time this way instead of waiting).
    void flush();
    // A new delay for later calls.
    void setMilliseconds(int milliseconds) { m_ms = milliseconds; }

private:
    int m_ms;
    QTimer m_timer;
    std::function<void()> m_action;
};

} // namespace quillion::utils

namespace quillion {
using namespace utils;
}
