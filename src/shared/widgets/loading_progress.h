#pragma once

#include "utils/navigation_events.h"

#include <QCoreApplication>
#include <QWidget>
#include <memory>

class QLabel;

namespace quillion::shared {
class ElidedLabel;
class ProgressRing;

// The loading overlay's card: an 80 × 80 ring (stroke 2) with "N%" over it
// when the progress is known, a gap of 8 and the message, or "Please wait",
// on at most two lines. Follows the state's changes; at most 400 × 100.
class LoadingProgress : public QWidget {
    Q_OBJECT
public:
    static constexpr int maxWidth = 400;
    static constexpr int maxHeight = 100;
    static constexpr int padding = 8;
    static constexpr int ringSize = 80;
    static constexpr int radius = 12;

    // A null state shows a spinner without a value and "Please wait".
    explicit LoadingProgress(std::shared_ptr<LoadingProgressState> state, QWidget *parent = nullptr);

    static QString defaultMessage() { return QCoreApplication::translate("LoadingProgress", "Please wait"); }
    // "50%" for 0.5 (truncated), empty while the progress is unknown.
    static QString percentText(std::optional<double> progress);

    QString shownPercent() const;
    QString shownMessage() const;
    ProgressRing *ring() const { return m_ring; }
    ElidedLabel *messageLabel() const { return m_message; }
    static QColor cardColor();

    QSize sizeHint() const override;

Q_SIGNALS:
    void contentChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void sync();

    std::shared_ptr<LoadingProgressState> m_state;
    ProgressRing *m_ring;
    QLabel *m_percent;
    ElidedLabel *m_message;
};

} // namespace quillion::shared

namespace quillion {
using namespace shared;
}
