/*
 * Turns raw mouse events on an item view's viewport into tap, double tap and long press signals
 * for a row. A press records the row and starts the long press timer; the release decides whether
 * it was a tap. When double taps are wanted, a tap is held back for the double click interval, so
 * a second click can still replace it.
 */
#include "features/search_list/views/row_gestures.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QMouseEvent>

namespace quillion::features {

RowGestures::RowGestures(QAbstractItemView *view) : QObject(view), m_view(view), m_viewport(view->viewport())
{
    m_viewport->installEventFilter(this);
    m_tapTimer.setSingleShot(true);
    m_longPressTimer.setSingleShot(true);
    connect(&m_tapTimer, &QTimer::timeout, this, [this] {
        // The pending tap is cleared before the signal, so a handler finds no old one. A row
        // removed during the wait leaves the index invalid, and no tap is sent.
        const QModelIndex index = m_pendingTap;
        m_pendingTap = QPersistentModelIndex();
        if (index.isValid())
            Q_EMIT tapped(index);
    });
    connect(&m_longPressTimer, &QTimer::timeout, this, [this] {
        if (m_pressed.isValid()) {
            // Set before the signal so that the release which follows is not also reported as a
            // tap.
            m_longPressFired = true;
            Q_EMIT longPressed(m_pressed);
        }
    });
}

bool RowGestures::eventFilter(QObject *watched, QEvent *event)
{
    // Compared with the pointer kept at construction: the viewport still sends
    // events while the view is half destroyed, when it must not be called.
    if (watched != m_viewport)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *e = static_cast<QMouseEvent *>(event);
        if (e->button() != Qt::LeftButton)
            break;
        m_pressed = m_view->indexAt(e->position().toPoint());
        m_longPressFired = false;
        if (m_pressed.isValid())
            m_longPressTimer.start(longPressMs);
        break;
    }
    case QEvent::MouseButtonRelease: {
        auto *e = static_cast<QMouseEvent *>(event);
        if (e->button() != Qt::LeftButton)
            break;
        m_longPressTimer.stop();
        const QModelIndex index = m_view->indexAt(e->position().toPoint());
        // A tap needs press and release on the same row; dragging from one row to another gives
        // none.
        if (!m_longPressFired && index.isValid() && index == m_pressed) {
            if (!m_doubleTap) {
                Q_EMIT tapped(index);
            } else if (!m_tapTimer.isActive()) {
                m_pendingTap = index;
                m_tapTimer.start(QApplication::doubleClickInterval());
            }
        }
        m_pressed = QPersistentModelIndex();
        break;
    }
    case QEvent::MouseButtonDblClick: {
        auto *e = static_cast<QMouseEvent *>(event);
        if (e->button() != Qt::LeftButton || !m_doubleTap)
            break;
        // The first click's tap is still waiting on this timer; stopping it leaves only the double
        // tap to report.
        m_tapTimer.stop();
        m_pendingTap = QPersistentModelIndex();
        const QModelIndex index = m_view->indexAt(e->position().toPoint());
        m_pressed = QPersistentModelIndex(); // the release of a double click is no tap
        m_longPressFired = true;
        if (index.isValid())
            Q_EMIT doubleTapped(index);
        // Consumes the event, so the view does not handle the double click as well; the other
        // events return false and reach it.
        return true;
    }
    default:
        break;
    }
    return false;
}

} // namespace quillion::features
