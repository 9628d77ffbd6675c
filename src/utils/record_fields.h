#pragma once

#include <QString>
#include <QVariantMap>

namespace quillion::utils {

// Required keys of a stored row, of the type its record states: a text
// "four" is no id and "yesterday" no date, so neither is read as 0.
// A missing, null or mistyped value raises AppException naming the key.
qint64 requiredInteger(const QVariantMap &row, const QString &key, const QString &record);
QString requiredText(const QVariantMap &row, const QString &key, const QString &record);

} // namespace quillion::utils

namespace quillion {
using namespace utils;
}
