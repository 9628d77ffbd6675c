#pragma once

#include <QList>
#include <QString>

namespace quillion::features {

// One side-menu entry; its position is the destination index.
struct MenuItem {
    char32_t icon;  // code point in the icon font
    bool solidIcon; // solid or regular style of the icon font
    QString label;
    QString description; // the user manual's legend of the entry
    bool hasUpdatesBadge = false;
};

const QList<MenuItem> &menuItems();

// Destination titles shown above the side bar, by destination index.
struct SideMenuTab {
    QString title;
};
const QList<SideMenuTab> &sideMenuTabs();

enum SideMenuDestination {
    browseDestination = 0,
    searchDestination = 1,
    indexDestination = 2,
    bookmarksDestination = 3,
    notesDestination = 4,
    updatesDestination = 5,
    settingsDestination = 6,
};

} // namespace quillion::features

namespace quillion {
using namespace features;
}
