#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QVariant>

namespace quillion::utils {
class DioClient;
}
namespace quillion { using namespace utils; }

namespace quillion::shared {

// Puts a page's HTML into another language; "en" is the text as written.
class GoogleTranslateService {
public:
    virtual ~GoogleTranslateService() = default;
    virtual QCoro::Task<QString> translate(QString targetCode, QString html) = 0;
};

// Posts the HTML to the translation endpoint through its DioClient, whose
// base URL carries the API key. Without a client (no key in this build)
// every language but English fails with notConfiguredMessage().
class GoogleTranslateServiceImpl : public GoogleTranslateService {
public:
    explicit GoogleTranslateServiceImpl(DioClient *dio) : m_dio(dio) {}
    QCoro::Task<QString> translate(QString targetCode, QString html) override;

    static QString notConfiguredMessage();
    static QString noTranslationMessage();

private:
    DioClient *m_dio;
};

// The request body for one translation.
QVariantMap translationRequestBody(const QString &targetCode, const QString &html);
// The translated text of an answer: data.translations[0].translatedText, or
// html itself for an answer of another shape or without that text. Throws
// AppException when "translations" is an empty list.
QString translatedTextOf(const QVariant &answer, const QString &html);

} // namespace quillion::shared

namespace quillion {
using namespace shared;
}
