#include "features/index/views/index_view.h"
#include "app/registry.h"
#include "features/search_list/views/search_list.h"

#include <QVBoxLayout>

IndexView::IndexView(Registry &registry, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("indexView"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_list = new SearchList(registry, registry.indexController());
    layout->addWidget(m_list);
}
