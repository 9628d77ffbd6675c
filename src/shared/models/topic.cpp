/*
 * Turns a Topic tree into JSON and back by recursing through the children; the title travels under
 * the key "name", and a missing or mistyped field reads as 0, an empty string or no children.
 */
#include "shared/models/topic.h"

#include <QJsonArray>

namespace quillion::shared {

QJsonObject Topic::toJson() const
{
    QJsonArray kids;
    for (const Topic &c : children)
        kids.append(c.toJson());
    return {{QStringLiteral("id"), id}, {QStringLiteral("name"), title}, {QStringLiteral("body"), body},
            {QStringLiteral("children"), kids}};
}

Topic Topic::fromJson(const QJsonObject &json)
{
    Topic t{json.value(QStringLiteral("id")).toInt(), json.value(QStringLiteral("name")).toString(),
            json.value(QStringLiteral("body")).toString(), {}};
    for (const auto &c : json.value(QStringLiteral("children")).toArray())
        t.children.append(fromJson(c.toObject()));
    return t;
}

} // namespace quillion::shared
