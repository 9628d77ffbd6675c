/*
 * Shows the title and view of the destination selected in the controller, and lets the user drag
 * the bar wider or narrower. On each state change sync compares the rail index with the one last
 * shown and swaps title and view together if it differs. The handle reports small movements that
 * add up in the stored width. The bar does not resize itself: storedWidthChanged tells the owner,
 * which gets the width to use from shownWidth.
 */
#include "features/home/views/home_view_side_bar.h"
#include "features/home/home_context.h"
#include "features/home/home_plugins.h"
#include "utils/event_bus.h"
#include "features/home/home_controller.h"
#include "features/home/menu_items.h"
#include "features/home/views/home_placeholders.h"
#include "shared/widgets/card_without_elevation.h"
#include "shared/widgets/shared_axis_switcher.h"
#include "utils/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>

namespace quillion::features {

SideBarResizeHandle::SideBarResizeHandle(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("sideBarHandle"));
    setFixedWidth(handleWidth);
    setCursor(Qt::SizeHorCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
}

void SideBarResizeHandle::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), AppTheme::scheme().surface);
    // The line stands in the middle column: a handle 9 wide would have it at x 4, with 4 pixels on
    // either side.
    p.fillRect(QRect(width() / 2, 0, 1, height()), AppTheme::scheme().outlineVariant);
}

void SideBarResizeHandle::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    m_dragging = true;
    // Global coordinates are needed because the handle moves with the bar during a drag, which
    // would distort positions measured inside it.
    m_lastX = event->globalPosition().x();
    event->accept();
}

void SideBarResizeHandle::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_dragging)
        return QWidget::mouseMoveEvent(event);
    const double x = event->globalPosition().x();
    const double dx = x - m_lastX;
    // Each step counts from the previous move, not from the press: positions 500, 503, 501 report
    // 3 and then -2.
    m_lastX = x;
    if (dx != 0)
        Q_EMIT dragged(dx);
}

void SideBarResizeHandle::mouseReleaseEvent(QMouseEvent *event)
{
    m_dragging = false;
    QWidget::mouseReleaseEvent(event);
}

HomeViewSideBar::HomeViewSideBar(HomeContext &registry, std::shared_ptr<HomeController> home, QWidget *parent)
    : QWidget(parent), m_registry(registry), m_home(std::move(home))
{
    setObjectName(QStringLiteral("sideBar"));
    setAutoFillBackground(true);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto *column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_title = new SharedAxisSwitcher;
    m_title->setObjectName(QStringLiteral("sideBarTitle"));
    m_titleBar = new CardWithoutElevation(m_title);
    m_titleBar->setFixedHeight(45);
    column->addWidget(m_titleBar);
    m_content = new SharedAxisSwitcher;
    m_content->setObjectName(QStringLiteral("sideBarContent"));
    column->addWidget(m_content, 1);
    row->addLayout(column, 1);

    m_handle = new SideBarResizeHandle(this);
    row->addWidget(m_handle);
    // The sum is not limited here. Dragged past a limit, the stored width goes on following the
    // pointer while shownWidth holds the visible one.
    connect(m_handle, &SideBarResizeHandle::dragged, this, [this](double dx) { setStoredWidth(m_storedWidth + dx); });

    connect(m_home.get(), &HomeController::stateChanged, this, &HomeViewSideBar::sync);
    sync();
}

int HomeViewSideBar::shownWidth(double storedWidth, int windowWidth)
{
    // The other side of the window keeps at least minimumWidth too. In a window too narrow for
    // both, the upper limit is raised to the lower one, since std::clamp needs its bounds in
    // order. With a minimum of 200, a window of 1000 would allow 200 to 800, and one of 300
    // exactly 200.
    const int maximum = std::max(windowWidth - minimumWidth, minimumWidth);
    return std::clamp(int(std::lround(storedWidth)), minimumWidth, maximum);
}

void HomeViewSideBar::setStoredWidth(double width)
{
    // An unchanged width sends no signal, which spares the owner a new layout.
    if (width == m_storedWidth)
        return;
    m_storedWidth = width;
    Q_EMIT storedWidthChanged(width);
}

void HomeViewSideBar::setResizable(bool resizable)
{
    m_handle->setVisible(resizable);
}

// isHidden reports what setResizable asked for. isVisible would also be false while the window
// itself is not shown yet.
bool HomeViewSideBar::isResizable() const { return !m_handle->isHidden(); }

void HomeViewSideBar::setTitleBarHeight(int height)
{
    m_titleBar->setFixedHeight(height);
}

QString HomeViewSideBar::title() const
{
    // Gives an empty string if there is no child or it is not a label.
    auto *label = qobject_cast<QLabel *>(m_title->child());
    return label ? label->text() : QString();
}

QWidget *HomeViewSideBar::destinationView() const { return m_content->child(); }

void HomeViewSideBar::sync()
{
    const int destination = m_home->state().navigationRailIndex;
    // Without this, any state change would rebuild the view and lose what the user had done in it.
    if (destination == m_destination)
        return;
    const bool first = m_destination < 0;
    // Worked out before m_destination is overwritten: going from 3 to 1 is reverse, from 1 to 3 is
    // not.
    const bool reverse = destination < m_destination;
    m_destination = destination;

    auto *title = new QLabel(m_registry.homePlugins().title(destination));
    title->setFont(AppTheme::font(TextStyle::bodyLarge));
    title->setAlignment(Qt::AlignCenter);
    AppTheme::follow(title, [title] {
        title->setStyleSheet(QStringLiteral("color: %1").arg(cssColor(AppTheme::scheme().onSurface)));
    });
    QWidget *view = makeDestinationView(m_registry, destination);
    if (first) {
        // Nothing to animate from on the first build.
        m_title->setChild(title);
        m_content->setChild(view);
        return;
    }
    // Title and view get the same direction, so they move as one.
    m_title->setChild(title, reverse);
    m_content->setChild(view, reverse);
}

} // namespace quillion::features
