#pragma once

#include "features/html_widget/html_widget_context.h"
#include "shared/models/reference.h"
#include "utils/provider.h"

#include <QCoro/QCoroTask>
#include <memory>

namespace quillion::features {
class DesktopHtmlWidgetController;

// What the reference dialog needs from the application.
class ReferenceContext : public virtual HtmlWidgetContext {
public:
    virtual std::shared_ptr<AsyncProvider<Reference>> referenceById(int referenceId) = 0;
    // The dialog's own preparation controller: never shared with a topic page of the same id.
    virtual std::shared_ptr<DesktopHtmlWidgetController> referenceHtmlWidgetController(int referenceId) = 0;
    // Whether a topic has this id (links to numbers lead to topics first).
    virtual QCoro::Task<bool> topicExists(int id) = 0;
};

} // namespace quillion::features

namespace quillion {
using namespace features;
}
