#pragma once

#include "features/home/views/home_view_tab_bar.h"

#include <QWidget>
#include <memory>

class QStackedWidget;

namespace quillion::features {
class HomeContext;
class HomeController;

// The tab bar over the tab pages: the navigator, then one topic page per tab.
class HomeViewNavigatorBody : public QWidget {
    Q_OBJECT
public:
    HomeViewNavigatorBody(HomeContext &registry, std::shared_ptr<HomeController> home, QWidget *parent = nullptr);

    void setTitleBarHeight(int height);
    HomeViewTabBar *tabBar() const { return m_tabBar; }
    QStackedWidget *pages() const { return m_pages; }
    QWidget *currentPage() const;

private:
    void syncPages();
    void showCurrent();
    void focusCurrentPage();
    // Tells the controller how far each topic page is scrolled.
    void recordPlaces();

    HomeContext &m_registry;
    std::shared_ptr<HomeController> m_home;
    HomeViewTabBar *m_tabBar;
    QStackedWidget *m_pages;
    QList<int> m_pageTopics;
    // The tab key and history index each topic page shows, parallel to m_pageTopics.
    QList<std::pair<int, int>> m_pageEntries;
};

} // namespace quillion::features

namespace quillion {
using namespace features;
}
