#pragma once

#include <QColor>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>
#include <optional>

namespace quillion::shared {

// A circular progress ring: an arc of value × 360° from the top, or a
// spinning arc that grows and shrinks while no value is known.
class ProgressRing : public QWidget {
    Q_OBJECT
public:
    ProgressRing(int diameter, qreal strokeWidth, QWidget *parent = nullptr);

    std::optional<double> value() const { return m_value; }
    void setValue(std::optional<double> value);
    qreal strokeWidth() const { return m_stroke; }
    void setColor(const QColor &color);
    void setTrackColor(const QColor &color); // invalid colour: no track
    bool isSpinning() const { return m_timer.isActive(); }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void updateTimer();

    int m_diameter;
    qreal m_stroke;
    std::optional<double> m_value;
    QColor m_color; // invalid: the theme's primary, whichever theme is on
    QColor m_trackColor;
    QTimer m_timer;
    QElapsedTimer m_clock;
};

// The plain "something is loading" spinner: a ring of stroke 4, centred,
// with 32 pixels of padding.
class AppLoadingIndicator : public QWidget {
    Q_OBJECT
public:
    explicit AppLoadingIndicator(QWidget *parent = nullptr);
    ProgressRing *ring() const { return m_ring; }

private:
    ProgressRing *m_ring;
};

} // namespace quillion::shared

namespace quillion {
using namespace shared;
}
