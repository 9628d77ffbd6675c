/*
 * Adds a translate button to the topic toolbar; the factory keeps a plain pointer to the context,
 * which must outlive it.
 */
#include "features/translation/views/translation_plugin.h"
#include "features/translation/views/translations_menu.h"

namespace quillion::features {

void registerTranslation(TranslationContext &context, TopicToolbarPlugins &toolbar)
{
    TranslationContext *c = &context;
    toolbar.add(QStringLiteral("translateItem"),
                [c](int, QWidget *bar) -> QWidget * { return new TranslateToolbarButton(*c, bar); });
}

} // namespace quillion::features
