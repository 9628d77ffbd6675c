/*
 * Shows one child widget without margins and deletes it when another takes its place.
 */
#include "shared/widgets/async_value_builder.h"

#include <QVBoxLayout>

namespace quillion::shared {

AsyncValueView::AsyncValueView(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

void AsyncValueView::setContent(QWidget *content)
{
    // Otherwise the current widget would be deleted and then added again.
    if (content == m_content)
        return;
    delete m_content.data();
    m_content = content;
    if (content)
        layout()->addWidget(content);
}

} // namespace quillion::shared
