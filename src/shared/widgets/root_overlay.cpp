#include "shared/widgets/root_overlay.h"

#include <QApplication>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <algorithm>

namespace {
const char *const layerProperty = "quillionOverlayLayer";
}

RootOverlay::RootOverlay(QWidget *root, OverlayLayer layer) : QWidget(root), m_root(root), m_layer(layer)
{
    Q_ASSERT(root);
    setProperty(layerProperty, int(layer));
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
    for (QWidget *w : overlays)
        w->raise();
}

void RootOverlay::relayout()
{
    if (m_root)
        setGeometry(geometryIn(m_root->rect()));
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
    auto *effect = qobject_cast<QGraphicsOpacityEffect *>(graphicsEffect());
    if (opacity >= 1) {
        if (effect)
            setGraphicsEffect(nullptr);
        return;
    }
    if (!effect) {
        effect = new QGraphicsOpacityEffect(this);
        setGraphicsEffect(effect);
    }
    effect->setOpacity(opacity);
}

void RootOverlay::fadeIn(int ms)
{
    m_fade.stop();
    m_fade.setStartValue(0.0);
    m_fade.setEndValue(1.0);
    m_fade.setDuration(ms);
    setFadeOpacity(0);
    m_fade.start();
}

void RootOverlay::fadeOutAndDelete(int ms)
{
    if (m_closing)
        return;
    m_closing = true;
    restoreFocus();
    const double from = m_fade.state() == QAbstractAnimation::Running ? m_fade.currentValue().toDouble() : 1.0;
    m_fade.stop();
    m_fade.setStartValue(from);
    m_fade.setEndValue(0.0);
    m_fade.setDuration(std::max(1, int(ms * from)));
    connect(&m_fade, &QVariantAnimation::finished, this, [this] {
        hide();
        deleteLater();
    });
    m_fade.start();
}

void RootOverlay::takeFocus(QWidget *target)
{
    QWidget *current = QApplication::focusWidget();
    if (!current && m_root)
        current = m_root->window()->focusWidget();
    if (current && !isAncestorOf(current))
        m_previousFocus = current;
    m_tookFocus = true;
    target->setFocus(Qt::OtherFocusReason);
}

void RootOverlay::inheritPreviousFocus(const RootOverlay *below)
{
    if (below && below->m_tookFocus)
        m_previousFocus = below->m_previousFocus;
}

void RootOverlay::restoreFocus()
{
    if (!m_tookFocus)
        return;
    m_tookFocus = false;
    QWidget *current = m_root ? m_root->window()->focusWidget() : nullptr;
    const bool focusIsOurs = !current || current == this || isAncestorOf(current);
    if (focusIsOurs) {
        if (m_previousFocus)
            m_previousFocus->setFocus(Qt::OtherFocusReason);
        else if (current)
            current->clearFocus();
    }
}
