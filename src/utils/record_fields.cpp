/*
 * Reads a required integer or text from a row and throws an AppException when the value has
 * another type.
 */
#include "utils/record_fields.h"
#include "utils/exception.h"

namespace quillion::utils {

namespace {
[[noreturn]] void refuse(const QString &record, const QString &key, const char *kind)
{
    // Record Topic and key id give: Topic row without an integer id.
    throw AppException(QStringLiteral("%1 row without %2 %3").arg(record, QLatin1String(kind), key));
}
}

qint64 requiredInteger(const QVariantMap &row, const QString &key, const QString &record)
{
    const QVariant value = row.value(key);
    // A missing key yields an invalid QVariant, which lands in default as a double or string does.
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return value.toLongLong();
    default:
        refuse(record, key, "an integer");
    }
}

QString requiredText(const QVariantMap &row, const QString &key, const QString &record)
{
    const QVariant value = row.value(key);
    // An empty text is accepted.
    if (value.typeId() != QMetaType::QString || value.isNull())
        refuse(record, key, "a text");
    return value.toString();
}

} // namespace quillion::utils
