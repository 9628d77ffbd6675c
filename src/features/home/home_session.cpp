/*
 * Converts the open tabs to and from JSON and prunes topics that are gone. Reading repairs as it
 * goes, so a loaded tab has at least one topic, one place per topic and an index inside its
 * history. Pruning builds a new session and leaves the original as it was.
 */
#include "features/home/home_session.h"

#include <QJsonArray>
#include <algorithm>

namespace quillion::features {

QJsonObject HomeSession::toJson() const
{
    QJsonArray list;
    for (const Tab &tab : tabs) {
        QJsonArray topicIds, placeValues;
        for (int id : tab.topics)
            topicIds.append(id);
        for (int place : tab.places)
            placeValues.append(place);
        list.append(QJsonObject{{QStringLiteral("topics"), topicIds},
                                {QStringLiteral("index"), tab.index},
                                {QStringLiteral("places"), placeValues}});
    }
    return {{QStringLiteral("tabs"), list}, {QStringLiteral("current"), current}};
}

HomeSession HomeSession::fromJson(const QJsonObject &json)
{
    HomeSession session;
    for (const QJsonValue &value : json.value(QStringLiteral("tabs")).toArray()) {
        const QJsonObject object = value.toObject();
        Tab tab;
        const QJsonArray places = object.value(QStringLiteral("places")).toArray();
        const QJsonArray topics = object.value(QStringLiteral("topics")).toArray();
        const int index = object.value(QStringLiteral("index")).toInt(-1);
        for (qsizetype i = 0; i < topics.size(); ++i) {
            if (!topics.at(i).isDouble())
                continue;
            // The index counts stored entries, including skipped ones, so it is translated here.
            // With topics [5, "x", 9] and index 2, the tab becomes [5, 9] with index 1.
            if (i == index)
                tab.index = int(tab.topics.size());
            tab.topics << topics.at(i).toInt();
            // A places array that is too short gives 0 for the rest, and negative offsets are
            // raised to 0.
            tab.places << std::max(0, places.at(i).toInt(0));
        }
        if (tab.topics.isEmpty())
            continue;
        // A missing or out-of-range index shows the newest entry, the last of the history.
        if (index < 0 || index >= topics.size())
            tab.index = int(tab.topics.size()) - 1;
        session.tabs << tab;
    }
    // The upper bound is the tab count, not one less, because position 0 is the navigator and tabs
    // start at 1.
    session.current = std::clamp(json.value(QStringLiteral("current")).toInt(0), 0, int(session.tabs.size()));
    return session;
}

QList<int> HomeSession::topics() const
{
    QList<int> ids;
    for (const Tab &tab : tabs) {
        for (int id : tab.topics) {
            if (!ids.contains(id))
                ids << id;
        }
    }
    return ids;
}

HomeSession HomeSession::without(const QSet<int> &vanished) const
{
    HomeSession kept;
    kept.current = 0;
    for (int t = 0; t < tabs.size(); ++t) {
        const Tab &tab = tabs.at(t);
        Tab rest;
        int shown = -1;
        for (int i = 0; i < tab.topics.size(); ++i) {
            if (vanished.contains(tab.topics.at(i)))
                continue;
            // The shown entry, or else the last one before it that stays.
            if (i <= tab.index)
                shown = int(rest.topics.size());
            rest.topics << tab.topics.at(i);
            rest.places << tab.places.value(i);
        }
        if (rest.topics.isEmpty())
            continue;
        // With history [5, 7, 9] and index 1, losing 7 shows 5. Losing 5 and 7 leaves nothing
        // before the shown entry, so the first survivor, 9, is shown.
        rest.index = shown < 0 ? 0 : shown;
        kept.tabs << rest;
        // The current tab, or the nearest kept one to its left.
        if (t + 1 <= current)
            kept.current = int(kept.tabs.size());
    }
    return kept;
}

} // namespace quillion::features
