#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QVariantMap>

namespace quillion::shared {

struct Topic {
    int id = 0;
    QString title;
    QString body;
    QList<Topic> children;

    bool operator==(const Topic &) const = default;
    QJsonObject toJson() const;
    static Topic fromJson(const QJsonObject &json);
    QString toString() const { return QStringLiteral("Topic(id: %1, title: %2)").arg(id).arg(title); }
};

// A light list entry for search, index and notes lists.
// The title is read from and written to the key "text", as the rows name it.
struct RawTopic {
    int id = 0;
    QString title;

    bool operator==(const RawTopic &) const = default;
    QJsonObject toJson() const { return {{QStringLiteral("id"), id}, {QStringLiteral("text"), title}}; }
    static RawTopic fromJson(const QVariantMap &json)
    {
        return {json.value(QStringLiteral("id")).toInt(), json.value(QStringLiteral("text")).toString()};
    }
};

} // namespace quillion::shared

namespace quillion {
using namespace shared;
}
