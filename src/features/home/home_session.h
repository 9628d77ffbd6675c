#pragma once

#include <QJsonObject>
#include <QList>
#include <QSet>

namespace quillion::features {

// The open tabs as they are kept between runs: each tab's history, the entry
// it shows and the reading place (scroll offset) of every entry, and the
// current tab position (0 is the navigator).
struct HomeSession {
    struct Tab {
        QList<int> topics;
        int index = 0;
        QList<int> places; // parallel to topics; missing entries read as 0

        bool operator==(const Tab &) const = default;
    };
    QList<Tab> tabs;
    int current = 0;

    bool operator==(const HomeSession &) const = default;

    QJsonObject toJson() const;
    // Whatever does not make sense (no tabs, ids that are not numbers, an
    // index outside its history) is left out or put right.
    static HomeSession fromJson(const QJsonObject &json);
    // Every topic id the session names, once each.
    QList<int> topics() const;
    // The session without these topics: their entries leave the histories,
    // a tab whose history empties goes, and the shown entry and the current
    // tab stay as near as possible to where they were.
    HomeSession without(const QSet<int> &vanished) const;
};

} // namespace quillion::features

namespace quillion {
using namespace features;
}
