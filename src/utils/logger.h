#pragma once

#include <QDateTime>
#include <QtGlobal>
#include <QString>
#include <exception>
#include <functional>

namespace quillion::utils {

struct LogLevel {
    const char *name;
    int value;
};

namespace LogLevels {
inline constexpr LogLevel info{"INFO", 800};
inline constexpr LogLevel warning{"WARNING", 900};
inline constexpr LogLevel severe{"SEVERE", 1000};
inline constexpr LogLevel shout{"SHOUT", 1200};
}

struct LogRecord {
    LogLevel level;
    QString message;
    QString loggerName;
    QDateTime time;
    QString error;      // text form of the error object, empty when none
    bool hasError = false;
    QString stackTrace;
};

// Where printed records go: the developer log (standard error by default).
using LogSink = std::function<void(const LogRecord &record, const QString &decorated)>;

class AppLogger {
public:
    static AppLogger &root();
    static void init();

    void error(const QString &message, const QString &error, const QString &stackTrace = {});
    void warning(const QString &message);
    void info(const QString &message);

    // Emoji and colour decoration by level; undecorated for levels below WARNING.
    static QString decorate(const LogRecord &record);

    int threshold() const { return m_threshold; }
    // Tests lower it to see what is otherwise discarded.
    void setThreshold(int value) { m_threshold = value; }
    bool printerAttached() const { return bool(m_sink); }
    // Tests capture output here; nullptr restores standard error.
    void setSink(LogSink sink);

private:
    AppLogger() = default;
    void log(LogRecord record);

    int m_threshold = LogLevels::info.value; // the facility's default until init
    LogSink m_sink;
};

void logError(const QString &message, const QString &error = {}, const QString &stackTrace = {});
void logError(const QString &message, std::exception_ptr error, const QString &stackTrace = {});
void logWarning(const QString &message);
void logInfo(const QString &message);
// The toolkit's own messages at the matching level: critical and fatal ones
// as errors, warnings as warnings, the rest as info (below the threshold).
void logToolkitMessage(QtMsgType type, const QString &message);

} // namespace quillion::utils

namespace quillion {
using namespace utils;
}
