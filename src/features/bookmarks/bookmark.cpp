#include "features/bookmarks/bookmark.h"
#include "utils/exception.h"

namespace quillion::features {

namespace {
QVariant required(const QVariantMap &json, const QString &key, QMetaType::Type type)
{
    const QVariant value = json.value(key);
    if (!value.isValid() || value.isNull() || !value.canConvert(QMetaType(type)))
        throw AppException(QStringLiteral("Bookmark row without %1").arg(key));
    return value;
}
}

QString Bookmark::toString() const
{
    return QStringLiteral("Bookmark(id: %1, title: %2, dataId: %3)").arg(id).arg(title).arg(dataId);
}

Bookmark Bookmark::fromJson(const QVariantMap &json)
{
    Bookmark b;
    b.id = required(json, QStringLiteral("id"), QMetaType::Int).toInt();
    b.title = required(json, QStringLiteral("title"), QMetaType::QString).toString();
    b.dataId = required(json, QStringLiteral("data_id"), QMetaType::Int).toInt();
    return b;
}

QVariantMap Bookmark::toJson() const
{
    return {{QStringLiteral("id"), id}, {QStringLiteral("title"), title}, {QStringLiteral("data_id"), dataId}};
}

} // namespace quillion::features
