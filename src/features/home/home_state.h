#pragma once

#include <QList>
#include <QString>
#include <optional>

namespace quillion::features {

// A language of the translations menu; "en" stands for the untranslated text.
struct Translation {
    QString language;
    QString code;

    bool operator==(const Translation &) const = default;
    QString toString() const;
};

// One topic tab: its history of visited topics and the position shown.
struct OpenedTab {
    QList<int> topics; // never empty
    int index = 0;
    // Names the tab for its whole life (reading places are kept under it);
    // not part of the value: two tabs with the same history are equal.
    int key = 0;

    int openedTopic() const { return topics.at(index); }
    OpenedTab copyWith(std::optional<QList<int>> topics = std::nullopt, std::optional<int> index = std::nullopt) const;

    bool operator==(const OpenedTab &other) const { return topics == other.topics && index == other.index; }
    QString toString() const;
};

// The home screen's model. Immutable by convention: every change replaces the whole value.
struct HomeState {
    int navigationRailIndex = 0;
    bool sideMenuOpen = false;
    bool notesSidebarOpen = false;
    QList<OpenedTab> openedTabs; // tab position k >= 1 shows openedTabs[k - 1]
    std::optional<Translation> translation;

    // None for the navigator tab (position 0) and for positions past the last tab.
    std::optional<OpenedTab> currentOpenedTab(int position) const;
    std::optional<int> currentSelectedTopic(int position) const;
    // Whether some tab shows the topic right now (history entries do not count).
    bool topicOpened(int topicId) const;

    struct Changes {
        std::optional<int> navigationRailIndex;
        std::optional<bool> sideMenuOpen;
        std::optional<bool> notesSidebarOpen;
        std::optional<QList<OpenedTab>> openedTabs;
        std::optional<std::optional<Translation>> translation;
    };
    HomeState copyWith(const Changes &changes) const;

    bool operator==(const HomeState &) const = default;
    QString toString() const;
};

} // namespace quillion::features

namespace quillion {
using namespace features;
}
