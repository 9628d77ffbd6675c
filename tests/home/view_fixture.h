#pragma once

#include "home_fixture.h"

#include "features/home/home_controller.h"
#include "features/home/views/home_view.h"
#include "features/home/views/home_view_navigator_body.h"

#include <QSet>
#include <memory>

using namespace quillion;

// A home view in a window of the given size over a scratch application.
// Tab labels read their titles from a stand-in topic source: "Topic <id>",
// or a failure for the ids in failing.
struct ViewFixture {
    explicit ViewFixture(bool sawManual = true);
    ~ViewFixture();

    HomeView &show(int width, int height = 800);
    // Tab labels from the stand-in titles (again, after a registry swap).
    void useStandInTitles();
    // The application's seven side-menu entries, each still to come; a
    // feature registered later replaces its own in place.
    void useStandInDestinations();
    HomeController &home() { return *view->controller(); }
    HomeViewTabBar &tabBar() { return *view->body()->tabBar(); }
    QList<HomeViewTab *> tabs() { return tabBar().strip()->tabs(); }
    // Resizes the window so that the tab strip is exactly this wide.
    void setStripWidth(int width);
    // Lets every animation of the home screen finish.
    static void settle();

    HomeFixture base;
    QSet<int> failing;
    std::unique_ptr<HomeView> view;
};

// Opens topics 1..count, each on a new tab.
void openTabs(HomeController &home, int count);
