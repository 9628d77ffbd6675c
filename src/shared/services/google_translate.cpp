/*
 * Translates a page's HTML from English by posting it to an HTTP endpoint and picking the text out
 * of the answer. translate builds the body, awaits the post and passes the answer on to
 * translatedTextOf. A request for English returns before the client is looked at, so it works
 * without one.
 */
#include "shared/services/google_translate.h"
#include "utils/exception.h"
#include "utils/http_client.h"

#include <QCoreApplication>

namespace quillion::shared {

QString GoogleTranslateServiceImpl::notConfiguredMessage()
{
    return QCoreApplication::translate("GoogleTranslateService", "Translation is not configured");
}

QString GoogleTranslateServiceImpl::noTranslationMessage()
{
    return QCoreApplication::translate("GoogleTranslateService", "The translation service sent no translation");
}

QVariantMap translationRequestBody(const QString &targetCode, const QString &html)
{
    return {{QStringLiteral("q"), html},
            {QStringLiteral("source"), QStringLiteral("en")},
            {QStringLiteral("target"), targetCode},
            {QStringLiteral("format"), QStringLiteral("html")}};
}

// Each level is checked for its exact type before it is opened: a number under "translatedText" is
// not converted, it gives html back.
QString translatedTextOf(const QVariant &answer, const QString &html)
{
    if (answer.typeId() != QMetaType::QVariantMap)
        return html;
    const QVariant data = answer.toMap().value(QStringLiteral("data"));
    if (data.typeId() != QMetaType::QVariantMap)
        return html;
    const QVariant translations = data.toMap().value(QStringLiteral("translations"));
    if (translations.typeId() != QMetaType::QVariantList)
        return html;
    const QVariantList list = translations.toList();
    if (list.isEmpty())
        throw AppException(GoogleTranslateServiceImpl::noTranslationMessage());
    // If the first entry is not a map, toMap() is empty and the lookup yields an invalid QVariant,
    // so html is returned.
    const QVariant text = list.first().toMap().value(QStringLiteral("translatedText"));
    if (text.typeId() != QMetaType::QString)
        return html;
    return text.toString();
}

QCoro::Task<QString> GoogleTranslateServiceImpl::translate(QString targetCode, QString html)
{
    if (targetCode == QLatin1String("en"))
        co_return html;
    if (!m_dio)
        throw AppException(notConfiguredMessage());
    // The endpoint is the client's base URL itself.
    QCoro::Task<HttpResponse> posting = m_dio->post(QString(), translationRequestBody(targetCode, html));
    const HttpResponse response = co_await std::move(posting);
    co_return translatedTextOf(response.data, html);
}

} // namespace quillion::shared
