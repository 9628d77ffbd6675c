#pragma once

#include "features/html_widget/views/desktop_html_widget_view.h"

#include <QWidget>

namespace quillion::features {

// Chooses the HTML a page shows and hands it to DesktopHtmlWidgetView. No
// language is chosen yet, so that is always the given HTML; a translated
// text would be picked here.
class HtmlWidgetView : public QWidget {
    Q_OBJECT
public:
    HtmlWidgetView(FindingContext &context, std::shared_ptr<DesktopHtmlWidgetController> controller, const QString &html,
                   DesktopHtmlWidgetView::ControllerCallback onHtmlWidgetControllerCreated = {},
                   QWidget *parent = nullptr);

    DesktopHtmlWidgetView *desktopView() const { return m_view; }
    void setHtml(const QString &html);

private:
    DesktopHtmlWidgetView *m_view;
};

} // namespace quillion::features

namespace quillion {
using namespace features;
}
