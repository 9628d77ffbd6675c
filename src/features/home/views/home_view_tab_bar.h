#pragma once

#include "features/home/views/home_view_tab_strip.h"
#include "shared/widgets/card_without_elevation.h"

#include <limits>
#include <memory>

namespace quillion::shared {
class GlyphButton;
}
namespace quillion { using namespace shared; }

namespace quillion::features {
class HomeContext;
class HomeController;
struct HomeState;

// Back and forward in the current tab's history, the tab strip, and the
// previous-tab and next-tab chevrons.
class HomeViewTabBar : public CardWithoutElevation {
    Q_OBJECT
public:
    static constexpr int minTabWidth = 60;
    static constexpr int maxTabWidth = 200;
    static constexpr int collapsedNavigatorWidth = 50;

    HomeViewTabBar(HomeContext &registry, std::shared_ptr<HomeController> home, QWidget *parent = nullptr);

    // Width of every tab in a strip this wide holding this many topic tabs;
    // the navigator tab is narrower while another tab is current.
    static double tabWidth(double stripWidth, int openedTabs);

    HomeViewTabStrip *strip() const { return m_strip; }
    GlyphButton *backButton() const { return m_back; }
    GlyphButton *forwardButton() const { return m_forward; }
    GlyphButton *previousTabButton() const { return m_previous; }
    GlyphButton *nextTabButton() const { return m_next; }

private:
    void rebuild();
    void syncTabs(const HomeState &state);
    void applyWidths(bool animate);

    HomeContext &m_registry;
    std::shared_ptr<HomeController> m_home;
    GlyphButton *m_back;
    GlyphButton *m_forward;
    GlyphButton *m_previous;
    GlyphButton *m_next;
    HomeViewTabStrip *m_strip;
    // The navigator's tab, first, under a key no topic tab has.
    static constexpr int navigatorKey = std::numeric_limits<int>::min();
    QList<HomeViewTab *> m_tabs;
    QList<int> m_tabKeys; // of m_tabs, one each
    int m_lastCurrent = -1;
};

} // namespace quillion::features

namespace quillion {
using namespace features;
}
