#pragma once

#include "features/topic/topic_toolbar_plugins.h"
#include "features/translation/translation_context.h"

namespace quillion::features {

// Everything translation plugs in: the topic toolbar's "Translate" item with
// its menu of languages. Pages translate themselves (HtmlWidgetView).
void registerTranslation(TranslationContext &context, TopicToolbarPlugins &toolbar);

} // namespace quillion::features

namespace quillion {
using namespace features;
}
