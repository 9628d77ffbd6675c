#pragma once

#include "shared/widgets/root_overlay.h"

#include <QVariantAnimation>
#include <memory>

namespace quillion::utils {
class LoadingProgressState;
}
namespace quillion { using namespace utils; }

namespace quillion::shared {
class LoadingProgress;

// The loading overlay: a black barrier at 87 % with the LoadingProgress card
// centred on it. The user cannot close it: keys (Escape included), clicks and
// the window's shortcuts all stop here; only hideLoading removes it.
class LoadingOverlay : public RootOverlay {
    Q_OBJECT
public:
    static constexpr int fadeMs = 150;
    static constexpr int resizeMs = 300;

    LoadingOverlay(QWidget *root, std::shared_ptr<LoadingProgressState> state);
    LoadingProgress *progress() const { return m_progress; }
    static QColor barrierColor() { return QColor(0, 0, 0, qRound(0.87 * 255)); }

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void placeCard(QSize size);
    void animateCard();

    LoadingProgress *m_progress;
    QVariantAnimation m_resize;
};

} // namespace quillion::shared

namespace quillion {
using namespace shared;
}
