/*
 * Fills a plain widget with the shared search list, driven by the index controller.
 */
#include "features/index/views/index_view.h"
#include "features/search_list/finding_context.h"
#include "features/home/home_controller.h"
#include "utils/event_bus.h"
#include "features/search_list/views/search_list.h"

#include <QVBoxLayout>

namespace quillion::features {

IndexView::IndexView(FindingContext &registry, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("indexView"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Made without a parent: adding it to the layout makes it a child of this view, which then
    // deletes it.
    m_list = new SearchList(registry, registry.indexController());
    layout->addWidget(m_list);
}

} // namespace quillion::features
