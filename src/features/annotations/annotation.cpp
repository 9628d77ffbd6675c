/*
 * Turns annotations into database row maps and back, and searches a topic's list of them. The
 * strings from AnnotationTypeConverter::toJson serve three uses: they are stored in the row, they
 * are matched again on reading, and they form the base of the label shown to the user. Changing
 * one therefore makes existing rows unreadable, because reading rejects a type it does not know by
 * throwing AppException.
 */
#include "features/annotations/annotation.h"
#include "utils/exception.h"

#include <QStringList>

namespace quillion::features {

const QList<AnnotationType> &annotationTypes()
{
    static const QList<AnnotationType> types = {AnnotationType::bold, AnnotationType::italic,
                                                AnnotationType::strikeThrough, AnnotationType::underline,
                                                AnnotationType::highlight};
    return types;
}

QString AnnotationTypeConverter::toJson(AnnotationType type)
{
    switch (type) {
    case AnnotationType::bold: return QStringLiteral("bold");
    case AnnotationType::italic: return QStringLiteral("italic");
    case AnnotationType::strikeThrough: return QStringLiteral("strikethrough");
    case AnnotationType::underline: return QStringLiteral("underline");
    case AnnotationType::highlight: return QStringLiteral("highlight");
    }
    return {};
}

// Searches through toJson instead of a second table, so both directions agree. A new type must
// also join annotationTypes(), or its stored value is rejected here. The comparison is
// case-sensitive: "Bold" throws.
AnnotationType AnnotationTypeConverter::fromJson(const QString &value)
{
    for (AnnotationType type : annotationTypes()) {
        if (toJson(type) == value)
            return type;
    }
    throw AppException(QStringLiteral("Unknown annotation type: ") + value);
}

QString annotationTypeLabel(AnnotationType type)
{
    QString label = AnnotationTypeConverter::toJson(type).replace(QLatin1Char('_'), QLatin1Char(' '));
    if (!label.isEmpty())
        label[0] = label[0].toUpper();
    return label;
}

Annotation Annotation::copyWith(const Changes &changes) const
{
    Annotation a = *this;
    // Changes::id is an optional inside an optional. Leaving the outer one empty keeps the id,
    // while setting it to an empty inner one clears the id.
    if (changes.id)
        a.id = *changes.id;
    if (changes.text)
        a.text = *changes.text;
    if (changes.type)
        a.type = *changes.type;
    if (changes.dataId)
        a.dataId = *changes.dataId;
    if (changes.created)
        a.created = *changes.created;
    return a;
}

QVariantMap Annotation::toJson() const
{
    QVariantMap json;
    if (id)
        json.insert(QStringLiteral("id"), *id);
    json.insert(QStringLiteral("text"), text);
    json.insert(QStringLiteral("type"), AnnotationTypeConverter::toJson(type));
    json.insert(QStringLiteral("data_id"), dataId);
    json.insert(QStringLiteral("created"), DateTimeConverter::toJson(created));
    return json;
}

// A missing or null id leaves the annotation without one. A missing type reads as an empty string
// and throws, whereas a missing data_id or created falls back to 0.
Annotation Annotation::fromJson(const QVariantMap &json)
{
    Annotation a;
    const QVariant id = json.value(QStringLiteral("id"));
    if (id.isValid() && !id.isNull())
        a.id = id.toInt();
    a.text = json.value(QStringLiteral("text")).toString();
    a.type = AnnotationTypeConverter::fromJson(json.value(QStringLiteral("type")).toString());
    a.dataId = json.value(QStringLiteral("data_id")).toInt();
    a.created = DateTimeConverter::fromJson(json.value(QStringLiteral("created")).toLongLong());
    return a;
}

bool Annotation::operator==(const Annotation &other) const
{
    // Times compare as instants, whatever zone they are shown in.
    return id == other.id && text == other.text && type == other.type && dataId == other.dataId
        && created == other.created;
}

QString Annotation::toString() const
{
    return QStringLiteral("Annotation(id: %1, text: %2, type: %3, dataId: %4, created: %5)")
        .arg(id ? QString::number(*id) : QStringLiteral("null"), text, AnnotationTypeConverter::toJson(type))
        .arg(dataId)
        .arg(created.toString(Qt::ISODateWithMs));
}

// The stored text must contain the given text, not the reverse: with "quick fox" stored, looking
// up "fox" finds it. Id and creation time play no part in this loop, and the first hit in list
// order wins.
qsizetype Annotations::indexOf(const Annotation &annotation) const
{
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        const Annotation &e = m_items.at(i);
        if (e.dataId == annotation.dataId && e.type == annotation.type && e.text.contains(annotation.text))
            return i;
    }
    return m_items.indexOf(annotation);
}

QString Annotations::toString() const
{
    QStringList parts;
    for (const Annotation &a : m_items)
        parts << a.toString();
    return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
}

} // namespace quillion::features
