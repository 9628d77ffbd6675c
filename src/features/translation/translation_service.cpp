#include "features/translation/translation_service.h"
#include "utils/assets.h"
#include "utils/exception.h"

#include <QCoreApplication>

namespace quillion::features {

QList<Translation> parseTranslations(const QString &text)
{
    QList<Translation> translations;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QStringList fields = lines.at(i).trimmed().split(QLatin1Char(';'));
        if (fields.size() < 2)
            throw AppException(QCoreApplication::translate("TranslationService",
                                                           "The language list is not valid: line %1 has no language code")
                                   .arg(i + 1));
        translations << Translation{fields.at(0), fields.at(1)};
    }
    return translations;
}

QCoro::Task<QList<Translation>> AssetsTranslationServiceImpl::getTranslations()
{
    co_return parseTranslations(QString::fromUtf8(m_assets.loadBytes(QStringLiteral("assets/language.csv"))));
}

std::shared_ptr<AsyncProvider<QList<Translation>>> makeTranslationsProvider(TranslationService &service)
{
    TranslationService *s = &service;
    return makeQObjectShared<AsyncProvider<QList<Translation>>>(QStringLiteral("translationsProvider"),
                                                                [s] { return s->getTranslations(); });
}

} // namespace quillion::features
