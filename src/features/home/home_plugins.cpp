#include "features/home/home_plugins.h"

namespace quillion::features {

void HomePlugins::provideDestination(SideMenuDestination destination, ViewFactory make)
{
    m_destinations.provide(destination, std::move(make));
}

void HomePlugins::markDestinationPending(SideMenuDestination destination, QString whatWillBeThere)
{
    m_destinations.markPending(destination, std::move(whatWillBeThere));
}

HomePlugins::ViewFactory HomePlugins::destination(SideMenuDestination destination) const
{
    return m_destinations.value(destination);
}

QString HomePlugins::pendingText(SideMenuDestination destination) const
{
    return m_destinations.pendingText(destination);
}

std::shared_ptr<AsyncProvider<QString>> HomePlugins::topicTitle(int topicId) const
{
    return m_topicTitle ? m_topicTitle(topicId) : nullptr;
}

std::shared_ptr<AsyncProvider<std::optional<int>>> HomePlugins::updatesCount() const
{
    return m_updatesCount ? m_updatesCount() : nullptr;
}

void HomePlugins::search(const QString &query) const
{
    if (m_search)
        m_search(query);
}

QStringList HomePlugins::missing() const
{
    QStringList missing;
    for (int i = 0; i < menuItems().size(); ++i) {
        const auto d = static_cast<SideMenuDestination>(i);
        if (!m_destinations.isFilled(d))
            missing << QStringLiteral("destination %1 (%2)").arg(i).arg(menuItems().at(i).label);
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
    if (!m_updatesCount)
        missing << QStringLiteral("updates count source");
    if (!m_topicCheck)
        missing << QStringLiteral("topic check");
    return missing;
}

} // namespace quillion::features
