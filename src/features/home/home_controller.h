#pragma once

#include "features/home/home_session.h"
#include "features/home/home_state.h"
#include "features/home/tab_controller.h"
#include "utils/navigation.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QHash>
#include <QTimer>
#include <optional>

namespace quillion::features {
class HomePlugins;

// Owns the home screen's model: the side-menu destination, the two panels and
// the topic tabs with their histories, plus the tab controller whose count is
// always the number of topic tabs plus one (position 0 is the navigator).
class HomeController : public QObject, public NavigationController {
    Q_OBJECT
public:
    static constexpr int backPressWindowMs = 2000;

    HomeController(EventBus &eventBus, const HomePlugins &plugins, QObject *parent = nullptr);
    ~HomeController() override;

    const HomeState &state() const { return m_state; }

    void openTopic(int topicId, bool newTab = false);
    void openTopicOnNewTab(int topicId);
    void openNoteTopic(int topicId);
    // A link followed inside a page: the page's own tab (the current one)
    // takes the topic into its history. Without a current topic tab it is
    // openTopic.
    void openLinkedTopic(int topicId);

    void removeTopicTab(int index); // index into openedTabs
    // Closes the tabs showing the topic; when none shows it, the first tab
    // whose history holds it.
    void removeTopicTabById(int id);
    void closeCurrentTab();

    void changeOpenedTopicIndex(int index);
    bool canTopicGoBack() const;
    bool canTopicGoForward() const;
    void openedTopicGoBack();
    void openedTopicGoForward();

    bool canGoToPreviousTab() const;
    bool canGoToNextTab() const;
    void previousTab();
    void nextTab();

    // A new tab controller owned by this one; the position defaults to the last tab.
    TabController *getTabController(int count, std::optional<int> initialPosition = std::nullopt);
    // Null until the home view has called setTickerProvider.
    TabController *tabController() const { return m_tabController; }
    // Current tab position, 0 when there is no tab controller yet.
    int currentPosition() const;
    void setTickerProvider(QObject *homeView);

    void onDestinationSelected(int index);
    // Selects the destination a feature added under key; an unknown key changes nothing.
    void selectDestination(const QString &key);
    // Whether the destination that shows searches is the one selected.
    bool searchShown() const;
    void toggleSideBar(std::optional<bool> value = std::nullopt);
    void toogleNotesSidebar(std::optional<bool> value = std::nullopt);
    void search(const QString &query);
    // The keyboard goes back to the current tab's page (the side menu
    // overlay closes).
    void focusPage();
    void translate(const Translation &translation);

    // Whether the application may close on a back request.
    QCoro::Task<bool> onWillPop();

    // Reading places: the scroll offset of each history entry of each tab,
    // kept beside the state (they change with every scroll and are no part
    // of what the screen shows).
    void rememberPlace(int tabKey, int historyIndex, int place);
    int place(int tabKey, int historyIndex) const;
    // The tabs, histories, current tab and places, asking the pages for
    // their places first.
    HomeSession session();
    // Opens the tabs of an earlier run; does nothing once a tab is open.
    void restoreSession(const HomeSession &session);

Q_SIGNALS:
    void stateChanged();
    // The tab controller was replaced (openedTabs changed, or a new ticker provider).
    void tabControllerChanged();
    // The current position changed, with or without a replacement.
    void currentTabChanged(int position);
    // The tabs are about to change, or their places are read: pages report
    // their places now (rememberPlace), synchronously.
    void placesWanted();
    // The home screen puts the focus in the current page.
    void pageFocusWanted();

protected:
    QString controllerName() const override { return QStringLiteral("HomeController"); }

private:
    void replaceTabController(TabController *controller);
    void setState(HomeState next);
    void setOpenedTabs(QList<OpenedTab> tabs);
    void appendToHistory(QList<OpenedTab> &tabs, int holder, int topicId) const;
    void showTabs(QList<OpenedTab> tabs, int target);

    const HomePlugins &m_plugins;
    HomeState m_state;
    QPointer<QObject> m_tickerProvider;
    QPointer<TabController> m_tabController;
    int m_backPressCount = 0;
    int m_nextTabKey = 1;
    QHash<quint64, int> m_places;
    QTimer m_backPressTimer;
};

} // namespace quillion::features

namespace quillion {
using namespace features;
}
