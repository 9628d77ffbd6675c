#pragma once

#include <QPointF>
#include <QPointer>
#include <QWidget>

class QGraphicsOpacityEffect;

namespace quillion::shared {
class RunAnimation;

// Shows child faded in over the first 70 % of the progress and slid from
// begin to end over the first 80 %, both eased in and out. Offsets are
// fractions of the child's size: (-0.1, 0) is a tenth of its width to the left.
class FadeSlideTransition : public QWidget {
    Q_OBJECT
public:
    FadeSlideTransition(QWidget *child, QPointF begin, QPointF end = {}, QWidget *parent = nullptr);

    QWidget *child() const { return m_child; }
    double progress() const { return m_t; }
    double opacity() const;
    QPointF offset() const; // current offset as a fraction of the size

    // Follows the animation's value from now on.
    void follow(RunAnimation *animation);

public Q_SLOTS:
    void setProgress(double t);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void apply();

    QWidget *m_child;
    QPointF m_begin, m_end;
    double m_t = 1;
    QGraphicsOpacityEffect *m_effect = nullptr;
};

} // namespace quillion::shared

namespace quillion {
using namespace shared;
}
