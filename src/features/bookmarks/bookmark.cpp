/*
 * Converts a bookmark to and from a map with the keys id, title and data_id, the same names the
 * service gives its query columns.
 */
#include "features/bookmarks/bookmark.h"
#include "utils/record_fields.h"

namespace quillion::features {


QString Bookmark::toString() const
{
    return QStringLiteral("Bookmark(id: %1, title: %2, dataId: %3)").arg(id).arg(title).arg(dataId);
}

Bookmark Bookmark::fromJson(const QVariantMap &json)
{
    Bookmark b;
    const QString record = QStringLiteral("Bookmark");
    b.id = int(requiredInteger(json, QStringLiteral("id"), record));
    b.title = requiredText(json, QStringLiteral("title"), record);
    b.dataId = int(requiredInteger(json, QStringLiteral("data_id"), record));
    return b;
}

QVariantMap Bookmark::toJson() const
{
    // Writes the three keys that fromJson requires, under the same names.
    return {{QStringLiteral("id"), id}, {QStringLiteral("title"), title}, {QStringLiteral("data_id"), dataId}};
}

} // namespace quillion::features
