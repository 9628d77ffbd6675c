/*
 * Places a row of tabs that may be wider than the widget and scrolls it, by hand or to follow the
 * current tab. Changes of offset end in relayout, which positions the tabs and copies range and
 * value to the scroll bar. Tabs are placed by currentWidth, which moves during an animation, while
 * scrolls are aimed by targetWidth, where the tabs will end up. Scrolling by hand clears
 * m_following; a new current position or scrollToTab sets it again.
 */
#include "features/home/views/home_view_tab_strip.h"
#include "features/home/home_context.h"
#include "features/home/home_controller.h"
#include "features/home/home_plugins.h"
#include "features/home/views/home_placeholders.h"
#include "shared/widgets/elided_label.h"
#include "shared/widgets/glyph_button.h"
#include "utils/event_bus.h"
#include "utils/theme.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace quillion::features {

namespace {
constexpr int kScrollBarHeight = 6;
}

HomeViewTabStrip::HomeViewTabStrip(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("tabStrip"));
    installHomeTabAccessibility();
    setAccessibleName(QCoreApplication::translate("HomeViewTabBar", "Tabs"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_scrollBar = new QScrollBar(Qt::Horizontal, this);
    m_scrollBar->setObjectName(QStringLiteral("tabStripScrollBar"));
    AppTheme::follow(m_scrollBar, [bar = m_scrollBar] {
        bar->setStyleSheet(QStringLiteral(
            "QScrollBar:horizontal { height: %1px; background: transparent; margin: 0; }"
            "QScrollBar::handle:horizontal { background: %2; border-radius: 3px; min-width: 24px; margin: 1px; }"
            "QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }"
            "QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }")
                               .arg(kScrollBarHeight)
                               .arg(cssColor(withOpacity(AppTheme::scheme().onSurface, 0.35))));
    });
    m_scrollBar->hide();
    connect(m_scrollBar, &QScrollBar::valueChanged, this, [this](int value) {
        // relayout blocks the bar's signals while it sets the value, so a value arriving here
        // comes from the bar itself. One equal to the rounded offset is ignored, which keeps 12.4
        // from being cut to 12.
        if (int(std::lround(m_offset)) != value) {
            m_scrollAnimation.stop();
            m_following = false;
            setOffset(value);
        }
    });
    m_scrollAnimation.setDuration(200);
    m_scrollAnimation.setEasingCurve(QEasingCurve::OutCubic);
    // Each step passes through setOffset and is clamped to the content width of that moment, which
    // may still be growing towards its target.
    connect(&m_scrollAnimation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &v) { setOffset(v.toDouble()); });
}

// Only the pointers are stored, so the caller must pass a new list before a tab in the old one is
// destroyed.
void HomeViewTabStrip::setTabs(const QList<HomeViewTab *> &tabs)
{
    m_tabs = tabs;
    relayout();
}

double HomeViewTabStrip::contentWidth() const
{
    double total = 0;
    for (const HomeViewTab *tab : m_tabs)
        total += tab->currentWidth();
    return total;
}

double HomeViewTabStrip::maximumOffset() const { return std::max(0.0, contentWidth() - width()); }

void HomeViewTabStrip::setOffset(double offset)
{
    m_offset = std::clamp(offset, 0.0, maximumOffset());
    relayout();
}

// Targets of 50, 200 and 200 give position 1 the span 50 to 250 and a total of 450. A position
// outside the list gives 0 to 0.
std::pair<double, double> HomeViewTabStrip::targetSpan(int position, double *total) const
{
    double start = 0, end = 0, sum = 0;
    for (int i = 0; i < m_tabs.size(); ++i) {
        if (i == position)
            start = sum;
        sum += m_tabs.at(i)->targetWidth();
        if (i == position)
            end = sum;
    }
    if (total)
        *total = sum;
    return {start, end};
}

void HomeViewTabStrip::setCurrent(int position)
{
    // Setting the same position again does not take the view back from a reader who has scrolled
    // away.
    if (position != m_current)
        m_following = true;
    m_current = position;
}

void HomeViewTabStrip::followCurrent()
{
    // A running scroll has its own goal and is not disturbed. The upper bound matters when the
    // list shrinks: setTabs lays out before setCurrent has replaced the old position.
    if (!m_following || m_scrollAnimation.state() == QAbstractAnimation::Running || m_current < 0
        || m_current >= m_tabs.size())
        return;
    double start = 0;
    for (int i = 0; i < m_current; ++i)
        start += m_tabs.at(i)->currentWidth();
    const double end = start + m_tabs.at(m_current)->currentWidth();
    // In a strip 300 wide at offset 0, a tab from 350 to 500 moves the offset to 200. The start is
    // checked last, so a tab wider than the strip shows its beginning. m_offset is written
    // directly because relayout calls this, and setOffset would call relayout again.
    if (end > m_offset + width())
        m_offset = end - width();
    if (start < m_offset)
        m_offset = start;
}

void HomeViewTabStrip::scrollToTab(int position, bool animate)
{
    m_following = true;
    double total = 0;
    const double end = targetSpan(position, &total).second;
    // With a strip of 300 and targets of 50, 200 and 200, position 2 ends at 450 and gives 150;
    // position 1 ends at 250 and gives -50, raised to 0.
    const double target = std::clamp(end - width(), 0.0, std::max(0.0, total - width()));
    m_scrollAnimation.stop();
    // The old scroll is stopped before this check; otherwise it would carry the view away from an
    // offset that is already right.
    if (std::abs(target - m_offset) < 0.5)
        return;
    if (!animate) {
        m_offset = target;
        relayout();
        return;
    }
    m_scrollAnimation.setStartValue(m_offset);
    m_scrollAnimation.setEndValue(target);
    m_scrollAnimation.start();
}

void HomeViewTabStrip::keepTabVisible(int position)
{
    const auto [start, end] = targetSpan(position);
    // A scroll under way was aimed with the old width: aim again.
    if (m_scrollAnimation.state() == QAbstractAnimation::Running)
        return scrollToTab(position, true);
    // Half a pixel of slack keeps fractional widths from counting as out of view.
    if (start < m_offset - 0.5 || end > m_offset + width() + 0.5)
        scrollToTab(position, false);
}

void HomeViewTabStrip::relayout()
{
    const double maxOffset = maximumOffset();
    followCurrent();
    // During a scroll the next animation step does the clamping, in setOffset.
    if (m_offset > maxOffset && m_scrollAnimation.state() != QAbstractAnimation::Running)
        m_offset = maxOffset;
    const int range = int(std::ceil(maxOffset));
    // The bar takes a row of its own: it never lies over a label.
    const int tabHeight = range > 0 ? height() - kScrollBarHeight : height();
    const int shift = int(std::lround(m_offset));
    double x = 0;
    for (HomeViewTab *tab : std::as_const(m_tabs)) {
        // Edges are rounded rather than widths, so neighbours share an edge without gap or
        // overlap: three tabs of 66.6 get edges at 0, 67, 133 and 200.
        const int left = int(std::lround(x));
        x += tab->currentWidth();
        const int right = int(std::lround(x));
        tab->setGeometry(left - shift, 0, right - left, tabHeight);
    }
    {
        // Unblocked, these calls could emit valueChanged, and the handler would take that for
        // scrolling by hand and stop following the current tab.
        const QSignalBlocker block(m_scrollBar);
        m_scrollBar->setRange(0, range);
        m_scrollBar->setPageStep(width());
        m_scrollBar->setSingleStep(40);
        m_scrollBar->setValue(shift);
    }
    m_scrollBar->setGeometry(0, height() - kScrollBarHeight, width(), kScrollBarHeight);
    m_scrollBar->setVisible(range > 0);
    m_scrollBar->raise();
}

void HomeViewTabStrip::resizeEvent(QResizeEvent *)
{
    // Emitted first, so the tab bar can set the new tab widths before the tabs are placed.
    Q_EMIT resized();
    relayout();
}

void HomeViewTabStrip::wheelEvent(QWheelEvent *event)
{
    const QPoint pixels = event->pixelDelta();
    const QPoint degrees = event->angleDelta();
    double delta = 0;
    // Pixel deltas are used as they are. Otherwise 120 units, one notch of a common wheel, make 60
    // pixels, so -120 moves the offset from 100 to 160. The larger axis counts, which lets a
    // vertical wheel scroll the row sideways.
    if (!pixels.isNull())
        delta = std::abs(pixels.x()) > std::abs(pixels.y()) ? pixels.x() : pixels.y();
    else
        delta = (std::abs(degrees.x()) > std::abs(degrees.y()) ? degrees.x() : degrees.y()) / 120.0 * 60;
    m_scrollAnimation.stop();
    m_following = false;
    setOffset(m_offset - delta);
    event->accept();
}

} // namespace quillion::features
