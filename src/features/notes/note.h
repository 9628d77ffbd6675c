#pragma once

#include <QDateTime>
#include <QString>
#include <QVariantMap>

namespace quillion::features {

// One note on a topic. created is stored as milliseconds since the epoch and
// read back as local time.
struct Note {
    int id = 0;
    QString text;
    QDateTime created;

    bool operator==(const Note &) const = default;
    QString toString() const;

    // Keys: id, text, date (milliseconds); all three required. AppException otherwise.
    static Note fromJson(const QVariantMap &json);
    QVariantMap toJson() const;
};

// The note being typed and the topic it will belong to.
struct NoteAddState {
    QString title;
    int topicId = 0;

    bool operator==(const NoteAddState &) const = default;
    QString toString() const;
};

// "MMM, dd, yyyy" with English month names whatever the system's locale:
// 5 March 2024 is "Mar, 05, 2024".
QString formatNoteDate(const QDateTime &created);

} // namespace quillion::features

namespace quillion {
using namespace features;
}
