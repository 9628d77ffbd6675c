/*
 * Lays out the frame of the home screen and switches it between a narrow and a wide arrangement.
 * The constructor builds the parts, ties them to the shared controller, lays them out once and
 * then restores the session. Resizes and changes of the side bar's width go through relayout,
 * which places the parts by width class and ends in syncSideMenuLayer; state changes call that
 * method directly. On small windows it runs an animation whose values followSideMenuProgress
 * applies. Tab order comes from region numbers set as properties on the parts, and the Back key
 * asks the controller before the window is closed.
 */
#include "features/home/views/home_view.h"
#include "features/home/focus_regions.h"
#include "features/home/home_context.h"
#include "features/home/home_plugins.h"
#include "features/home/home_session_keeper.h"
#include "utils/event_bus.h"
#include "features/home/home_controller.h"
#include "features/home/views/home_view_navigator_body.h"
#include "features/home/views/home_view_notes_sidebar.h"
#include "features/home/views/home_view_side_bar.h"
#include "features/home/views/home_view_side_menu.h"
#include "features/home/views/home_view_small_screen_appbar.h"
#include "shared/services/local_storage.h"
#include "shared/widgets/adaptive_navigator.h"
#include "shared/widgets/fade_slide_transition.h"
#include "shared/widgets/run_animation.h"
#include "utils/breakpoints.h"
#include "utils/run_async.h"
#include "utils/theme.h"

#include <QApplication>
#include <QHash>
#include <QPointer>
#include <QStackedWidget>
#include <QShortcut>
#include <QTimer>
#include <algorithm>

namespace quillion::features {

namespace {
// The side menu next to the side bar, the side bar taking what the menu leaves.
class MenuPanel : public QWidget {
public:
    MenuPanel() { setObjectName(QStringLiteral("sideMenuPanel")); }
    // Has to be called before the panel is first resized or placed, because place uses both
    // pointers.
    void setParts(HomeViewSideMenu *menu, HomeViewSideBar *bar)
    {
        m_menu = menu;
        m_bar = bar;
        menu->setParent(this);
        bar->setParent(this);
    }
    void place()
    {
        const int rail = m_menu->railWidth();
        m_menu->setGeometry(0, 0, rail, height());
        // With a rail of 80 in a panel 360 wide the bar starts at 80 and gets 280. A panel
        // narrower than the rail gives the bar width 0, not a negative one.
        m_bar->setGeometry(rail, 0, std::max(0, width() - rail), height());
    }

protected:
    void resizeEvent(QResizeEvent *) override { place(); }

private:
    HomeViewSideMenu *m_menu = nullptr;
    HomeViewSideBar *m_bar = nullptr;
};
}

HomeView::HomeView(HomeContext &registry, QWidget *parent)
    : QWidget(parent), m_registry(registry), m_home(registry.homeController())
{
    setObjectName(QStringLiteral("homeView"));
    setAutoFillBackground(true);
    AppTheme::follow(this, [this] { setPalette(AppTheme::palette()); });
    m_session = new HomeSessionKeeper(m_home, registry.localStorage(), registry.homePlugins(), this);
    m_home->setTickerProvider(this);

    m_appBar = new HomeViewSmallScreenAppbar(m_home, this);
    m_stage = new QWidget(this);
    m_stage->setObjectName(QStringLiteral("homeStage"));
    m_body = new HomeViewNavigatorBody(registry, m_home, m_stage);

    auto *panel = new MenuPanel;
    m_menuPanel = panel;
    m_sideMenu = new HomeViewSideMenu(registry, m_home);
    m_sideBar = new HomeViewSideBar(registry, m_home);
    panel->setParts(m_sideMenu, m_sideBar);
    m_menuLayer = new FadeSlideTransition(m_menuPanel, QPointF(-0.1, 0), QPointF(0, 0), m_stage);
    m_menuLayer->setObjectName(QStringLiteral("sideMenuLayer"));
    m_menuRun = new RunAnimation(m_home->state().sideMenuOpen, this);
    connect(m_menuRun, &RunAnimation::valueChanged, this, &HomeView::followSideMenuProgress);

    m_notes = new HomeViewNotesSidebar(registry, m_home, m_stage);

    connect(m_home.get(), &HomeController::stateChanged, this, &HomeView::syncSideMenuLayer);
    // A drag on the handle only changes the stored width; relayout turns that into real geometry.
    connect(m_sideBar, &HomeViewSideBar::storedWidthChanged, this, &HomeView::relayout);

    // A system back request (the Back key) asks the controller first.
    auto *back = new QShortcut(QKeySequence(Qt::Key_Back), this);
    connect(back, &QShortcut::activated, this, [this] { runDetached(handleBackRequest()); });

    m_appBar->setProperty(focusRegionProperty, int(appBarRegion));
    m_sideMenu->setProperty(focusRegionProperty, int(sideMenuRegion));
    m_sideBar->setProperty(focusRegionProperty, int(sideBarRegion));
    // The same region as the side bar, which this panel covers, so Tab reaches the notes at that
    // point of the order.
    m_notes->setProperty(focusRegionProperty, int(sideBarRegion));
    m_body->tabBar()->setProperty(focusRegionProperty, int(tabBarRegion));
    m_body->pages()->setProperty(focusRegionProperty, int(pageRegion));

    relayout();
    // The tabs of the last run come back once the page can show them.
    m_session->restore();
}

HomeView::~HomeView() = default;

HomeView::WidthClass HomeView::widthClassOf(int width)
{
    if (isSmallScreen(width))
        return WidthClass::small;
    return isMediumScreen(width) ? WidthClass::medium : WidthClass::large;
}

void HomeView::resizeEvent(QResizeEvent *) { relayout(); }

void HomeView::relayout()
{
    const WidthClass widthClass = widthClassOf(width());
    // The first layout counts as a change. m_widthClass starts as large, so a window that opens
    // large would otherwise never get the settings of its class.
    const bool classChanged = widthClass != m_widthClass || !m_laidOut;
    const bool small = widthClass == WidthClass::small;
    // Skipped on the first layout, since the constructor has already handed the view over. The new
    // class is stored before the call, so code that runs because of it reads the right one.
    if (m_laidOut && widthClass != m_widthClass) {
        m_widthClass = widthClass;
        // The window metrics changed class: hand the controller the view again.
        m_home->setTickerProvider(this);
    }
    m_widthClass = widthClass;
    m_laidOut = true;

    // Done before any geometry is set, because the menu width below is read from the side menu
    // after it has been told its screen class.
    if (classChanged) {
        m_sideMenu->setSmallScreen(small);
        m_sideBar->setResizable(!small);
        m_sideBar->setTitleBarHeight(titleBarHeight(widthClass));
        m_body->setTitleBarHeight(titleBarHeight(widthClass));
        m_appBar->setVisible(small);
    }

    const int top = small ? HomeViewSmallScreenAppbar::barHeight : 0;
    m_appBar->setGeometry(0, 0, width(), HomeViewSmallScreenAppbar::barHeight);
    m_stage->setGeometry(0, top, width(), std::max(0, height() - top));
    const QRect stage = m_stage->rect();

    if (small) {
        m_body->setGeometry(stage);
        m_menuLayer->setGeometry(stage);
        m_notes->setGeometry(stage);
    } else {
        // The side bar's stored width is limited to what this window can show; the stored value
        // itself stays as it is, so a wider window can bring it back.
        const int menuWidth = m_sideMenu->railWidth() + HomeViewSideBar::shownWidth(m_sideBar->storedWidth(), width())
                              + SideBarResizeHandle::handleWidth;
        const QRect menu(0, 0, std::min(menuWidth, stage.width()), stage.height());
        m_menuLayer->setGeometry(menu);
        m_notes->setGeometry(menu);
        // QRect::right() is the last column inside the rectangle, hence the + 1. A menu 380 wide
        // ends at 379, so in a stage of 1000 the body starts at 380 and is 620 wide.
        m_body->setGeometry(menu.right() + 1, 0, std::max(0, stage.width() - menu.width()), stage.height());
    }
    // If the rail's width changes while the panel keeps its size, no resize event arrives, so the
    // parts are placed explicitly.
    static_cast<MenuPanel *>(m_menuPanel)->place();
    // A change of class also changes what the open flag means for the layer, so its visibility and
    // progress are settled again.
    syncSideMenuLayer();
    m_notes->raise();
}

void HomeView::syncSideMenuLayer()
{
    if (m_widthClass != WidthClass::small) {
        // Always shown beside the tabs; the open flag means nothing here.
        m_menuLayer->setAttribute(Qt::WA_TransparentForMouseEvents, false);
        m_menuLayer->setProgress(1);
        m_menuLayer->show();
        return;
    }
    const bool open = m_home->state().sideMenuOpen;
    // On small windows the layer covers the whole stage. Once the menu is told to close, clicks go
    // to the tabs below, even while it is still sliding out.
    m_menuLayer->setAttribute(Qt::WA_TransparentForMouseEvents, !open);
    if (open)
        m_menuLayer->show();
    m_menuRun->setRun(open);
    // A window that was wide leaves the progress at 1. Applying the animation's current value here
    // replaces it without waiting for the next signal.
    followSideMenuProgress(m_menuRun->value());
}

void HomeView::followSideMenuProgress(double value)
{
    // The animation may still be running when the window turns wide; its late values must not fade
    // a layer that has to stay fully shown.
    if (m_widthClass != WidthClass::small)
        return;
    m_menuLayer->setProgress(value);
    // Gone once fully closed; there from the first frame of opening.
    m_menuLayer->setVisible(value > 0 || m_home->state().sideMenuOpen);
}

namespace {
// Walks up from the widget to the nearest marked ancestor, so one property on a part covers
// everything inside it. The root itself is not looked at, and a widget under no marked part gets
// 0.
int focusRegionOf(const QWidget *widget, const QWidget *root)
{
    for (const QWidget *w = widget; w && w != root; w = w->parentWidget()) {
        const QVariant region = w->property(focusRegionProperty);
        if (region.isValid())
            return region.toInt();
    }
    return 0;
}

bool isFocusStop(const QWidget *w)
{
    // A widget with a focus proxy only passes focus on, so it is no stop of its own. The
    // visibility test also leaves out the pages of tabs that are not current.
    return (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy() && w->isVisible() && w->isEnabled();
}
}

QList<QWidget *> HomeView::focusStops() const
{
    // The window's chain gives the order inside a region; it is the order of
    // creation, which puts pages and destinations made later at its end.
    QList<QWidget *> chain;
    // The focus chain is a ring through the whole window, so the walk ends on returning to this
    // widget and skips what lies outside it.
    for (QWidget *w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain()) {
        if (isAncestorOf(w) && isFocusStop(w))
            chain << w;
    }
    QHash<QWidget *, int> regions;
    for (QWidget *w : std::as_const(chain))
        regions.insert(w, focusRegionOf(w, this));
    // The sort must be stable to keep the chain's order inside a region: stops with regions 3, 1,
    // 3, 2 come out as 1, 2, 3, 3, the two 3s in their old order.
    std::stable_sort(chain.begin(), chain.end(), [&](QWidget *a, QWidget *b) { return regions.value(a) < regions.value(b); });
    return chain;
}

bool HomeView::focusNextPrevChild(bool next)
{
    const QList<QWidget *> stops = focusStops();
    if (stops.isEmpty())
        return QWidget::focusNextPrevChild(next);
    QWidget *focused = QApplication::focusWidget();
    qsizetype at = focused ? stops.indexOf(focused) : -1;
    // Focus inside a stop (a field's editor inside its frame) counts as that stop.
    for (qsizetype i = 0; at < 0 && focused && i < stops.size(); ++i) {
        if (stops.at(i)->isAncestorOf(focused))
            at = i;
    }
    qsizetype target;
    // Focus outside the stops enters at the first one for Tab and the last for Backtab. Otherwise
    // the index wraps: with 5 stops, Backtab from 0 gives (0 - 1 + 5) % 5 = 4. Without the added
    // size the remainder would be negative.
    if (at < 0)
        target = next ? 0 : stops.size() - 1;
    else
        target = (at + (next ? 1 : -1) + stops.size()) % stops.size();
    stops.at(target)->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

QCoro::Task<void> HomeView::handleBackRequest()
{
    // The view can be destroyed while the answer is awaited, so it is held by a guarded pointer
    // and tested afterwards. The local shared pointer keeps the controller alive for the same
    // stretch.
    QPointer<HomeView> self(this);
    const std::shared_ptr<HomeController> home = m_home;
    QCoro::Task<bool> answer = home->onWillPop();
    const bool close = co_await std::move(answer);
    if (close && self)
        self->window()->close();
}

} // namespace quillion::features
