#pragma once

#include <QString>
#include <QByteArray>
#include <stdexcept>

namespace quillion::shared {

// A failure raised by the SQLite layer, with its extended result code.
class SqliteException : public std::runtime_error {
public:
    enum class Kind { statement, closed, open };

    SqliteException(Kind kind, int code, QString message)
        : std::runtime_error(QStringLiteral("SqliteException(%1): %2").arg(code).arg(message).toStdString()),
          m_kind(kind), m_code(code), m_message(std::move(message)) {}

    Kind kind() const { return m_kind; }
    int code() const { return m_code; }
    const QString &message() const { return m_message; }

private:
    Kind m_kind;
    int m_code;
    QString m_message;
};

// The user-facing message for a database failure, by the first matching rule.
QString messageForDatabaseFailure(const SqliteException &e);

} // namespace quillion::shared

namespace quillion {
using namespace shared;
}
