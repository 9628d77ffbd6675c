/*
 * Draws the bar for small screens and its button, which morphs between a menu icon and a cross. A
 * click only asks the controller to toggle the side menu; the icon moves once the controller
 * reports its new state, so it also follows changes made elsewhere. One progress value from 0 to 1
 * drives the whole drawing.
 */
#include "features/home/views/home_view_small_screen_appbar.h"
#include "features/home/home_controller.h"
#include "utils/theme.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <cmath>

namespace quillion::features {

AnimatedMenuButton::AnimatedMenuButton(QWidget *parent) : QAbstractButton(parent)
{
    setObjectName(QStringLiteral("menuButton"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setToolTip(QCoreApplication::translate("HomeViewSmallScreenAppbar", "Menu"));
    setFixedSize(40, 40);
    m_animation.setDuration(300);
    m_animation.setEasingCurve(QEasingCurve::InOutCubic);
    connect(&m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_t = v.toDouble();
        update();
    });
}

// Turning back halfway continues from the progress reached: closing at 0.4 runs from 0.4 to 0,
// still over the full 300 ms.
void AnimatedMenuButton::setOpen(bool open)
{
    if (open == m_open)
        return;
    m_open = open;
    // Stopped before m_t is touched, or a running animation would overwrite the value set for a
    // hidden button.
    m_animation.stop();
    if (!isVisible()) {
        m_t = open ? 1 : 0;
        update();
        return;
    }
    m_animation.setStartValue(m_t);
    m_animation.setEndValue(open ? 1.0 : 0.0);
    m_animation.start();
}

void AnimatedMenuButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ColorScheme &c = AppTheme::scheme();
    if (underMouse() || isDown()) {
        p.setPen(Qt::NoPen);
        p.setBrush(withOpacity(c.onSurface, isDown() ? 0.12 : 0.08));
        p.drawEllipse(rect());
    }
    // Menu (three bars) to close (a cross): the outer bars turn by 45 degrees
    // towards the centre while the middle one fades out.
    const QPointF centre = QRectF(rect()).center();
    const double half = 9;
    // At progress 0.5 the outer bars are 3 pixels from the centre and turned by 22.5 degrees; at 1
    // they meet there at 45 degrees.
    const double gap = 6 * (1 - m_t);
    const double angle = 45 * m_t;
    QPen pen(c.onSurface, 2, Qt::SolidLine, Qt::RoundCap);
    p.setPen(pen);
    p.save();
    p.translate(centre.x(), centre.y() - gap);
    p.rotate(angle);
    p.drawLine(QPointF(-half, 0), QPointF(half, 0));
    // Without restoring, the second bar would be moved and turned on top of the first one's
    // transform.
    p.restore();
    p.save();
    p.translate(centre.x(), centre.y() + gap);
    p.rotate(-angle);
    p.drawLine(QPointF(-half, 0), QPointF(half, 0));
    p.restore();
    // Set after the outer bars are drawn, so the fade touches the middle one alone.
    p.setOpacity(1 - m_t);
    p.drawLine(QPointF(centre.x() - half, centre.y()), QPointF(centre.x() + half, centre.y()));
}

HomeViewSmallScreenAppbar::HomeViewSmallScreenAppbar(std::shared_ptr<HomeController> home, QWidget *parent)
    : QWidget(parent), m_home(std::move(home))
{
    setObjectName(QStringLiteral("smallScreenAppbar"));
    setFixedHeight(barHeight);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(4, 0, 4, 0);
    m_button = new AnimatedMenuButton(this);
    row->addWidget(m_button, 0, Qt::AlignVCenter);
    row->addStretch(1);
    connect(m_button, &QAbstractButton::clicked, this, [this] { m_home->toggleSideBar(); });
    connect(m_home.get(), &HomeController::stateChanged, this,
            [this] { m_button->setOpen(m_home->state().sideMenuOpen); });
    // The button is not visible yet, so it takes the current state without an animation.
    m_button->setOpen(m_home->state().sideMenuOpen);
}

void HomeViewSmallScreenAppbar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), AppTheme::scheme().surface);
}

} // namespace quillion::features
