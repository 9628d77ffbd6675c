#pragma once

#include "features/home/home_state.h"
#include "features/home/tab_controller.h"
#include "utils/navigation.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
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

    void removeTopicTab(int index); // index into openedTabs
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
    void toggleSideBar(std::optional<bool> value = std::nullopt);
    void toogleNotesSidebar(std::optional<bool> value = std::nullopt);
    void search(const QString &query);
    void translate(const Translation &translation);

    // Whether the application may close on a back request.
    QCoro::Task<bool> onWillPop();

Q_SIGNALS:
    void stateChanged();
    // The tab controller was replaced (openedTabs changed, or a new ticker provider).
    void tabControllerChanged();
    // The current position changed, with or without a replacement.
    void currentTabChanged(int position);

protected:
    QString controllerName() const override { return QStringLiteral("HomeController"); }

private:
    void replaceTabController(TabController *controller);
    void setState(HomeState next);
    void setOpenedTabs(QList<OpenedTab> tabs);

    const HomePlugins &m_plugins;
    HomeState m_state;
    QPointer<QObject> m_tickerProvider;
    QPointer<TabController> m_tabController;
    int m_backPressCount = 0;
    QTimer m_backPressTimer;
};

} // namespace quillion::features

namespace quillion {
using namespace features;
}
