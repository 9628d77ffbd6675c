#pragma once

#include <QPointer>
#include <QWidget>

namespace quillion::shared {

// The visible focus ring of a window: a rounded outline in the theme's primary
// colour around whichever control has the keyboard focus, shown while the
// reader works with the keyboard (from a Tab or an arrow key on) and hidden
// from the next mouse press. One per window; it draws over everything in it
// and lets every click through.
class FocusRing : public QWidget {
    Q_OBJECT
public:
    static constexpr int gap = 2;
    static constexpr int ringWidth = 2;

    explicit FocusRing(QWidget *window);
    ~FocusRing() override;

    QWidget *target() const { return m_target; }
    bool isShown() const { return isVisible(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void follow(QWidget *focused);
    void place();

    QPointer<QWidget> m_window;
    QPointer<QWidget> m_target;
    bool m_keyboard = false;
};

} // namespace quillion::shared

namespace quillion {
using namespace shared;
}
