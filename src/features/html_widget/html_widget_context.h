#pragma once

#include "features/search_list/finding_context.h"

namespace quillion::shared {
class GoogleTranslateService;
}
namespace quillion { using namespace shared; }

namespace quillion::features {

// What a page of topic HTML needs from the application: the finding context
// (for the search highlight) and the service that translates the page when
// the home state names a language.
class HtmlWidgetContext : public virtual FindingContext {
public:
    virtual GoogleTranslateService &googleTranslateService() = 0;
};

} // namespace quillion::features

namespace quillion {
using namespace features;
}
