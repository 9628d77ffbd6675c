#pragma once

#include <QString>
#include <QVariantMap>

namespace quillion::features {

// A bookmarked topic as the lists show it. In the single-topic look-up, id is
// the topic's id rather than the bookmark row's.
struct Bookmark {
    int id = 0;
    QString title;
    int dataId = 0;

    bool operator==(const Bookmark &) const = default;
    QString toString() const;

    // Keys: id, title, data_id; all three required. AppException otherwise.
    static Bookmark fromJson(const QVariantMap &json);
    QVariantMap toJson() const;
};

} // namespace quillion::features

namespace quillion {
using namespace features;
}
