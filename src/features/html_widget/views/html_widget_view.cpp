#include "features/html_widget/views/html_widget_view.h"

#include <QVBoxLayout>

namespace quillion::features {

HtmlWidgetView::HtmlWidgetView(FindingContext &registry, std::shared_ptr<DesktopHtmlWidgetController> controller,
                               const QString &html, DesktopHtmlWidgetView::ControllerCallback onHtmlWidgetControllerCreated,
                               QWidget *parent)
    : QWidget(parent),
      m_view(new DesktopHtmlWidgetView(registry, std::move(controller), html, std::move(onHtmlWidgetControllerCreated), this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
}

void HtmlWidgetView::setHtml(const QString &html) { m_view->setSourceHtml(html); }

} // namespace quillion::features
