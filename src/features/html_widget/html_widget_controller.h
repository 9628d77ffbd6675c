#pragma once

#include "features/annotations/annotation.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <functional>
#include <optional>

namespace quillion::features {

// What the topic page asks of the view that shows its body.
class HtmlWidgetController {
public:
    virtual ~HtmlWidgetController() = default;

    // Called with the page's selection; "" when nothing is selected.
    std::function<void(const QString &text)> onSelectionChanged;

    // Brings the element with this id into view.
    virtual void scrollTo(const QString &anchorId) = 0;

    // The text the next mark should cover: the page's last selection, link
    // text included (the reported selection leaves it out). None when nothing
    // is selected.
    virtual std::optional<QString> selectionToMark() const = 0;

    // The body to store with the annotation's text marked (where the page
    // showed it selected), or none when the page cannot place the mark.
    // Worked out from storedBody alone: the page's own additions (title,
    // display preparation, search highlight, translation) never get in.
    virtual QCoro::Task<std::optional<QString>> addAnnotation(QString storedBody, Annotation annotation) = 0;
    // The body to store with the annotation's mark taken out, or none.
    virtual QCoro::Task<std::optional<QString>> removeAnnotation(QString storedBody, Annotation annotation) = 0;
};

} // namespace quillion::features

namespace quillion {
using namespace features;
}
