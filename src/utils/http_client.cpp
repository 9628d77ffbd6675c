/*
 * Sends HTTP requests as coroutines and turns what goes wrong into exceptions that carry a text
 * for the user. The four verb methods build a URL and hand over to request(), which encodes the
 * data, checks the address and awaits send(). There the interceptors prepare the request in list
 * order, the reply is awaited under a timer, and the answer is masked, decoded and shown to the
 * interceptors. A reply that counts as failed goes to their onError and leaves send() as an
 * HttpFailure, which request() logs and rethrows as an AppDioException.
 */
#include "utils/http_client.h"
#include "utils/logger.h"

#include <QBuffer>
#include <QCoro/QCoroNetworkReply>
#include <QHostAddress>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>
#include <QUrlQuery>

namespace quillion::utils {

namespace {

constexpr int kLogWidth = 90;

// An empty body gives an invalid QVariant, so callers can tell "nothing sent" from text. A body
// that does not parse, such as OK, comes back as a QString instead of failing the request.
QVariant decodeBody(const QByteArray &body)
{
    if (body.isEmpty())
        return {};
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError)
        return QString::fromUtf8(body);
    return doc.toVariant();
}

// Long lines are cut into pieces of the log's width.
void logWrapped(const QString &text)
{
    QStringList lines;
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        // The cutting loop below adds nothing for an empty line, so blank lines are kept here by
        // hand.
        if (line.isEmpty()) {
            lines << line;
            continue;
        }
        // A line of 200 characters gives pieces starting at 0, 90 and 180, the last one 20 long.
        for (qsizetype at = 0; at < line.size(); at += kLogWidth)
            lines << line.mid(at, kLogWidth);
    }
    logInfo(lines.join(QLatin1Char('\n')));
}

QString headersText(const HttpHeaders &headers)
{
    QStringList parts;
    for (const auto &[name, value] : headers)
        parts << QString::fromUtf8(name) + QStringLiteral(": ") + QString::fromUtf8(value);
    return QLatin1Char('{') + parts.join(QStringLiteral(", ")) + QLatin1Char('}');
}

QString compactBody(const QByteArray &body)
{
    // The document is null both for an empty body and for one that is not JSON; either way the
    // text is logged as it came.
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    if (!doc.isNull())
        return QString::fromUtf8(doc.toJson(QJsonDocument::Compact));
    return QString::fromUtf8(body);
}

// Query parameters that carry secrets (the translation service's API key):
// their values never reach a log line or a message.
const QString kSecretParameter = QStringLiteral("key");
const QString kMask = QStringLiteral("*****");

// Lists each secret twice, decoded and percent-encoded, because an echoed address may hold either
// form: a value of a/b is also looked for as a%2Fb.
QStringList secretsOf(const QUrl &url)
{
    QStringList values;
    const QUrlQuery query(url);
    for (const auto &[name, value] : query.queryItems(QUrl::FullyDecoded)) {
        // Empty values must stay out: replacing an empty string would put the mask between all the
        // characters of a text.
        if (name == kSecretParameter && !value.isEmpty())
            values << value << QString::fromUtf8(QUrl::toPercentEncoding(value));
    }
    return values;
}

// Used only when no HTTP status arrived. The client's own time-out also ends in
// OperationCanceledError, but send() sorts that out before calling here, so cancel means some
// other abort.
HttpFailureKind kindOfNetworkError(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::OperationCanceledError: return HttpFailureKind::cancel;
    case QNetworkReply::SslHandshakeFailedError: return HttpFailureKind::badCertificate;
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::UnknownNetworkError: return HttpFailureKind::connectionError;
    default: return HttpFailureKind::unknown;
    }
}

} // namespace

QString loggableUrl(const QUrl &url)
{
    QUrlQuery query(url);
    if (!query.hasQueryItem(kSecretParameter))
        return url.toString();
    const QList<QPair<QString, QString>> items = query.queryItems(QUrl::FullyDecoded);
    QUrlQuery masked;
    // The query is rebuilt item by item so that the order and the other parameters survive:
    // q=hi&key=abc becomes q=hi&key=*****.
    for (const auto &[name, value] : items)
        masked.addQueryItem(name, name == kSecretParameter ? kMask : value);
    QUrl copy(url);
    copy.setQuery(masked);
    return copy.toString();
}

QString withoutSecrets(QString text, const QUrl &url)
{
    for (const QString &secret : secretsOf(url))
        text.replace(secret, kMask);
    return text;
}

QByteArray withoutSecrets(QByteArray bytes, const QUrl &url)
{
    for (const QString &secret : secretsOf(url))
        bytes.replace(secret.toUtf8(), kMask.toUtf8());
    return bytes;
}

QString messageForHttpFailure(const HttpFailure &failure)
{
    switch (failure.kind()) {
    case HttpFailureKind::connectionTimeout: return QStringLiteral("Connection timeout with API server");
    case HttpFailureKind::sendTimeout: return QStringLiteral("Send timeout in connection with API server");
    case HttpFailureKind::receiveTimeout: return QStringLiteral("Receive timeout in connection with API server");
    case HttpFailureKind::badCertificate: return QStringLiteral("Unknown error");
    case HttpFailureKind::cancel: return QStringLiteral("Request to API server was cancelled");
    case HttpFailureKind::connectionError: return QStringLiteral("Unknown error");
    case HttpFailureKind::unknown:
        return QStringLiteral("Connection to API server failed due to internet connection or server down");
    case HttpFailureKind::badResponse: break;
    }
    if (!failure.response())
        return failure.message();
    const HttpResponse &response = *failure.response();
    // toMap() gives an empty map when the data is a list, plain text or nothing, so such a body
    // simply has no "error" and falls through to the status code.
    const QVariant error = response.data.toMap().value(QStringLiteral("error"));
    if (error.typeId() == QMetaType::QVariantMap) {
        const QVariant detail = error.toMap().value(QStringLiteral("detail"));
        if (detail.typeId() == QMetaType::QString)
            return detail.toString();
    }
    switch (response.statusCode) {
    case 301: return QStringLiteral("Moved Permanently");
    case 400: return QStringLiteral("Bad request");
    case 404: return QStringLiteral("Not found");
    case 500: return QStringLiteral("Internal server error");
    default: return QStringLiteral("Something went wrong");
    }
}

// Adds the technical message in brackets after the user's one, so a 404 without a detail logs both
// "Not found" and the invalid status code text.
QString AppDioException::toString() const
{
    return QStringLiteral("AppDioException: ") + message() + QStringLiteral(" (") + m_failure.message() + QLatin1Char(')');
}

// The co_return makes this a coroutine, so an interceptor that does not override it still hands
// send() a task to await.
QCoro::Task<void> HttpInterceptor::onRequest(HttpRequest &) { co_return; }
void HttpInterceptor::onResponse(const HttpRequest &, const HttpResponse &) {}
void HttpInterceptor::onError(const HttpRequest &, const HttpFailure &) {}

QCoro::Task<void> DefaultHeaderInterceptor::onRequest(HttpRequest &request)
{
    // Copied into the frame: the interceptor's member may go with its client.
    const DeviceId deviceId = m_deviceId;
    const QString id = co_await deviceId();
    // Replaces the whole header list, so headers set by an interceptor placed earlier would be
    // lost.
    request.headers = {{QByteArrayLiteral("Auth"), id.toUtf8()}, {QByteArrayLiteral("Source"), QByteArrayLiteral("Websi te")}};
}

// Catches errors that arrive with a 2xx status: a body like {"status":"error","message":"x"}
// becomes a badResponse failure. Bodies that are not JSON objects pass.
void DefaultHeaderInterceptor::onResponse(const HttpRequest &, const HttpResponse &response)
{
    if (response.data.typeId() != QMetaType::QVariantMap)
        return;
    const QVariantMap body = response.data.toMap();
    if (body.contains(QStringLiteral("status")) && body.value(QStringLiteral("status")) == QStringLiteral("error")) {
        const QVariant message = body.value(QStringLiteral("message"));
        // The response travels along so that messageForHttpFailure can look for error.detail in
        // it. The message is also kept as a QVariant, since toString() gives an empty text when it
        // is an object.
        throw HttpFailure(HttpFailureKind::badResponse, message.toString(), response, message);
    }
}

QCoro::Task<void> LogInterceptor::onRequest(HttpRequest &request)
{
    logWrapped(QStringLiteral("Request ║ ") + QString::fromLatin1(request.method) + QLatin1Char(' ')
               + loggableUrl(request.url) + QStringLiteral("\nHeaders ") + headersText(request.headers)
               + (request.body.isEmpty() ? QString() : QStringLiteral("\nBody ") + compactBody(request.body)));
    // Nothing is awaited here; co_return is what turns the body into the coroutine the interface
    // asks for.
    co_return;
}

void LogInterceptor::onResponse(const HttpRequest &request, const HttpResponse &response)
{
    logWrapped(QStringLiteral("Response ║ ") + QString::fromLatin1(request.method) + QStringLiteral(" ║ Status: ")
               + QString::number(response.statusCode) + QLatin1Char(' ') + loggableUrl(request.url)
               + QStringLiteral("\nHeaders ") + headersText(response.headers) + QStringLiteral("\nBody ")
               + compactBody(response.body));
}

void LogInterceptor::onError(const HttpRequest &request, const HttpFailure &failure)
{
    QString text = QStringLiteral("DioError ║ ") + QString::fromLatin1(request.method) + QLatin1Char(' ')
                   + loggableUrl(request.url) + QStringLiteral("\n") + failure.message();
    // A time-out or a failed connection carries no response, so status and body are added only
    // when there is one.
    if (failure.response())
        text += QStringLiteral("\nStatus: ") + QString::number(failure.response()->statusCode) + QStringLiteral("\nBody ")
                + compactBody(failure.response()->body);
    logWrapped(text);
}

DioClient::DioClient(QString baseUrl, DefaultHeaderInterceptor::DeviceId deviceId, Options options, QObject *parent)
    : QObject(parent), m_baseUrl(std::move(baseUrl)), m_options(options), m_network(new QNetworkAccessManager(this))
{
    // Redirects are answers of their own (301 has its message).
    m_network->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    // The order matters: on an answer the header interceptor runs first and may throw on an error
    // envelope, in which case the log interceptor reports it through onError and not as a normal
    // response.
    m_interceptors.push_back(std::make_unique<DefaultHeaderInterceptor>(std::move(deviceId)));
    m_interceptors.push_back(std::make_unique<LogInterceptor>());
}

DioClient::~DioClient() = default;

bool DioClient::isAllowedBaseUrl(const QUrl &url)
{
    if (url.scheme() == QLatin1String("https"))
        return true;
    if (url.scheme() != QLatin1String("http"))
        return false;
    const QString host = url.host();
    if (host == QLatin1String("localhost"))
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

QUrl DioClient::urlFor(const QString &path, const QVariantMap &queryParams) const
{
    QString joined = m_baseUrl;
    if (joined.endsWith(QLatin1Char('/')) && path.startsWith(QLatin1Char('/')))
        joined.chop(1);
    joined += path;
    QUrl url(joined);
    if (!queryParams.isEmpty()) {
        // Starts from the query already in the path, so parameters written there are kept.
        QUrlQuery query(url);
        // addQueryItem expects encoded text. A value a+b goes in as a%2Bb, so the server does not
        // read the plus as a space.
        for (auto it = queryParams.cbegin(); it != queryParams.cend(); ++it)
            query.addQueryItem(it.key(), QString::fromUtf8(QUrl::toPercentEncoding(it.value().toString())));
        url.setQuery(query);
    }
    return url;
}

QCoro::Task<HttpResponse> DioClient::get(const QString &path, const QVariantMap &queryParams)
{
    // This is a plain function that returns request()'s task: the URL is built before it returns,
    // so the caller's path and parameters need not outlive the call.
    return request(QByteArrayLiteral("GET"), urlFor(path, queryParams), {});
}

QCoro::Task<HttpResponse> DioClient::post(const QString &path, QVariant data)
{
    return request(QByteArrayLiteral("POST"), urlFor(path), std::move(data));
}

QCoro::Task<HttpResponse> DioClient::put(const QString &path, QVariant data)
{
    return request(QByteArrayLiteral("PUT"), urlFor(path), std::move(data));
}

QCoro::Task<HttpResponse> DioClient::remove(const QString &path, QVariant data)
{
    return request(QByteArrayLiteral("DELETE"), urlFor(path), std::move(data));
}

// Takes its arguments by value because they live in the coroutine frame across the waits. It is
// the one place where failures are logged and given their user text.
QCoro::Task<HttpResponse> DioClient::request(QByteArray method, QUrl url, QVariant data)
{
    HttpRequest req;
    req.method = method;
    req.url = url;
    // An invalid QVariant, the default of the verb methods, means no body. Bytes and strings are
    // sent unchanged and are expected to be JSON already; a map or list is serialised, so {a: 1}
    // is sent as {"a":1}.
    if (data.isValid()) {
        req.body = data.typeId() == QMetaType::QByteArray ? data.toByteArray()
                   : data.typeId() == QMetaType::QString  ? data.toString().toUtf8()
                                                          : QJsonDocument::fromVariant(data).toJson(QJsonDocument::Compact);
    }
    try {
        // Checked on the full URL before send(), so for a refused address the device identity is
        // not asked for and no interceptor runs.
        if (!isAllowedBaseUrl(url))
            throw HttpFailure(HttpFailureKind::unknown, QStringLiteral("Refusing a request that is not HTTPS: ") + loggableUrl(url));
        co_return co_await send(req);
    } catch (const HttpFailure &failure) {
        AppDioException e(messageForHttpFailure(failure), failure);
        logError(QStringLiteral("Error occured when making an http request"), e.toString());
        // Handlers of the same try do not catch what a sibling throws, so this exception goes
        // straight to the caller and is not logged again below.
        throw e;
    } catch (const AppException &) {
        // The device identity could not be had: its own message says why.
        throw;
    } catch (...) {
        // current_exception() is valid only inside the handler. The log gets the real cause; the
        // caller gets a general text.
        logError(QStringLiteral("Error occured when making an http request"), std::current_exception());
        throw AppException(QStringLiteral("Unknown error occured when making an http request"));
    }
}

// The request is held by reference: it lives in the frame of request(), which stays suspended
// until this task ends.
QCoro::Task<HttpResponse> DioClient::send(HttpRequest &req)
{
    QPointer<DioClient> self(this);
    // Request interceptors in order; each may wait (the header one waits for
    // the device identity).
    for (std::size_t i = 0; i < m_interceptors.size(); ++i) {
        if (!self)
            throw HttpFailure(HttpFailureKind::cancel, QStringLiteral("The client was closed"));
        co_await m_interceptors[i]->onRequest(req);
    }
    if (!self)
        throw HttpFailure(HttpFailureKind::cancel, QStringLiteral("The client was closed"));

    QNetworkRequest netRequest(req.url);
    for (const auto &[name, value] : std::as_const(req.headers))
        netRequest.setRawHeader(name, value);
    // The content type is declared only when there is a body, so a GET goes out without one.
    if (!req.body.isEmpty())
        netRequest.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));

    QNetworkReply *reply = m_network->sendCustomRequest(netRequest, req.method, req.body);
    bool timedOut = false;
    QTimer timer;
    timer.setSingleShot(true);
    // With the reply as context, the connection ends with the reply, so the timer cannot abort one
    // that is already deleted.
    connect(&timer, &QTimer::timeout, reply, [&timedOut, reply] {
        // Must be set before abort(), which makes the reply finish as cancelled; the flag is what
        // tells a time-out from other cancellations.
        timedOut = true;
        reply->abort();
    });
    timer.start(m_options.transferTimeout);
    // -1 switches off the wait's own limit, leaving the timer above as the only one.
    co_await qCoro(reply).waitForFinished(std::chrono::milliseconds(-1));
    timer.stop();
    // Closed meanwhile: the reply went with the client's network manager.
    if (!self)
        throw HttpFailure(HttpFailureKind::cancel, QStringLiteral("The client was closed"));
    // Deleted later, not now: this code may be running inside the reply's own finished signal, and
    // the reply is still read below.
    reply->deleteLater();

    // Failures are collected here instead of thrown at once, so that the interceptors hear of them
    // in one place at the end.
    std::optional<HttpFailure> failure;
    HttpResponse response;
    // The attribute is missing when no HTTP answer came at all, which separates network failures
    // from answers with an error status.
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Tested before the status, because a reply aborted halfway may already have one, such as 200
    // with part of its body.
    if (timedOut) {
        // Qt 6.4 tells neither when the connection stands nor when the
        // request is out (requestSent stays silent for HTTP/1.1), so a
        // transfer that outlives its time is a receive time-out.
        failure.emplace(HttpFailureKind::receiveTimeout,
                        QStringLiteral("No answer within %1 ms").arg(m_options.transferTimeout.count()));
    } else if (!status.isValid()) {
        failure.emplace(kindOfNetworkError(reply->error()), withoutSecrets(reply->errorString(), req.url));
    } else {
        response.statusCode = status.toInt();
        // A service may echo the address it was asked at: whatever it sends
        // is masked before anything reads, shows or logs it.
        for (const auto &[name, value] : reply->rawHeaderPairs())
            response.headers.append({name, withoutSecrets(value, req.url)});
        response.body = withoutSecrets(reply->readAll(), req.url);
        response.data = decodeBody(response.body);
        // A 301 lands here too, since redirects are not followed.
        if (response.statusCode < 200 || response.statusCode > 299) {
            failure.emplace(HttpFailureKind::badResponse,
                            QStringLiteral("The request returned an invalid status code of %1").arg(response.statusCode),
                            response);
        } else {
            // The first interceptor to reject the answer ends the loop; those after it see only
            // onError.
            try {
                for (const auto &interceptor : m_interceptors)
                    interceptor->onResponse(req, response);
            } catch (const HttpFailure &rejected) {
                failure = rejected;
            }
        }
    }
    if (failure) {
        if (self) {
            // The interceptor that rejected the answer is told as well. Failures thrown before the
            // request was sent do not pass here.
            for (const auto &interceptor : m_interceptors)
                interceptor->onError(req, *failure);
        }
        throw *failure;
    }
    co_return response;
}

} // namespace quillion::utils
