#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariantMap>
#include <optional>

namespace quillion::features {

// Kinds of mark; the stored value is also the class name the page styles.
enum class AnnotationType { bold, italic, strikeThrough, underline, highlight };

const QList<AnnotationType> &annotationTypes(); // in declaration order

struct AnnotationTypeConverter {
    static QString toJson(AnnotationType type);
    // The first type with that stored value; AppException for an unknown one.
    static AnnotationType fromJson(const QString &value);
};

// Milliseconds since 1970-01-01 UTC; read back as local time.
struct DateTimeConverter {
    static qint64 toJson(const QDateTime &time) { return time.toMSecsSinceEpoch(); }
    static QDateTime fromJson(qint64 ms) { return QDateTime::fromMSecsSinceEpoch(ms).toLocalTime(); }
};

// "highlight" → "Highlight", "strike_through" → "Strike through".
QString annotationTypeLabel(AnnotationType type);

// A mark on a passage of one topic; a row of the annotations table.
struct Annotation {
    std::optional<int> id; // none until stored
    QString text;
    AnnotationType type = AnnotationType::highlight;
    int dataId = 0;
    QDateTime created;

    struct Changes {
        std::optional<std::optional<int>> id;
        std::optional<QString> text;
        std::optional<AnnotationType> type;
        std::optional<int> dataId;
        std::optional<QDateTime> created;
    };
    Annotation copyWith(const Changes &changes) const;

    // Row columns are the JSON keys: id, text, type, data_id, created.
    QVariantMap toJson() const;
    static Annotation fromJson(const QVariantMap &json);

    bool operator==(const Annotation &other) const;
    QString toString() const;
};

// The annotations of one topic page. contains/indexOf find an element that
// covers the given one (same topic and type, its text holding the given
// text) before falling back to plain equality.
class Annotations {
public:
    Annotations() = default;
    explicit Annotations(QList<Annotation> items) : m_items(std::move(items)) {}

    const QList<Annotation> &items() const { return m_items; }
    qsizetype length() const { return m_items.size(); }
    bool isEmpty() const { return m_items.isEmpty(); }
    const Annotation &operator[](qsizetype i) const { return m_items.at(i); }
    void add(Annotation annotation) { m_items.append(std::move(annotation)); }
    void removeAt(qsizetype i) { m_items.removeAt(i); }
    Annotations copy() const { return *this; }

    bool contains(const Annotation &annotation) const { return indexOf(annotation) >= 0; }
    qsizetype indexOf(const Annotation &annotation) const;

    bool operator==(const Annotations &) const = default;
    QString toString() const;

    auto begin() const { return m_items.cbegin(); }
    auto end() const { return m_items.cend(); }

private:
    QList<Annotation> m_items;
};

} // namespace quillion::features

namespace quillion {
using namespace features;
}
