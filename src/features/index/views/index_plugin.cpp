/*
 * Adds the index destination to the home screen's plugins: an icon, translated texts and a factory
 * that makes a new view on each call.
 */
#include "features/index/views/index_plugin.h"
#include "features/home/home_plugins.h"
#include "features/index/views/index_view.h"
#include "features/search_list/finding_context.h"

#include <QCoreApplication>

namespace quillion::features {

void registerIndex(FindingContext &context, HomePlugins &home)
{
    // The factory copies this pointer and not the context itself, so the context has to live for
    // as long as the factory may be called.
    FindingContext *c = &context;
    home.addDestination({QStringLiteral("index"),
                         {U'\uF46D', true, QCoreApplication::translate("MenuItems", "Index"),
                          QCoreApplication::translate("MenuItems", "Index tab allows you to find specific topics. We have "
                                                                   "included synonyms for several topics making it easier to "
                                                                   "find particular topics easier")},
                         QCoreApplication::translate("MenuItems", "Index"),
                         [c]() -> QWidget * { return new IndexView(*c); },
                         {},
                         {}});
}

} // namespace quillion::features
