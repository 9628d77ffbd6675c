#pragma once

#include <QAbstractButton>
#include <QVariantAnimation>
#include <QWidget>
#include <memory>

namespace quillion::features {
class HomeController;

// Three bars that turn into a cross as the animation runs forward.
class AnimatedMenuButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit AnimatedMenuButton(QWidget *parent = nullptr);
    void setOpen(bool open); // plays forward (true) or backward (false)
    double progress() const { return m_t; }

    QSize sizeHint() const override { return {40, 40}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double m_t = 0;
    bool m_open = false;
    QVariantAnimation m_animation;
};

// The small-screen bar: one button that opens and closes the side menu.
class HomeViewSmallScreenAppbar : public QWidget {
    Q_OBJECT
public:
    static constexpr int barHeight = 45;
    HomeViewSmallScreenAppbar(std::shared_ptr<HomeController> home, QWidget *parent = nullptr);
    AnimatedMenuButton *menuButton() const { return m_button; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::shared_ptr<HomeController> m_home;
    AnimatedMenuButton *m_button;
};

} // namespace quillion::features

namespace quillion {
using namespace features;
}
