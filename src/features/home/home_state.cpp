/*
 * Value operations behind the home screen's model: changed copies, lookups by tab position and
 * text forms for display in logs or messages. Tab positions count the navigator as 0, so each
 * lookup goes through currentOpenedTab(), which shifts them to list indexes.
 */
#include "features/home/home_state.h"
#include "features/home/my_list.h"

#include <QStringList>

namespace quillion::features {

namespace {
QString idList(const QList<int> &ids)
{
    QStringList parts;
    for (int id : ids)
        parts << QString::number(id);
    return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
}
}

QString Translation::toString() const
{
    // Both values go into one arg() call, so a percent sign with a digit inside the language is
    // not taken for a placeholder.
    return QStringLiteral("Translation(language: %1, code: %2)").arg(language, code);
}

// The new index is not checked against the topics. Whoever shortens a history must pass a fitting
// index too, because openedTopic() reads topics.at(index).
OpenedTab OpenedTab::copyWith(std::optional<QList<int>> newTopics, std::optional<int> newIndex) const
{
    OpenedTab tab;
    tab.topics = newTopics ? *newTopics : topics;
    tab.index = newIndex ? *newIndex : index;
    // The key carries over, so places kept under it still belong to the changed tab.
    tab.key = key;
    return tab;
}

QString OpenedTab::toString() const
{
    return QStringLiteral("OpenedTab(topics: %1, index: %2)").arg(idList(topics)).arg(index);
}

std::optional<OpenedTab> HomeState::currentOpenedTab(int position) const
{
    if (position == 0)
        return std::nullopt;
    // Position 1 reads element 0. With two tabs, position 3 asks for element 2 and gets none, as
    // does a negative position.
    return MyList::maybeElementAt(openedTabs, position - 1);
}

std::optional<int> HomeState::currentSelectedTopic(int position) const
{
    if (const auto tab = currentOpenedTab(position))
        return tab->openedTopic();
    return std::nullopt;
}

bool HomeState::topicOpened(int topicId) const
{
    for (const OpenedTab &tab : openedTabs) {
        if (tab.openedTopic() == topicId)
            return true;
    }
    return false;
}

HomeState HomeState::copyWith(const Changes &changes) const
{
    HomeState next = *this;
    if (changes.navigationRailIndex)
        next.navigationRailIndex = *changes.navigationRailIndex;
    if (changes.sideMenuOpen)
        next.sideMenuOpen = *changes.sideMenuOpen;
    if (changes.notesSidebarOpen)
        next.notesSidebarOpen = *changes.notesSidebarOpen;
    if (changes.openedTabs)
        next.openedTabs = *changes.openedTabs;
    // The outer optional says whether to change the translation, the inner one is the new value;
    // an outer value holding nullopt clears it.
    if (changes.translation)
        next.translation = *changes.translation;
    return next;
}

QString HomeState::toString() const
{
    QStringList tabs;
    for (const OpenedTab &tab : openedTabs)
        tabs << tab.toString();
    return QStringLiteral("HomeState(navigationRailIndex: %1, sideMenuOpen: %2, notesSidebarOpen: %3, "
                          "openedTabs: [%4], translation: %5)")
        .arg(navigationRailIndex)
        .arg(sideMenuOpen ? QStringLiteral("true") : QStringLiteral("false"))
        .arg(notesSidebarOpen ? QStringLiteral("true") : QStringLiteral("false"))
        .arg(tabs.join(QStringLiteral(", ")))
        .arg(translation ? translation->toString() : QStringLiteral("null"));
}

} // namespace quillion::features
