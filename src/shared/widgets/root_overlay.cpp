/*
 * Keeps overlay widgets above a root widget's other children and fades them by covering them with
 * a picture of what lies beneath. An event filter on the root drives the geometry and the stacking
 * order, which is rebuilt from a layer number stored as a property on each overlay. A single
 * animation serves both fades and feeds setFadeOpacity, which creates, refreshes and removes the
 * veil. Closing gives the focus back first, then fades, then deletes the overlay.
 */
#include "shared/widgets/root_overlay.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <algorithm>

namespace quillion::shared {

namespace {
const char *const layerProperty = "quillionOverlayLayer";

// Covers the overlay with a picture of what lies below it; painting that
// picture at 1 - t over the fully drawn overlay gives the overlay at t.
class FadeVeil : public QWidget {
public:
    explicit FadeVeil(QWidget *parent) : QWidget(parent)
    {
        // The veil lies on top of the overlay during a fade; clicks have to reach the overlay
        // through it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
    }
    void setPicture(const QPixmap &picture)
    {
        m_picture = picture;
        update();
    }
    void setCover(double cover)
    {
        if (cover == m_cover)
            return;
        m_cover = cover;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setOpacity(m_cover);
        p.drawPixmap(0, 0, m_picture);
    }

private:
    QPixmap m_picture;
    double m_cover = 1;
};
} // namespace

RootOverlay::RootOverlay(QWidget *root, OverlayLayer layer) : QWidget(root), m_root(root), m_layer(layer)
{
    Q_ASSERT(root);
    // restack finds overlays by this property, so it has to be set before the call below.
    setProperty(layerProperty, int(layer));
    // Mouse events the overlay leaves unhandled must not travel on to the root.
    setAttribute(Qt::WA_NoMousePropagation);
    root->installEventFilter(this);
    connect(&m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) { setFadeOpacity(v.toDouble()); });
    setGeometry(root->rect());
    restack(root);
}

RootOverlay::~RootOverlay()
{
    if (m_root)
        m_root->removeEventFilter(this);
}

void RootOverlay::restack(QWidget *root)
{
    QList<QWidget *> overlays;
    for (QObject *o : root->children()) {
        auto *w = qobject_cast<QWidget *>(o);
        if (w && !w->isWindow() && w->property(layerProperty).isValid())
            overlays << w;
    }
    // children() lists siblings bottom to top; keep that order within a layer.
    std::stable_sort(overlays.begin(), overlays.end(), [](QWidget *a, QWidget *b) {
        return a->property(layerProperty).toInt() < b->property(layerProperty).toInt();
    });
    // raise() reorders the root's children, hence the separate list. Raising from the lowest layer
    // up leaves the highest on top.
    for (QWidget *w : overlays)
        w->raise();
}

void RootOverlay::relayout()
{
    if (!m_root)
        return;
    setGeometry(geometryIn(m_root->rect()));
    // The veil exists only during a fade; its picture has the old size by now and is taken anew.
    if (auto *veil = static_cast<FadeVeil *>(m_veil.data())) {
        veil->setGeometry(rect());
        veil->setPicture(snapshotBelow());
    }
}

QPixmap RootOverlay::snapshotBelow() const
{
    const qreal dpr = devicePixelRatioF();
    QPixmap picture(size() * dpr);
    picture.setDevicePixelRatio(dpr);
    picture.fill(Qt::transparent);
    if (!m_root || size().isEmpty())
        return picture;
    const QRect area = geometry();
    // Only the root's own background: drawing its children here would include this overlay. They
    // follow one by one below.
    m_root->render(&picture, QPoint(), QRegion(area), QWidget::DrawWindowBackground);
    // children() lists siblings bottom to top: stop at this overlay.
    for (QObject *o : m_root->children()) {
        if (o == this)
            break;
        auto *w = qobject_cast<QWidget *>(o);
        if (!w || w->isWindow() || !w->isVisible())
            continue;
        const QRect part = area & w->geometry();
        // The target offset is in the overlay's coordinates, the region in the sibling's. With the
        // overlay at (100, 50) and a larger sibling at (80, 40), drawing goes to (0, 0) from the
        // sibling's (20, 10). Without DrawWindowBackground a see-through sibling stays
        // see-through.
        if (!part.isEmpty())
            w->render(&picture, part.topLeft() - area.topLeft(), QRegion(part.translated(-w->pos())),
                      QWidget::DrawChildren);
    }
    return picture;
}

bool RootOverlay::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_root) {
        if (event->type() == QEvent::Resize)
            relayout();
        else if (event->type() == QEvent::ChildAdded)
            // A page added later must not cover the overlays.
            QMetaObject::invokeMethod(this, [this] { if (m_root) restack(m_root); }, Qt::QueuedConnection);
    }
    return QWidget::eventFilter(watched, event);
}

void RootOverlay::setFadeOpacity(double opacity)
{
    auto *veil = static_cast<FadeVeil *>(m_veil.data());
    if (opacity >= 1) {
        // Deleting the veil clears m_veil as well, and a null veil is harmless here.
        delete veil;
        return;
    }
    if (!veil) {
        veil = new FadeVeil(this);
        m_veil = veil;
        m_veilStale = true;
    }
    // The picture is rendered once per fade, not at each step.
    if (m_veilStale) {
        m_veilStale = false;
        veil->setGeometry(rect());
        veil->setPicture(snapshotBelow());
        veil->show();
    }
    // Children added since must stay under it.
    veil->raise();
    // Opacity 0.25 leaves the picture at 0.75; a value below 0 counts as 0.
    veil->setCover(1 - std::max(0.0, opacity));
}

void RootOverlay::fadeIn(int ms)
{
    m_fade.stop();
    m_fade.setStartValue(0.0);
    m_fade.setEndValue(1.0);
    m_fade.setDuration(ms);
    m_veilStale = true;
    // Covers the overlay fully before the animation's first step, so it does not flash up.
    setFadeOpacity(0);
    m_fade.start();
}

void RootOverlay::fadeOutAndDelete(int ms)
{
    // A second call would connect the deletion again and restart the fade.
    if (m_closing)
        return;
    m_closing = true;
    restoreFocus();
    // A fade-in cut short is reversed from where it stands, in proportion: at 0.4 with ms = 150
    // the way out takes 60 ms.
    const double from = m_fade.state() == QAbstractAnimation::Running ? m_fade.currentValue().toDouble() : 1.0;
    m_fade.stop();
    m_fade.setStartValue(from);
    m_fade.setEndValue(0.0);
    m_fade.setDuration(std::max(1, int(ms * from)));
    // What lies below may have changed while the overlay was up.
    m_veilStale = true;
    // Connected only on closing, so the end of a fade-in deletes nothing. The deletion is deferred
    // because m_fade, a member, is still emitting here.
    connect(&m_fade, &QVariantAnimation::finished, this, [this] {
        hide();
        deleteLater();
    });
    m_fade.start();
}

void RootOverlay::takeFocus(QWidget *target)
{
    QWidget *current = QApplication::focusWidget();
    // With the window inactive the application has no focus widget, but the window still remembers
    // its own.
    if (!current && m_root)
        current = m_root->window()->focusWidget();
    if (current && !isAncestorOf(current))
        m_previousFocus = current;
    m_tookFocus = true;
    target->setFocus(Qt::OtherFocusReason);
}

void RootOverlay::inheritPreviousFocus(const RootOverlay *below)
{
    // Call this after the overlay has taken the focus: the place it recorded itself may lie inside
    // the overlay below, and a later takeFocus could overwrite the inherited one.
    if (below && below->m_tookFocus)
        m_previousFocus = below->m_previousFocus;
}

void RootOverlay::restoreFocus()
{
    if (!m_tookFocus)
        return;
    m_tookFocus = false;
    QWidget *current = m_root ? m_root->window()->focusWidget() : nullptr;
    // Focus that has meanwhile moved outside the overlay is left where it is.
    const bool focusIsOurs = !current || current == this || isAncestorOf(current);
    if (focusIsOurs) {
        if (m_previousFocus)
            m_previousFocus->setFocus(Qt::OtherFocusReason);
        else if (current)
            current->clearFocus();
    }
}

} // namespace quillion::shared
