#pragma once

#include <QObject>
#include <QVariantAnimation>

namespace quillion::shared {

// A 300 ms animation value between 0 and 1 that rests at 1 while run is true
// and at 0 while it is false; changing run plays it forward or back from
// where it is.
class RunAnimation : public QObject {
    Q_OBJECT
public:
    static constexpr int durationMs = 300;

    explicit RunAnimation(bool run, QObject *parent = nullptr);

    bool run() const { return m_run; }
    void setRun(bool run);
    double value() const { return m_value; }
    bool isAnimating() const { return m_anim.state() == QAbstractAnimation::Running; }

Q_SIGNALS:
    void valueChanged(double value);

private:
    bool m_run;
    double m_value;
    QVariantAnimation m_anim;
};

} // namespace quillion::shared

namespace quillion {
using namespace shared;
}
