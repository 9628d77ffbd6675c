#pragma once

#include <QString>
#include <QByteArray>
#include <exception>
#include <stdexcept>

namespace quillion::utils {

// The one failure whose message is meant for the user.
class AppException : public std::exception {
public:
    explicit AppException(QString message, QString stackTrace = {})
        : m_message(std::move(message)), m_stackTrace(std::move(stackTrace)), m_what(m_message.toUtf8()) {}
    const QString &message() const { return m_message; }
    const QString &stackTrace() const { return m_stackTrace; }
    const char *what() const noexcept override { return m_what.constData(); }
    virtual QString toString() const { return m_message; }

private:
    QString m_message;
    QString m_stackTrace;
    QByteArray m_what;
};

// Start-up failure shown on the start-up error screen; its text is the wrapped message.
class AppInitializationException : public std::exception {
public:
    explicit AppInitializationException(AppException inner, QString restorableContentPath = {}, bool retryable = false)
        // NOLINTNEXTLINE(bugprone-throw-keyword-missing): the wrapped exception is kept, not thrown
        : m_inner(std::move(inner)), m_restorablePath(std::move(restorableContentPath)), m_retryable(retryable)
    {
    }
    // Nothing is wrong with the files; the same start may succeed later
    // (another program held the content file).
    bool retryable() const { return m_retryable; }
    const AppException &exception() const { return m_inner; }
    // The content file that failed its checks and may be replaced by the
    // shipped one; empty when the failure is of another kind.
    const QString &restorableContentPath() const { return m_restorablePath; }
    QString toString() const { return m_inner.message(); }
    const char *what() const noexcept override { return m_inner.what(); }

private:
    AppException m_inner;
    QString m_restorablePath;
    bool m_retryable = false;
};

// Text form of any failure, as logs and the start-up screen show it.
QString describeException(std::exception_ptr error);

// Programming errors (logic errors, bad casts, throws of non-exceptions) as opposed
// to exceptions that describe a condition of the outside world.
bool isProgrammingError(std::exception_ptr error);

} // namespace quillion::utils

namespace quillion {
using namespace utils;
}
