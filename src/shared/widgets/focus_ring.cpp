/*
 * Tracks the focused control and the last kind of input, and lays a transparent child widget
 * around that control. Focus changes reach follow, which picks the target; the event filter
 * updates m_keyboard and reacts when the target moves, resizes, shows or hides. These paths meet
 * in place, which shows or hides the ring from the current state.
 */
#include "shared/widgets/focus_ring.h"

#include "utils/theme.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>
#include <QPainter>

namespace quillion::shared {

FocusRing::FocusRing(QWidget *window) : QWidget(window), m_window(window)
{
    setObjectName(QStringLiteral("focusRing"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    hide();
    // Filtering on the application lets the ring notice keys and presses whichever widget receives
    // them.
    qApp->installEventFilter(this);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) { follow(now); });
}

FocusRing::~FocusRing()
{
    // The application object may already be gone at shutdown.
    if (qApp)
        qApp->removeEventFilter(this);
}

void FocusRing::follow(QWidget *focused)
{
    if (m_target)
        m_target->removeEventFilter(this);
    m_target = nullptr;
    // Item views mark their current row themselves; the ring is for controls.
    if (focused && focused->window() == m_window && !qobject_cast<QAbstractItemView *>(focused)) {
        m_target = focused;
        focused->installEventFilter(this);
    }
    place();
}

void FocusRing::place()
{
    if (!m_keyboard || !m_target || !m_target->isVisible() || !m_window) {
        hide();
        return;
    }
    const QRect r(m_target->mapTo(m_window, QPoint(0, 0)), m_target->size());
    // Gap and line add 4 pixels on each side: a 100 by 30 control gets a 108 by 38 ring.
    setGeometry(r.adjusted(-gap - ringWidth, -gap - ringWidth, gap + ringWidth, gap + ringWidth));
    show();
    raise();
    update();
}

bool FocusRing::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (!m_keyboard && (key == Qt::Key_Tab || key == Qt::Key_Backtab || key == Qt::Key_Up || key == Qt::Key_Down
                            || key == Qt::Key_Left || key == Qt::Key_Right)) {
            m_keyboard = true;
            // Placed after the key has moved the focus.
            QMetaObject::invokeMethod(this, &FocusRing::place, Qt::QueuedConnection);
        }
        break;
    }
    case QEvent::MouseButtonPress:
        if (m_keyboard) {
            m_keyboard = false;
            hide();
        }
        break;
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
        if (watched == m_target)
            QMetaObject::invokeMethod(this, &FocusRing::place, Qt::QueuedConnection);
        break;
    default:
        break;
    }
    // The filter only observes; returning false lets the event go on to its receiver.
    return false;
}

void FocusRing::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(AppTheme::scheme().primary, ringWidth));
    p.setBrush(Qt::NoBrush);
    // The pen is centred on its path, so half its width inwards keeps the line inside the widget.
    const qreal inset = ringWidth / 2.0;
    p.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), 6, 6);
}

} // namespace quillion::shared
