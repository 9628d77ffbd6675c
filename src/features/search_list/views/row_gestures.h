#pragma once

#include <QElapsedTimer>
#include <QModelIndex>
#include <QObject>
#include <QPersistentModelIndex>
#include <QTimer>

class QAbstractItemView;

namespace quillion::features {

// Tap, double tap and long press on the rows of an item view. A tap is
// reported only once the double-tap interval has passed without a second
// press, so a double tap never also opens in place.
class RowGestures : public QObject {
    Q_OBJECT
public:
    static constexpr int longPressMs = 500;

    explicit RowGestures(QAbstractItemView *view);
    // Without a double-tap reaction, taps are reported at once.
    void setDoubleTapEnabled(bool enabled) { m_doubleTap = enabled; }

Q_SIGNALS:
    void tapped(const QModelIndex &index);
    void doubleTapped(const QModelIndex &index);
    void longPressed(const QModelIndex &index);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QAbstractItemView *m_view;
    QObject *m_viewport;
    bool m_doubleTap = true;
    QPersistentModelIndex m_pressed;
    QPersistentModelIndex m_pendingTap;
    bool m_longPressFired = false;
    QTimer m_tapTimer;
    QTimer m_longPressTimer;
};

} // namespace quillion::features

namespace quillion {
using namespace features;
}
