#pragma once

#include <QPixmap>
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

class QGraphicsOpacityEffect;

namespace quillion::shared {

// Switches between children with a vertical shared-axis transition of 300 ms
// over a transparent fill: the old child fades out while sliding up, the new
// one fades in while sliding up into place (down for reverse).
class SharedAxisSwitcher : public QWidget {
    Q_OBJECT
public:
    static constexpr int durationMs = 300;
    static constexpr int slideDistance = 30;

    explicit SharedAxisSwitcher(QWidget *child = nullptr, QWidget *parent = nullptr);

    // Takes ownership of child. The previous child is deleted at once; a
    // picture of it plays the outgoing half of the transition.
    void setChild(QWidget *child, bool reverse = false);
    QWidget *child() const { return m_child; }
    bool isAnimating() const { return m_anim.state() == QAbstractAnimation::Running; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void apply(double t);
    void finish();

    QPointer<QWidget> m_child;
    QPixmap m_outgoing;
    QGraphicsOpacityEffect *m_effect = nullptr;
    QVariantAnimation m_anim;
    bool m_reverse = false;
    double m_t = 1;
};

} // namespace quillion::shared

namespace quillion {
using namespace shared;
}
