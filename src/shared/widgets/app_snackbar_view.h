#pragma once

#include "utils/navigation_events.h"
#include "shared/widgets/root_overlay.h"

#include <QTimer>

class QPushButton;

namespace quillion::shared {

// A snack bar floating at the bottom centre of the root window: 400 wide
// (less in a narrower window), white text on green #4CAF50 for success or the
// theme's error colour for errors, rounded; it fades in, stays 4 seconds and
// fades out (twice as long when it offers an action button). Dragging it down
// dismisses it early.
class AppSnackbarView : public RootOverlay {
    Q_OBJECT
public:
    static constexpr int barWidth = 400;
    static constexpr int displayMs = 4000;
    static constexpr int fadeMs = 200;
    static constexpr int bottomMargin = 16;
    static constexpr int radius = 6;
    static constexpr int shadow = 8; // room around the bar for its shadow

    AppSnackbarView(QWidget *root, AppSnackbar snackbar, int durationMs = AppSnackbarView::displayMs);

    const AppSnackbar &snackbar() const { return m_snackbar; }
    QString text() const { return m_snackbar.text; }
    AppSnackbarType type() const { return m_snackbar.type; }
    QColor backgroundColor() const { return colorFor(m_snackbar.type); }
    static QColor colorFor(AppSnackbarType type);
    static QColor textColor() { return Qt::white; }
    // The bar itself, inside the widget's shadow margin.
    QRect barRect() const;
    // The button of the bar's action; null without one.
    QPushButton *actionButton() const { return m_actionButton; }

    void dismiss();

Q_SIGNALS:
    void dismissed();

protected:
    QRect geometryIn(const QRect &rootRect) const override;
    void setFadeOpacity(double opacity) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QRectF textRect(int w) const;
    int barWidthIn(int rootWidth) const;
    int actionWidth() const;
    void resizeEvent(QResizeEvent *event) override;

    AppSnackbar m_snackbar;
    QPushButton *m_actionButton = nullptr;
    QTimer m_timer;
    double m_opacity = 1;
    int m_drag = 0;
    std::optional<QPointF> m_pressAt;
};

} // namespace quillion::shared

namespace quillion {
using namespace shared;
}
