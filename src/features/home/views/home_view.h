#pragma once

#include <QCoro/QCoroTask>
#include <QWidget>
#include <memory>

namespace quillion::shared {
class FadeSlideTransition;
class RunAnimation;
}
namespace quillion { using namespace shared; }

namespace quillion::features {
class HomeController;
class HomeSessionKeeper;
class HomeViewNavigatorBody;
class HomeViewNotesSidebar;
class HomeViewSideBar;
class HomeViewSideMenu;
class HomeViewSmallScreenAppbar;
class HomeContext;

// The whole application frame. Small windows (below 600): an app bar over
// the tabs, with the side menu and side bar sliding in over them. Wider ones:
// the side menu, the resizable side bar and the tabs side by side. The notes
// panel lies over the side menu and side bar.
class HomeView : public QWidget {
    Q_OBJECT
public:
    enum class WidthClass { small, medium, large };

    HomeView(HomeContext &registry, QWidget *parent = nullptr);
    ~HomeView() override;

    static WidthClass widthClassOf(int width);
    WidthClass widthClass() const { return m_widthClass; }
    // Height shared by the side bar's title and the tab bar, so their lower edges meet.
    static int titleBarHeight(WidthClass widthClass) { return widthClass == WidthClass::small ? 55 : 45; }

    std::shared_ptr<HomeController> controller() const { return m_home; }
    HomeViewSmallScreenAppbar *appBar() const { return m_appBar; }
    HomeViewSideMenu *sideMenu() const { return m_sideMenu; }
    HomeViewSideBar *sideBar() const { return m_sideBar; }
    HomeViewNavigatorBody *body() const { return m_body; }
    HomeViewNotesSidebar *notesSidebar() const { return m_notes; }
    HomeSessionKeeper *session() const { return m_session; }
    // Holds the side menu and side bar; on small windows it fades and slides.
    FadeSlideTransition *sideMenuLayer() const { return m_menuLayer; }

    // The stops Tab visits, in order (see focus_regions.h).
    QList<QWidget *> focusStops() const;

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void relayout();
    void syncSideMenuLayer();
    void followSideMenuProgress(double value);
    QCoro::Task<void> handleBackRequest();

    HomeContext &m_registry;
    std::shared_ptr<HomeController> m_home;
    HomeSessionKeeper *m_session;
    WidthClass m_widthClass = WidthClass::large;
    bool m_laidOut = false;
    HomeViewSmallScreenAppbar *m_appBar;
    QWidget *m_stage;
    HomeViewNavigatorBody *m_body;
    QWidget *m_menuPanel;
    HomeViewSideMenu *m_sideMenu;
    HomeViewSideBar *m_sideBar;
    FadeSlideTransition *m_menuLayer;
    RunAnimation *m_menuRun;
    HomeViewNotesSidebar *m_notes;
};

} // namespace quillion::features

namespace quillion {
using namespace features;
}
