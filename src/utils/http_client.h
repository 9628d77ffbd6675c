#pragma once

#include "utils/exception.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QVariantMap>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QNetworkAccessManager;

namespace quillion::utils {

using HttpHeaders = QList<QPair<QByteArray, QByteArray>>;

struct HttpRequest {
    QByteArray method;
    QUrl url;
    HttpHeaders headers;
    QByteArray body; // JSON text, or empty
};

struct HttpResponse {
    int statusCode = 0;
    HttpHeaders headers;
    QByteArray body;
    QVariant data; // the decoded JSON body; the raw text when it is not JSON
};

// What went wrong on the way to the server and back.
enum class HttpFailureKind {
    connectionTimeout,
    sendTimeout,
    receiveTimeout,
    badCertificate,
    badResponse, // status outside 200..299, or an error envelope
    cancel,
    connectionError,
    unknown,
};

class HttpFailure : public std::exception {
public:
    HttpFailure(HttpFailureKind kind, QString message, std::optional<HttpResponse> response = {}, QVariant error = {})
        : m_kind(kind), m_message(std::move(message)), m_response(std::move(response)), m_error(std::move(error)),
          m_what(m_message.toUtf8()) {}
    HttpFailureKind kind() const { return m_kind; }
    const QString &message() const { return m_message; }
    const std::optional<HttpResponse> &response() const { return m_response; }
    const QVariant &error() const { return m_error; } // the envelope's "message"
    const char *what() const noexcept override { return m_what.constData(); }

private:
    HttpFailureKind m_kind;
    QString m_message;
    std::optional<HttpResponse> m_response;
    QVariant m_error;
    QByteArray m_what;
};

// The URL as logs show it: the value of the "key" query parameter (an API
// key) masked.
QString loggableUrl(const QUrl &url);
// The text with every occurrence of url's "key" value masked.
QString withoutSecrets(QString text, const QUrl &url);
QByteArray withoutSecrets(QByteArray bytes, const QUrl &url);

// The user's message for an HTTP failure.
QString messageForHttpFailure(const HttpFailure &failure);

// An AppException that keeps the HTTP failure behind its message.
class AppDioException : public AppException {
public:
    AppDioException(QString message, HttpFailure failure)
        : AppException(std::move(message)), m_failure(std::move(failure)) {}
    const HttpFailure &failure() const { return m_failure; }
    QString toString() const override;

private:
    HttpFailure m_failure;
};

// A step every request and answer passes through, in the order added.
class HttpInterceptor {
public:
    virtual ~HttpInterceptor() = default;
    virtual QCoro::Task<void> onRequest(HttpRequest &request);
    // Throws HttpFailure to turn the answer into a failure.
    virtual void onResponse(const HttpRequest &request, const HttpResponse &response);
    virtual void onError(const HttpRequest &request, const HttpFailure &failure);
};

// Sets the two headers of every request and rejects error envelopes.
class DefaultHeaderInterceptor : public HttpInterceptor {
public:
    using DeviceId = std::function<QCoro::Task<QString>()>;
    explicit DefaultHeaderInterceptor(DeviceId deviceId) : m_deviceId(std::move(deviceId)) {}
    QCoro::Task<void> onRequest(HttpRequest &request) override;
    void onResponse(const HttpRequest &request, const HttpResponse &response) override;

private:
    DeviceId m_deviceId;
};

// Writes requests, answers and failures through logInfo, wrapped at 90 columns.
class LogInterceptor : public HttpInterceptor {
public:
    QCoro::Task<void> onRequest(HttpRequest &request) override;
    void onResponse(const HttpRequest &request, const HttpResponse &response) override;
    void onError(const HttpRequest &request, const HttpFailure &failure) override;
};

// The HTTP client of the publisher API and the translation service.
class DioClient : public QObject {
    Q_OBJECT
public:
    struct Options {
        // A request that has not finished within this time fails with a
        // time-out message: a server that accepts and never answers must not
        // keep the user waiting for ever.
        std::chrono::milliseconds transferTimeout{30000};
    };

    DioClient(QString baseUrl, DefaultHeaderInterceptor::DeviceId deviceId, Options options, QObject *parent = nullptr);
    DioClient(QString baseUrl, DefaultHeaderInterceptor::DeviceId deviceId, QObject *parent = nullptr)
        : DioClient(std::move(baseUrl), std::move(deviceId), Options{}, parent) {}
    ~DioClient() override;

    const QString &baseUrl() const { return m_baseUrl; }
    // The base URL and path joined; a slash doubled at the seam is collapsed.
    QUrl urlFor(const QString &path, const QVariantMap &queryParams = {}) const;
    // HTTPS, or plain HTTP to a loopback address (local servers and tests).
    static bool isAllowedBaseUrl(const QUrl &url);

    QCoro::Task<HttpResponse> get(const QString &path, const QVariantMap &queryParams = {});
    QCoro::Task<HttpResponse> post(const QString &path, QVariant data = {});
    QCoro::Task<HttpResponse> put(const QString &path, QVariant data = {});
    QCoro::Task<HttpResponse> remove(const QString &path, QVariant data = {});

private:
    QCoro::Task<HttpResponse> request(QByteArray method, QUrl url, QVariant data);
    QCoro::Task<HttpResponse> send(HttpRequest &request);

    QString m_baseUrl;
    Options m_options;
    QNetworkAccessManager *m_network;
    std::vector<std::unique_ptr<HttpInterceptor>> m_interceptors;
};

} // namespace quillion::utils

namespace quillion {
using namespace utils;
}
