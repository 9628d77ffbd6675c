#include "features/home/menu_items.h"

const QList<MenuItem> &menuItems()
{
    static const QList<MenuItem> items = {
        {U'\uF802', true, QStringLiteral("Browse"),
         QStringLiteral("Browse Topics tab presents a hierarchical structure of topics and sub-topics."), false},
        {U'\uF002', true, QStringLiteral("Search"),
         QStringLiteral("Use Search to find the list of topics that make any mention for a specific word."), false},
        {U'\uF46D', true, QStringLiteral("Index"),
         QStringLiteral("Index tab allows you to find specific topics. We have included synonyms for several topics "
                        "making it easier to find particular topics easier"),
         false},
        {U'\uF02E', false, QStringLiteral("Bookmarks"),
         QStringLiteral("Bookmarks Tab contains all topics bookmarked. A single tap will open the topic in the main "
                        "window."),
         false},
        {U'\uF27A', false, QStringLiteral("Notes"),
         QStringLiteral("Notes tab contains a field for typing notes for a topic. A single tap on one will open the "
                        "topic in the main window"),
         false},
        {U'\uF019', true, QStringLiteral("Updates"),
         QStringLiteral("When updates are available this tab will be highlighted. Tap this tab to run the Update."),
         true},
        {U'\uF013', true, QStringLiteral("Settings"),
         QStringLiteral("Settings tab contains the QLN user manual and Contact Us if you have questions or comments."),
         false},
    };
    return items;
}

const QList<SideMenuTab> &sideMenuTabs()
{
    static const QList<SideMenuTab> tabs = {
        {QStringLiteral("Browse topics")}, {QStringLiteral("Search")},  {QStringLiteral("Index")},
        {QStringLiteral("Bookmarks")},     {QStringLiteral("Notes")},   {QStringLiteral("Updates")},
        {QStringLiteral("Settings")},
    };
    return tabs;
}
