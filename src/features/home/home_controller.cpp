/*
 * Holds the home screen's state and applies every change through setState, which ignores equal
 * states, asks pages for their reading places when the tabs change, and then signals. Tab
 * operations edit a copy of openedTabs; when tabs are added or removed, a new TabController is
 * installed before the state is set, and its signals follow after. Controller positions run one
 * ahead of openedTabs indexes, because position 0 holds no topic tab. Until setTickerProvider is
 * called there is no controller, and tab operations update the state alone.
 */
#include "features/home/home_controller.h"
#include "features/home/home_plugins.h"
#include "features/home/tab_controller.h"
#include "features/home/home_events.h"

#include <algorithm>

namespace quillion::features {

HomeController::HomeController(EventBus &eventBus, const HomePlugins &plugins, QObject *parent)
    : QObject(parent), NavigationController(&eventBus), m_plugins(plugins)
{
    // onWillPop restarts this timer at each counted press, so the count is cleared 2000 ms after
    // the latest one.
    m_backPressTimer.setSingleShot(true);
    m_backPressTimer.setInterval(backPressWindowMs);
    connect(&m_backPressTimer, &QTimer::timeout, this, [this] { m_backPressCount = 0; });
}

HomeController::~HomeController()
{
    // Deleted here while the members still exist. Left to QObject's own clean-up of children, it
    // would go only after they had been destroyed.
    delete m_tabController.data();
}

int HomeController::currentPosition() const
{
    return m_tabController ? m_tabController->index() : 0;
}

void HomeController::setState(HomeState next)
{
    if (next == m_state)
        return;
    // Emitted while m_state still holds the old tabs, so pages can file their offsets under the
    // old keys and history indexes. A queued slot would run too late for that.
    if (next.openedTabs != m_state.openedTabs)
        Q_EMIT placesWanted();
    m_state = std::move(next);
    Q_EMIT stateChanged();
}

TabController *HomeController::getTabController(int count, std::optional<int> initialPosition)
{
    // With the usual count of tabs plus one, the number of open tabs is itself the position of the
    // last tab.
    return new TabController(count, initialPosition.value_or(int(m_state.openedTabs.size())), this);
}

// Emits neither tabControllerChanged nor currentTabChanged itself. Callers do so once the state
// matches the new controller, so that listeners do not see a count that disagrees with the tabs.
void HomeController::replaceTabController(TabController *controller)
{
    // Views may still be inside a slot of the old one.
    if (m_tabController)
        m_tabController->deleteLater();
    m_tabController = controller;
    connect(controller, &TabController::indexChanged, this, [this](int index) { Q_EMIT currentTabChanged(index); });
}

void HomeController::setTickerProvider(QObject *homeView)
{
    m_tickerProvider = homeView;
    // A repeated call keeps the shown tab: the count must stay tabs + 1 and the
    // position must stay the one on screen.
    const int count = int(m_state.openedTabs.size()) + 1;
    // With three tabs the count is 4: the first call starts at position 3, and a later call made
    // while position 1 is shown stays at 1.
    const int position = m_tabController ? std::min(m_tabController->index(), count - 1) : int(m_state.openedTabs.size());
    replaceTabController(getTabController(count, position));
    Q_EMIT tabControllerChanged();
    Q_EMIT currentTabChanged(m_tabController->index());
}

// With newTab the topic gets a fresh tab at the end, replacing the first tab that shows it now.
// Otherwise it joins the first tab whose history holds it, or failing that the first tab, which
// need not be the current one.
void HomeController::openTopic(int topicId, bool newTab)
{
    toggleSideBar(false);
    QList<OpenedTab> tabs = m_state.openedTabs;
    int target = 0;
    if (newTab) {
        qsizetype shownAt = -1;
        for (qsizetype i = 0; i < tabs.size(); ++i) {
            if (tabs.at(i).openedTopic() == topicId) {
                shownAt = i;
                break;
            }
        }
        OpenedTab fresh;
        fresh.topics = {topicId};
        fresh.key = m_nextTabKey++;
        tabs.append(fresh);
        // The old tab was found before the append, so its index still holds and cannot be the
        // fresh tab's. Opening 5 with tabs showing 5 and 7 gives 5, 7, 5, then 7, 5, and the
        // target is 1.
        if (shownAt >= 0)
            tabs.removeAt(shownAt);
        target = int(tabs.size()) - 1;
    } else {
        qsizetype holder = -1;
        for (qsizetype i = 0; i < tabs.size(); ++i) {
            if (tabs.at(i).topics.contains(topicId)) {
                holder = i;
                break;
            }
        }
        if (holder < 0 && tabs.isEmpty()) {
            OpenedTab fresh;
            fresh.topics = {topicId};
            fresh.key = m_nextTabKey++;
            tabs.append(fresh);
            holder = 0;
        } else {
            if (holder < 0)
                holder = 0;
            appendToHistory(tabs, int(holder), topicId);
        }
        target = int(holder);
    }
    showTabs(std::move(tabs), target);
}

void HomeController::appendToHistory(QList<OpenedTab> &tabs, int holder, int topicId) const
{
    // Forward entries stay: the topic is appended after them.
    QList<int> history = tabs.at(holder).topics;
    history.append(topicId);
    // The new last entry becomes the shown one. History 3, 8, 5 at index 0 plus topic 9 gives 3,
    // 8, 5, 9 at index 3, so going back leads to 5, not to 3.
    tabs[holder] = tabs.at(holder).copyWith(history, int(history.size()) - 1);
}

void HomeController::showTabs(QList<OpenedTab> tabs, int target)
{
    // The new controller is in place before anyone hears of the new list, so
    // the count always matches; it starts at the last tab, then switches.
    const bool hasController = m_tabController;
    if (hasController)
        replaceTabController(getTabController(int(tabs.size()) + 1, int(tabs.size())));
    setOpenedTabs(std::move(tabs));
    if (!hasController)
        return;
    Q_EMIT tabControllerChanged();
    Q_EMIT currentTabChanged(m_tabController->index());
    // target is an index into openedTabs, and the controller's position is one higher.
    m_tabController->animateTo(target + 1);
}

void HomeController::openLinkedTopic(int topicId)
{
    const int position = currentPosition();
    // Past this check the position belongs to a topic tab, so position - 1 below is a valid index
    // into the tabs.
    if (!m_state.currentOpenedTab(position))
        return openTopic(topicId);
    toggleSideBar(false);
    QList<OpenedTab> tabs = m_state.openedTabs;
    appendToHistory(tabs, position - 1, topicId);
    // The count stays, so the controller and the current position stay too.
    setOpenedTabs(std::move(tabs));
}

void HomeController::setOpenedTabs(QList<OpenedTab> tabs)
{
    HomeState::Changes changes;
    changes.openedTabs = std::move(tabs);
    setState(m_state.copyWith(changes));
}

void HomeController::openTopicOnNewTab(int topicId)
{
    openTopic(topicId, true);
}

void HomeController::openNoteTopic(int topicId)
{
    openTopic(topicId, false);
    toogleNotesSidebar(true);
}

void HomeController::removeTopicTab(int index)
{
    if (index < 0 || index >= m_state.openedTabs.size())
        return;
    QList<OpenedTab> tabs = m_state.openedTabs;
    tabs.removeAt(index);
    if (m_tabController) {
        const int current = m_tabController->index();
        // From list index to controller position. Closing index 1, which is position 2, turns
        // current position 3 into 2 and 2 into 1, and leaves 1 alone.
        const int closed = index + 1;
        // The closed tab's left neighbour when it was current; otherwise the
        // same tab stays current, one position further left when the closed
        // tab lay before it.
        const int position = closed <= current ? current - 1 : current;
        replaceTabController(getTabController(int(tabs.size()) + 1, std::max(position, 0)));
    }
    setOpenedTabs(std::move(tabs));
    if (m_tabController) {
        Q_EMIT tabControllerChanged();
        Q_EMIT currentTabChanged(m_tabController->index());
    }
}

void HomeController::removeTopicTabById(int id)
{
    // The tabs showing the topic are the ones whose page failed: they close.
    // Only when none shows it, the first whose history holds it goes.
    bool closed = false;
    // Runs backwards because each removal shifts the later tabs left; the indexes still to be
    // checked stay valid.
    for (qsizetype i = m_state.openedTabs.size() - 1; i >= 0; --i) {
        if (m_state.openedTabs.at(i).openedTopic() == id) {
            removeTopicTab(int(i));
            closed = true;
        }
    }
    if (closed)
        return;
    for (qsizetype i = 0; i < m_state.openedTabs.size(); ++i) {
        if (m_state.openedTabs.at(i).topics.contains(id)) {
            removeTopicTab(int(i));
            return;
        }
    }
}

void HomeController::closeCurrentTab()
{
    const int position = currentPosition();
    // Position 0 has no topic tab, so there is nothing to close.
    if (position != 0)
        removeTopicTab(position - 1);
}

void HomeController::changeOpenedTopicIndex(int index)
{
    const int position = currentPosition();
    const auto tab = m_state.currentOpenedTab(position);
    if (!tab || index < 0 || index >= tab->topics.size())
        return;
    QList<OpenedTab> tabs = m_state.openedTabs;
    // Only the entry shown within the tab changes. The number of tabs is the same, so the
    // controller is not replaced.
    tabs[position - 1] = tab->copyWith(std::nullopt, index);
    setOpenedTabs(std::move(tabs));
}

bool HomeController::canTopicGoBack() const
{
    const auto tab = m_state.currentOpenedTab(currentPosition());
    return tab && tab->index >= 1;
}

bool HomeController::canTopicGoForward() const
{
    const auto tab = m_state.currentOpenedTab(currentPosition());
    return tab && tab->index < tab->topics.size() - 1;
}

void HomeController::openedTopicGoBack()
{
    if (canTopicGoBack())
        changeOpenedTopicIndex(m_state.currentOpenedTab(currentPosition())->index - 1);
}

void HomeController::openedTopicGoForward()
{
    if (canTopicGoForward())
        changeOpenedTopicIndex(m_state.currentOpenedTab(currentPosition())->index + 1);
}

// Position 0 is a stop like the topic tabs, and the walk does not wrap round at either end.
bool HomeController::canGoToPreviousTab() const
{
    return m_tabController && m_tabController->index() > 0;
}

bool HomeController::canGoToNextTab() const
{
    return m_tabController && m_tabController->index() < m_tabController->length() - 1;
}

void HomeController::previousTab()
{
    if (canGoToPreviousTab())
        m_tabController->animateTo(m_tabController->index() - 1);
}

void HomeController::nextTab()
{
    if (canGoToNextTab())
        m_tabController->animateTo(m_tabController->index() + 1);
}

void HomeController::onDestinationSelected(int index)
{
    HomeState::Changes changes;
    changes.navigationRailIndex = index;
    setState(m_state.copyWith(changes));
    // Sent even when the destination was already selected: setState then signals nothing, but
    // listeners still hear of the tap.
    if (EventBus *bus = eventBus())
        bus->emitNew<NavigationRailTappedEvent>();
}

void HomeController::selectDestination(const QString &key)
{
    if (const int index = m_plugins.destinationIndex(key); index >= 0)
        onDestinationSelected(index);
}

bool HomeController::searchShown() const
{
    const int search = m_plugins.searchDestination();
    return search >= 0 && m_state.navigationRailIndex == search;
}

void HomeController::toggleSideBar(std::optional<bool> value)
{
    HomeState::Changes changes;
    changes.sideMenuOpen = value.value_or(!m_state.sideMenuOpen);
    setState(m_state.copyWith(changes));
}

void HomeController::toogleNotesSidebar(std::optional<bool> value)
{
    HomeState::Changes changes;
    changes.notesSidebarOpen = value.value_or(!m_state.notesSidebarOpen);
    setState(m_state.copyWith(changes));
}

void HomeController::search(const QString &query)
{
    // The query is handed over before the destination is switched. Without a search destination
    // the index is negative and the selection stays as it is.
    m_plugins.search(query);
    if (const int destination = m_plugins.searchDestination(); destination >= 0)
        onDestinationSelected(destination);
}

void HomeController::focusPage()
{
    toggleSideBar(false);
    Q_EMIT pageFocusWanted();
}

void HomeController::translate(const Translation &translation)
{
    HomeState::Changes changes;
    changes.translation = std::optional<Translation>(translation);
    setState(m_state.copyWith(changes));
}

// A back request first steps back through the current tab's history and answers false. Once no
// earlier entry is left, a first press shows the hint and a second before the timer runs out
// answers true. The count then starts again from zero, in case the application stays open.
QCoro::Task<bool> HomeController::onWillPop()
{
    if (canTopicGoBack()) {
        openedTopicGoBack();
        co_return false;
    }
    showSnackbar(QStringLiteral("Press back again to exit"));
    ++m_backPressCount;
    m_backPressTimer.start();
    if (m_backPressCount >= 2) {
        m_backPressCount = 0;
        co_return true;
    }
    co_return false;
}

namespace {
// The tab key fills the upper 32 bits and the history index the lower: key 2, index 3 gives 2 *
// 4294967296 + 3 = 8589934595. Casting the index to quint32 first keeps a negative one from
// spreading into the key's half.
quint64 placeKey(int tabKey, int historyIndex) { return (quint64(quint32(tabKey)) << 32) | quint32(historyIndex); }
}

void HomeController::rememberPlace(int tabKey, int historyIndex, int place)
{
    // An offset of zero need not be stored, since place answers 0 for an entry that is not in the
    // map. Removing it also clears an older offset.
    if (place > 0)
        m_places.insert(placeKey(tabKey, historyIndex), place);
    else
        m_places.remove(placeKey(tabKey, historyIndex));
}

int HomeController::place(int tabKey, int historyIndex) const { return m_places.value(placeKey(tabKey, historyIndex)); }

HomeSession HomeController::session()
{
    Q_EMIT placesWanted();
    HomeSession session;
    for (const OpenedTab &tab : m_state.openedTabs) {
        HomeSession::Tab kept;
        kept.topics = tab.topics;
        kept.index = tab.index;
        // One place is written for each history entry, zeros included, because restoreSession
        // matches places to topics by index.
        for (int i = 0; i < tab.topics.size(); ++i)
            kept.places << place(tab.key, i);
        session.tabs << kept;
    }
    session.current = currentPosition();
    return session;
}

void HomeController::restoreSession(const HomeSession &session)
{
    if (!m_state.openedTabs.isEmpty() || session.tabs.isEmpty())
        return;
    QList<OpenedTab> tabs;
    for (const HomeSession::Tab &kept : session.tabs) {
        if (kept.topics.isEmpty())
            continue;
        OpenedTab tab;
        tab.topics = kept.topics;
        // Empty histories were skipped above; one would make the upper bound -1, below the lower,
        // which std::clamp does not allow. A kept index of 7 in a history of three becomes 2.
        tab.index = std::clamp(kept.index, 0, int(kept.topics.size()) - 1);
        // Keys come afresh from this run's counter, so the places are filed under the new key.
        // That happens before the tabs are announced, so a page can look up its place as soon as
        // it appears.
        tab.key = m_nextTabKey++;
        for (int i = 0; i < kept.places.size() && i < kept.topics.size(); ++i)
            rememberPlace(tab.key, i, kept.places.at(i));
        tabs << tab;
    }
    // A position rather than a list index, so the number of tabs is itself allowed: 4 with two
    // restored tabs becomes 2, the last tab.
    const int position = std::clamp(session.current, 0, int(tabs.size()));
    const bool hasController = m_tabController;
    // The controller starts directly at the restored position, without the switch from the last
    // tab that showTabs makes.
    if (hasController)
        replaceTabController(getTabController(int(tabs.size()) + 1, position));
    setOpenedTabs(std::move(tabs));
    if (!hasController)
        return;
    Q_EMIT tabControllerChanged();
    Q_EMIT currentTabChanged(m_tabController->index());
}

} // namespace quillion::features
