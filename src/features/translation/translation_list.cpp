/*
 * Turns the text of the language list into Translation entries, throwing on the first line that
 * has no code.
 */
#include "features/translation/translation_service.h"
#include "utils/exception.h"

#include <QCoreApplication>

// Apart from the service, so the parser links without the coroutine and asset code.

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

} // namespace quillion::features
