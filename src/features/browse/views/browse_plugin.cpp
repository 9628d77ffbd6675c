/*
 * Adds the topic tree to the home destinations. Registration stores only the entry with its icon
 * and texts; the callback builds a new BrowseView on the context each time it runs.
 */
#include "features/browse/views/browse_plugin.h"
#include "features/browse/views/browse_view.h"
#include "features/home/home_plugins.h"
#include "features/search_list/finding_context.h"

#include <QCoreApplication>

namespace quillion::features {

void registerBrowse(FindingContext &context, HomePlugins &home)
{
    // The callback copies this pointer and runs after the function has returned, so the context
    // must still exist then.
    FindingContext *c = &context;
    home.addDestination({QStringLiteral("browse"),
                         {U'\uF802', true, QCoreApplication::translate("MenuItems", "Browse"),
                          QCoreApplication::translate(
                              "MenuItems", "Browse Topics tab presents a hierarchical structure of topics and sub-topics.")},
                         QCoreApplication::translate("MenuItems", "Browse topics"),
                         [c]() -> QWidget * { return new BrowseView(*c); },
                         {},
                         {}});
}

} // namespace quillion::features
