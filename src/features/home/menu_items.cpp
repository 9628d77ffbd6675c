/*
 * Supplies two fixed, translated lists for the side menu: the entries with icon and manual legend,
 * and the tab titles. Both run in the same order, Browse, Search, Index, Bookmarks, Notes,
 * Updates, Settings, so one index fits both. Each list is built on first use and shared by
 * reference afterwards.
 */
#include "features/home/menu_items.h"

#include <QCoreApplication>

namespace quillion::features {

// Separate from HomePlugins::menuItems(), which collects the entries of the registered
// destinations and does not read this list.
const QList<MenuItem> &menuItems()
{
    // The texts are translated once, on the first call, and stay as they are. A translator
    // installed later does not change them, so it has to be in place before. The code points lie
    // in a private use area and show the intended icon only in the icon font.
    static const QList<MenuItem> items = {
        {U'\uF802', true, QCoreApplication::translate("MenuItems", "Browse"),
         QCoreApplication::translate("MenuItems", "Browse Topics tab presents a hierarchical structure of topics and sub-topics."), false},
        {U'\uF002', true, QCoreApplication::translate("MenuItems", "Search"),
         QCoreApplication::translate("MenuItems", "Use Search to find the list of topics that make any mention for a specific word."), false},
        {U'\uF46D', true, QCoreApplication::translate("MenuItems", "Index"),
         QCoreApplication::translate("MenuItems", "Index tab allows you to find specific topics. We have included synonyms for several topics "
                        "making it easier to find particular topics easier"),
         false},
        {U'\uF02E', false, QCoreApplication::translate("MenuItems", "Bookmarks"),
         QCoreApplication::translate("MenuItems", "Bookmarks Tab contains all topics bookmarked. A single tap will open the topic in the main "
                        "window."),
         false},
        {U'\uF27A', false, QCoreApplication::translate("MenuItems", "Notes"),
         QCoreApplication::translate("MenuItems", "Notes tab contains a field for typing notes for a topic. A single tap on one will open the "
                        "topic in the main window"),
         false},
        {U'\uF019', true, QCoreApplication::translate("MenuItems", "Updates"),
         QCoreApplication::translate("MenuItems", "When updates are available this tab will be highlighted. Tap this tab to run the Update."),
         true},
        {U'\uF013', true, QCoreApplication::translate("MenuItems", "Settings"),
         QCoreApplication::translate("MenuItems", "Settings tab contains the QLN user manual and Contact Us if you have questions or comments."),
         false},
    };
    return items;
}

// An entry added, removed or moved here needs the same change in menuItems(), or index-based
// lookups across the two lists drift apart.
const QList<SideMenuTab> &sideMenuTabs()
{
    // Also fixed in the language of the first call. The source strings are lookup keys in the
    // "MenuItems" context, so rewording one here loses its translation until the translation files
    // follow.
    static const QList<SideMenuTab> tabs = {
        {QCoreApplication::translate("MenuItems", "Browse topics")}, {QCoreApplication::translate("MenuItems", "Search")},  {QCoreApplication::translate("MenuItems", "Index")},
        {QCoreApplication::translate("MenuItems", "Bookmarks")},     {QCoreApplication::translate("MenuItems", "Notes")},   {QCoreApplication::translate("MenuItems", "Updates")},
        {QCoreApplication::translate("MenuItems", "Settings")},
    };
    return tabs;
}

} // namespace quillion::features
