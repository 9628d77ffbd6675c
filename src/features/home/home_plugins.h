#pragma once

#include "features/home/menu_items.h"
#include "utils/plugin_slots.h"
#include "utils/provider.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>
#include <optional>

class QWidget;

namespace quillion::features {

// What features plug into the home screen. Each feature registers its pieces
// here once, at start-up; the home screen knows only this class. Every
// side-menu destination must be filled: with a view, or explicitly as pending
// (the home screen then shows a placeholder saying what will be there).
class HomePlugins {
public:
    using ViewFactory = std::function<QWidget *()>;
    using TopicPageFactory = std::function<QWidget *(int topicId)>;
    using TitleSource = std::function<std::shared_ptr<AsyncProvider<QString>>(int topicId)>;
    using CountSource = std::function<std::shared_ptr<AsyncProvider<std::optional<int>>>()>;
    // Whether a topic id still names a topic (tabs of an earlier run are checked).
    using TopicCheck = std::function<QCoro::Task<bool>(int topicId)>;

    void provideDestination(SideMenuDestination destination, ViewFactory make);
    void markDestinationPending(SideMenuDestination destination, QString whatWillBeThere);
    void provideNavigator(ViewFactory make) { m_navigator = std::move(make); }
    // Single views still to come: the home screen shows its placeholder.
    void markNavigatorPending() { m_navigatorPending = true; }
    void markNotesPanelPending() { m_notesPanelPending = true; }
    void provideTopicPage(TopicPageFactory make) { m_topicPage = std::move(make); }
    void provideNotesPanel(ViewFactory make) { m_notesPanel = std::move(make); }
    void provideTopicTitle(TitleSource source) { m_topicTitle = std::move(source); }
    void provideUpdatesCount(CountSource source) { m_updatesCount = std::move(source); }
    void provideSearch(std::function<void(const QString &)> search) { m_search = std::move(search); }
    void provideTopicCheck(TopicCheck check) { m_topicCheck = std::move(check); }

    // The registered factories; empty when nothing was registered.
    ViewFactory destination(SideMenuDestination destination) const;
    const ViewFactory &navigator() const { return m_navigator; }
    const TopicPageFactory &topicPage() const { return m_topicPage; }
    const ViewFactory &notesPanel() const { return m_notesPanel; }
    const TopicCheck &topicCheck() const { return m_topicCheck; }
    bool isPending(SideMenuDestination destination) const { return m_destinations.isPending(destination); }
    QString pendingText(SideMenuDestination destination) const;

    std::shared_ptr<AsyncProvider<QString>> topicTitle(int topicId) const;
    std::shared_ptr<AsyncProvider<std::optional<int>>> updatesCount() const;
    void search(const QString &query) const;

    // What nobody registered: destinations with neither a view nor a pending
    // mark, and the single views and sources the home screen needs.
    QStringList missing() const;

private:
    PluginSlots<SideMenuDestination, ViewFactory> m_destinations;
    ViewFactory m_navigator;
    TopicPageFactory m_topicPage;
    ViewFactory m_notesPanel;
    bool m_navigatorPending = false;
    bool m_notesPanelPending = false;
    TitleSource m_topicTitle;
    CountSource m_updatesCount;
    std::function<void(const QString &)> m_search;
    TopicCheck m_topicCheck;
};

} // namespace quillion::features

namespace quillion {
using namespace features;
}
