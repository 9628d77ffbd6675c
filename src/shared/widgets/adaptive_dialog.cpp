#include "shared/widgets/adaptive_dialog.h"

#include "utils/breakpoints.h"
#include "utils/theme.h"

#include <QCloseEvent>
#include <QCoro/QCoroSignal>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace quillion::shared {

void DialogResult::complete(const QVariant &value)
{
    if (m_done)
        return;
    m_done = true;
    m_value = value;
    // Queued: a waiting coroutine must not resume inside the dialog's
    // destructor or inside the slot that closed it.
    QMetaObject::invokeMethod(this, [this] { Q_EMIT finished(m_value); }, Qt::QueuedConnection);
}

namespace {
// The box is painted with the surface colour so the content may stay transparent.
class DialogSurface : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), AdaptiveDialog::surfaceColor()); }
};

// The pixels fully inside a rounded rectangle of the given size. The box is
// masked to these; the dialog paints the anti-aliased edge around them, so the
// corners stay smooth while the content paints like any other widget.
QRegion innerRoundedRegion(QSize size, int r)
{
    const int w = size.width(), h = size.height();
    r = std::min({r, w / 2, h / 2});
    if (r <= 0)
        return QRegion(0, 0, w, h);
    QRegion region(0, r, w, h - 2 * r);
    for (int y = 0; y < r; ++y) {
        // The pixel's outer corner decides: it must lie within the arc.
        const double dy = r - y;
        const int x0 = int(std::ceil(r - std::sqrt(std::max(0.0, double(r) * r - dy * dy))));
        region += QRect(x0, y, w - 2 * x0, 1);
        region += QRect(x0, h - 1 - y, w - 2 * x0, 1);
    }
    return region;
}

QCoro::Task<QVariant> awaitResult(std::shared_ptr<DialogResult> result)
{
    if (!result->isDone())
        co_await qCoro(result.get(), &DialogResult::finished);
    co_return result->value();
}
} // namespace

AdaptiveDialog::AdaptiveDialog(QWidget *root, QWidget *content)
    : RootOverlay(root, OverlayLayer::dialog), m_content(content), m_box(new DialogSurface(this))
{
    setFocusPolicy(Qt::StrongFocus);
    auto *layout = new QVBoxLayout(m_box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(content);
    layoutBox();
    show();
    // Focus the first control of the content, else the dialog itself.
    QWidget *target = this;
    for (QWidget *w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain()) {
        if (isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(this) && w->isEnabled()) {
            target = w;
            break;
        }
    }
    takeFocus(target);
    fadeIn(fadeMs);
}

AdaptiveDialog::~AdaptiveDialog()
{
    if (!m_result->isDone()) {
        m_result->complete({});
        Q_EMIT finished({});
    }
}

QColor AdaptiveDialog::surfaceColor()
{
    const ColorScheme &c = AppTheme::scheme();
    return tintColor(c.surface, 0.06, c.surfaceTint);
}

AdaptiveDialog *AdaptiveDialog::of(const QWidget *w)
{
    for (QWidget *p = w ? w->parentWidget() : nullptr; p; p = p->parentWidget()) {
        if (auto *d = qobject_cast<AdaptiveDialog *>(p))
            return d;
    }
    return nullptr;
}

QCoro::Task<QVariant> AdaptiveDialog::result() const { return awaitResult(m_result); }

void AdaptiveDialog::dismiss(const QVariant &value)
{
    if (m_result->isDone())
        return;
    m_result->complete(value);
    Q_EMIT finished(value);
    fadeOutAndDelete(fadeMs);
}

void AdaptiveDialog::layoutBox()
{
    // Wider than "MOBILE": a box; otherwise the whole window, like a page.
    m_fullWindow = !isLargerThan(BreakpointNames::mobile, width());
    if (m_fullWindow) {
        m_box->setGeometry(rect());
    } else {
        const int w = std::max(0, std::min(int(boxWidth), width() - 2 * insetH));
        const int h = std::max(0, std::min(int(boxHeight), height() - 2 * insetV));
        m_box->setGeometry((width() - w) / 2, (height() - h) / 2, w, h);
    }
    if (m_fullWindow)
        m_box->clearMask();
    else
        m_box->setMask(innerRoundedRegion(m_box->size(), radius));
    update();
}

void AdaptiveDialog::resizeEvent(QResizeEvent *) { layoutBox(); }

void AdaptiveDialog::paintEvent(QPaintEvent *)
{
    if (m_fullWindow)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), barrierColor());
    // A soft shadow under the box.
    const QRectF box = m_box->geometry();
    for (int i = 12; i >= 1; i -= 2) {
        QPainterPath s;
        s.addRoundedRect(box.adjusted(-i / 2.0, -i / 2.0 + 4, i / 2.0, i / 2.0 + 4), radius + i / 2.0, radius + i / 2.0);
        p.fillPath(s, QColor(0, 0, 0, 10));
    }
    // The box's smooth edge, around the pixels its mask keeps, in the
    // content's own background when it fills one.
    QColor edgeColor = surfaceColor();
    const QBrush fill = m_content->palette().brush(m_content->backgroundRole());
    if (m_content->autoFillBackground() && fill.style() == Qt::SolidPattern && fill.isOpaque())
        edgeColor = fill.color();
    QPainterPath edge;
    edge.addRoundedRect(box, radius, radius);
    p.fillPath(edge, edgeColor);
}

void AdaptiveDialog::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        dismiss();
        return;
    }
    event->ignore();
}

void AdaptiveDialog::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    if (!m_fullWindow && !m_box->geometry().contains(event->position().toPoint()))
        dismiss();
}

void AdaptiveDialog::closeEvent(QCloseEvent *event)
{
    event->ignore();
    dismiss();
}

bool AdaptiveDialog::focusNextPrevChild(bool next)
{
    // Tab cycles through the dialog's own controls, never into the page below.
    QList<QWidget *> chain;
    for (QWidget *w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain()) {
        if (isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(this) && w->isEnabled())
            chain << w;
    }
    if (chain.isEmpty())
        return true;
    const qsizetype at = chain.indexOf(focusWidget());
    const qsizetype n = chain.size();
    const qsizetype to = at < 0 ? (next ? 0 : n - 1) : (at + (next ? 1 : -1) + n) % n;
    chain.at(to)->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

} // namespace quillion::shared
