/*
 * Loads the language asset as UTF-8, parses it in a coroutine, so a parse error reaches whoever
 * awaits the task, and wraps this in a provider.
 */
#include "features/translation/translation_service.h"
#include "utils/assets.h"

namespace quillion::features {

QCoro::Task<QList<Translation>> AssetsTranslationServiceImpl::getTranslations()
{
    co_return parseTranslations(QString::fromUtf8(m_assets.loadBytes(QStringLiteral("assets/language.csv"))));
}

std::shared_ptr<AsyncProvider<QList<Translation>>> makeTranslationsProvider(TranslationService &service)
{
    // Held as a plain pointer: the service must outlive the provider.
    TranslationService *s = &service;
    return makeQObjectShared<AsyncProvider<QList<Translation>>>(QStringLiteral("translationsProvider"),
                                                                [s] { return s->getTranslations(); });
}

} // namespace quillion::features
