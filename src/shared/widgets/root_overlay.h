#pragma once

#include <QPixmap>
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

namespace quillion::shared {

// Bottom to top: dialogs, snack bars, loading overlays, all above the page.
enum class OverlayLayer { dialog = 1, snackBar = 2, loading = 3 };

// A child widget laid over the root window's content (not a window of its
// own): it follows the root's size, keeps its layer's place in the stacking
// order and can fade in and out.
//
// The fades use no QGraphicsEffect: Qt's repaint manager takes the area of an
// opaque descendant (a scroll area's viewport, a widget with an auto-filled
// background) as covered and never repaints it through the effect, so in a
// real window the overlay's content stayed unpainted. Instead the overlay is
// drawn as usual and a veil on top of it shows a picture of what lies below,
// fading out as the overlay fades in.
class RootOverlay : public QWidget {
    Q_OBJECT
public:
    RootOverlay(QWidget *root, OverlayLayer layer);
    ~RootOverlay() override;

    QWidget *root() const { return m_root; }
    OverlayLayer layer() const { return m_layer; }
    bool isClosing() const { return m_closing; }

    // Raises root's overlays above its other children in layer order.
    static void restack(QWidget *root);

    void fadeIn(int ms);
    // For an overlay stacked over another: give the focus back to where the
    // one below took it from.
    void inheritPreviousFocus(const RootOverlay *below);
    // Fades out, then deletes the overlay; input still lands on it meanwhile.
    void fadeOutAndDelete(int ms);

protected:
    // Where the overlay sits inside root's rectangle.
    virtual QRect geometryIn(const QRect &rootRect) const { return rootRect; }
    // 0..1 during fades; the default covers the overlay with the veil.
    virtual void setFadeOpacity(double opacity);
    // What the root shows inside this overlay's rectangle without it and the
    // overlays above it.
    QPixmap snapshotBelow() const;
    void relayout();
    // Moves the keyboard focus to target and remembers where it was, to give
    // it back when the overlay closes.
    void takeFocus(QWidget *target);
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void restoreFocus();

    QPointer<QWidget> m_root;
    OverlayLayer m_layer;
    QPointer<QWidget> m_previousFocus;
    bool m_tookFocus = false;
    bool m_closing = false;
    QVariantAnimation m_fade;
    QPointer<QWidget> m_veil;
    bool m_veilStale = true;
};

} // namespace quillion::shared

namespace quillion {
using namespace shared;
}
