#pragma once

#include "features/home/menu_items.h"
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

// One side-menu destination, declared by the feature that owns it.
struct HomeDestination {
    using ViewFactory = std::function<QWidget *()>;
    using CountSource = std::function<std::shared_ptr<AsyncProvider<std::optional<int>>>()>;

    QString key;         // stable name others select it by
    MenuItem item;       // the rail entry and its legend in the user manual
    QString title;       // shown above the side bar while it is selected
    ViewFactory make;    // empty while the destination is still to come
    QString pendingText; // then: what will be there
    CountSource badge;   // optional: a count shown on the rail entry
};

// What features plug into the home screen. Each feature registers its pieces
// here once, at start-up; the home screen knows only this class. The side
// menu lists the destinations in the order they were added. Each must be
// filled: with a view, or explicitly as pending (the home screen then shows a
// placeholder saying what will be there).
class HomePlugins {
public:
    using ViewFactory = HomeDestination::ViewFactory;
    using TopicPageFactory = std::function<QWidget *(int topicId)>;
    using TitleSource = std::function<std::shared_ptr<AsyncProvider<QString>>(int topicId)>;
    using CountSource = HomeDestination::CountSource;
    // Whether a topic id still names a topic (tabs of an earlier run are checked).
    using TopicCheck = std::function<QCoro::Task<bool>(int topicId)>;

    // Adds a destination at the end of the side menu; one with a key already
    // added replaces it in place.
    void addDestination(HomeDestination destination);
    const QList<HomeDestination> &destinations() const { return m_destinations; }
    // The destinations' side-menu entries, in order.
    QList<MenuItem> menuItems() const;
    // The destination's position in the side menu, or -1.
    int destinationIndex(const QString &key) const;
    void provideNavigator(ViewFactory make) { m_navigator = std::move(make); }
    // Single views still to come: the home screen shows its placeholder.
    void markNavigatorPending() { m_navigatorPending = true; }
    void markNotesPanelPending() { m_notesPanelPending = true; }
    void provideTopicPage(TopicPageFactory make) { m_topicPage = std::move(make); }
    void provideNotesPanel(ViewFactory make) { m_notesPanel = std::move(make); }
    void provideTopicTitle(TitleSource source) { m_topicTitle = std::move(source); }
    // Runs a search typed elsewhere (the navigator, a page's selection) and
    // shows it in the destination named by key.
    void provideSearch(QString destinationKey, std::function<void(const QString &)> search);
    void provideTopicCheck(TopicCheck check) { m_topicCheck = std::move(check); }

    // The registered factories; empty when nothing was registered.
    ViewFactory destination(int index) const;
    const ViewFactory &navigator() const { return m_navigator; }
    const TopicPageFactory &topicPage() const { return m_topicPage; }
    const ViewFactory &notesPanel() const { return m_notesPanel; }
    const TopicCheck &topicCheck() const { return m_topicCheck; }
    bool isPending(int index) const;
    QString pendingText(int index) const;
    QString title(int index) const;
    // The destination's count, or null when it shows none.
    std::shared_ptr<AsyncProvider<std::optional<int>>> badge(int index) const;

    std::shared_ptr<AsyncProvider<QString>> topicTitle(int topicId) const;
    void search(const QString &query) const;
    // Where searches are shown, or -1 when no search was provided.
    int searchDestination() const { return destinationIndex(m_searchDestination); }

    // What nobody registered: destinations with neither a view nor a pending
    // mark, and the single views and sources the home screen needs.
    QStringList missing() const;

private:
    QList<HomeDestination> m_destinations;
    ViewFactory m_navigator;
    TopicPageFactory m_topicPage;
    ViewFactory m_notesPanel;
    bool m_navigatorPending = false;
    bool m_notesPanelPending = false;
    TitleSource m_topicTitle;
    QString m_searchDestination;
    std::function<void(const QString &)> m_search;
    TopicCheck m_topicCheck;
};

} // namespace quillion::features

namespace quillion {
using namespace features;
}
