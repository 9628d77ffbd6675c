/*
 * Sends log messages to one replaceable sink, standard error by default. The free functions go
 * through the single AppLogger, whose level methods build a record for log(); that drops it if it
 * is below the threshold, or stamps and decorates it for the sink. There is no sink until init()
 * or setSink() has been called, so earlier messages are lost. After init() the threshold is 900,
 * which leaves info messages (800) out.
 */
#include "utils/logger.h"
#include "utils/exception.h"

#include <cstdio>

namespace quillion::utils {

namespace {
const QString kStop = QString::fromUtf8("\U0001F6D1");
const QString kWarn = QString::fromUtf8("\u26A0\uFE0F");
const QString kEsc = QStringLiteral("\x1b");

void writeToStderr(const LogRecord &record, const QString &decorated)
{
    // The record's own time, so a line still says when it happened once the
    // output is read later or interleaved with other processes'.
    QString line = record.time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")) + QStringLiteral(" [")
                   + record.loggerName + QStringLiteral("] ") + decorated + QLatin1Char('\n');
    if (!record.stackTrace.isEmpty())
        line += record.stackTrace + QLatin1Char('\n');
    // The length must be that of the UTF-8 bytes, not of the QString: the emoji take several bytes
    // each.
    const QByteArray bytes = line.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    std::fflush(stderr);
}
}

AppLogger &AppLogger::root()
{
    static AppLogger instance;
    return instance;
}

void AppLogger::init()
{
    AppLogger &logger = root();
    logger.m_threshold = LogLevels::warning.value;
    // A sink set before init() is kept, while a threshold set before is overwritten.
    if (!logger.m_sink)
        logger.m_sink = writeToStderr;
}

void AppLogger::setSink(LogSink sink)
{
    // An empty function falls back to standard error, so log() has a sink from here on.
    m_sink = sink ? std::move(sink) : LogSink(writeToStderr);
}

QString AppLogger::decorate(const LogRecord &record)
{
    QString text = record.message;
    // Added before the colouring, so the error text on the second line is coloured too.
    if (record.hasError)
        text += QLatin1Char('\n') + record.error;
    const int v = record.level.value;
    // Severe (1000) and shout (1200) turn red; only exactly 900 turns yellow, and info (800) stays
    // plain.
    if (v >= 1000 && v <= 1299)
        return kStop + QLatin1Char(' ') + kEsc + QStringLiteral("[31m") + text + kEsc + QStringLiteral("[0m ");
    if (v == 900)
        return kWarn + QLatin1Char(' ') + kEsc + QStringLiteral("[33m") + text + kEsc + QStringLiteral("[0m ") + kWarn;
    return text;
}

// Takes the record by value because it fills in the name and time itself, after the threshold
// test.
void AppLogger::log(LogRecord record)
{
    if (record.level.value < m_threshold || !m_sink)
        return;
    record.loggerName = QStringLiteral("App Logger");
    record.time = QDateTime::currentDateTime();
    m_sink(record, decorate(record));
}

void AppLogger::error(const QString &message, const QString &error, const QString &stackTrace)
{
    // The two empty braces are loggerName and time, which log() sets. hasError is true even for an
    // empty error text.
    log({LogLevels::shout, message, {}, {}, error, true, stackTrace});
}

void AppLogger::warning(const QString &message)
{
    log({LogLevels::warning, message, {}, {}, {}, false, {}});
}

void AppLogger::info(const QString &message)
{
    log({LogLevels::info, message, {}, {}, {}, false, {}});
}

void logError(const QString &message, const QString &error, const QString &stackTrace)
{
    AppLogger::root().error(message, error, stackTrace);
}

void logError(const QString &message, std::exception_ptr error, const QString &stackTrace)
{
    AppLogger::root().error(message, describeException(std::move(error)), stackTrace);
}

void logWarning(const QString &message) { AppLogger::root().warning(message); }

void logToolkitMessage(QtMsgType type, const QString &message)
{
    switch (type) {
    case QtCriticalMsg:
    case QtFatalMsg:
        // The toolkit's text goes in as the error, so it appears on the line below the fixed
        // title.
        logError(QStringLiteral("Toolkit error"), message);
        break;
    case QtWarningMsg:
        logWarning(QStringLiteral("Toolkit warning: ") + message);
        break;
    case QtDebugMsg:
    case QtInfoMsg:
        logInfo(message);
        break;
    }
}
void logInfo(const QString &message) { AppLogger::root().info(message); }

} // namespace quillion::utils
