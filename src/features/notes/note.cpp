#include "features/notes/note.h"
#include "utils/exception.h"

#include <QLocale>

namespace quillion::features {

namespace {
QVariant required(const QVariantMap &json, const QString &key, QMetaType::Type type)
{
    const QVariant value = json.value(key);
    if (!value.isValid() || value.isNull() || !value.canConvert(QMetaType(type)))
        throw AppException(QStringLiteral("Note row without %1").arg(key));
    return value;
}
}

QString Note::toString() const
{
    return QStringLiteral("Note(id: %1, text: %2, created: %3)").arg(id).arg(text, created.toString(Qt::ISODateWithMs));
}

Note Note::fromJson(const QVariantMap &json)
{
    Note n;
    n.id = required(json, QStringLiteral("id"), QMetaType::Int).toInt();
    n.text = required(json, QStringLiteral("text"), QMetaType::QString).toString();
    n.created = QDateTime::fromMSecsSinceEpoch(required(json, QStringLiteral("date"), QMetaType::LongLong).toLongLong())
                    .toLocalTime();
    return n;
}

QVariantMap Note::toJson() const
{
    return {{QStringLiteral("id"), id}, {QStringLiteral("text"), text}, {QStringLiteral("date"), created.toMSecsSinceEpoch()}};
}

QString NoteAddState::toString() const
{
    return QStringLiteral("NoteAddState(title: %1, topicId: %2)").arg(title).arg(topicId);
}

QString formatNoteDate(const QDateTime &created)
{
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(created, QStringLiteral("MMM, dd, yyyy"));
}

} // namespace quillion::features
