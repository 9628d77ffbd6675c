/*
 * Holds what features registered for the home screen and answers its questions by side-menu
 * position. Destinations sit in one list, and a position in it is the index that the view, title,
 * badge and pending queries take; keys are turned into such an index by a linear search. An index
 * outside the list gives an empty value, not an error. Nothing here signals a change, so
 * registration has to come before the lookups that rely on it.
 */
#include "features/home/home_plugins.h"

namespace quillion::features {

void HomePlugins::addDestination(HomeDestination destination)
{
    // Replacing in place keeps the indexes of the others: adding A, B and then A again leaves A at
    // 0 and B at 1.
    const int at = destinationIndex(destination.key);
    if (at >= 0)
        m_destinations[at] = std::move(destination);
    else
        m_destinations << std::move(destination);
}

QList<MenuItem> HomePlugins::menuItems() const
{
    QList<MenuItem> items;
    for (const HomeDestination &d : m_destinations)
        items << d.item;
    return items;
}

int HomePlugins::destinationIndex(const QString &key) const
{
    for (int i = 0; i < m_destinations.size(); ++i) {
        if (m_destinations.at(i).key == key)
            return i;
    }
    return -1;
}

HomePlugins::ViewFactory HomePlugins::destination(int index) const
{
    // The factory is empty both for a bad index and for a destination without a view, so test it
    // before calling.
    return index >= 0 && index < m_destinations.size() ? m_destinations.at(index).make : ViewFactory();
}

bool HomePlugins::isPending(int index) const
{
    // A view wins over a pending text: once make is set, the text is ignored.
    return index >= 0 && index < m_destinations.size() && !m_destinations.at(index).make
           && !m_destinations.at(index).pendingText.isEmpty();
}

QString HomePlugins::pendingText(int index) const
{
    return isPending(index) ? m_destinations.at(index).pendingText : QString();
}

QString HomePlugins::title(int index) const
{
    return index >= 0 && index < m_destinations.size() ? m_destinations.at(index).title : QString();
}

std::shared_ptr<AsyncProvider<std::optional<int>>> HomePlugins::badge(int index) const
{
    if (index < 0 || index >= m_destinations.size() || !m_destinations.at(index).badge)
        return nullptr;
    return m_destinations.at(index).badge();
}

void HomePlugins::provideSearch(QString destinationKey, std::function<void(const QString &)> search)
{
    // The key is looked up only when searchDestination() is asked, so the search may be provided
    // before its destination is added.
    m_searchDestination = std::move(destinationKey);
    m_search = std::move(search);
}

std::shared_ptr<AsyncProvider<QString>> HomePlugins::topicTitle(int topicId) const
{
    return m_topicTitle ? m_topicTitle(topicId) : nullptr;
}

void HomePlugins::search(const QString &query) const
{
    if (m_search)
        m_search(query);
}

QStringList HomePlugins::missing() const
{
    QStringList missing;
    if (m_destinations.isEmpty())
        missing << QStringLiteral("side-menu destinations");
    for (int i = 0; i < m_destinations.size(); ++i) {
        const HomeDestination &d = m_destinations.at(i);
        if (!d.make && d.pendingText.isEmpty())
            missing << QStringLiteral("destination %1 (%2)").arg(i).arg(d.item.label);
    }
    if (!m_navigator && !m_navigatorPending)
        missing << QStringLiteral("navigator view");
    if (!m_topicPage)
        missing << QStringLiteral("topic page");
    if (!m_notesPanel && !m_notesPanelPending)
        missing << QStringLiteral("notes panel");
    if (!m_topicTitle)
        missing << QStringLiteral("topic title source");
    if (!m_search)
        missing << QStringLiteral("search hand-over");
    // Reported only when a search exists; without one, the entry above already covers it.
    if (m_search && searchDestination() < 0)
        missing << QStringLiteral("search destination %1").arg(m_searchDestination);
    if (!m_topicCheck)
        missing << QStringLiteral("topic check");
    return missing;
}

} // namespace quillion::features
