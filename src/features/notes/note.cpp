/*
 * Turns a note into a map, a descriptive string or a display date, and builds one back from a map;
 * the service reads database rows through fromJson.
 */
#include "features/notes/note.h"
#include "utils/record_fields.h"

#include <QLocale>

namespace quillion::features {


QString Note::toString() const
{
    // The two-argument arg fills both places in one pass, so a note whose text holds "%3" keeps it
    // instead of having the date put there.
    return QStringLiteral("Note(id: %1, text: %2, created: %3)").arg(id).arg(text, created.toString(Qt::ISODateWithMs));
}

Note Note::fromJson(const QVariantMap &json)
{
    Note n;
    const QString record = QStringLiteral("Note");
    n.id = int(requiredInteger(json, QStringLiteral("id"), record));
    n.text = requiredText(json, QStringLiteral("text"), record);
    n.created = QDateTime::fromMSecsSinceEpoch(requiredInteger(json, QStringLiteral("date"), record)).toLocalTime();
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
