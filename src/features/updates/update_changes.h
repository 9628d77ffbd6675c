#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

struct sqlite3;

namespace quillion::features {

// A topic a content update touched, by the title the reader knows it by
// (the new title, or the last one for a topic that is gone).
struct TopicChange {
    int id = 0;
    QString title;
    bool operator==(const TopicChange &) const = default;
};

// What content updates did to the topics, each topic listed once.
struct TopicChanges {
    QList<TopicChange> added;
    QList<TopicChange> changed;
    QList<TopicChange> removed;

    bool isEmpty() const { return added.isEmpty() && changed.isEmpty() && removed.isEmpty(); }
    // Folds a later batch's changes into these: a topic added and then
    // changed stays added, one added and then removed is not listed at all.
    void append(const TopicChanges &later);
    bool operator==(const TopicChanges &) const = default;
};

// Collects the rows of the topic table written on a connection while it
// lives (an update hook: the connection's own writes only).
class TopicRowWatch {
public:
    explicit TopicRowWatch(::sqlite3 *db);
    ~TopicRowWatch();
    TopicRowWatch(const TopicRowWatch &) = delete;
    TopicRowWatch &operator=(const TopicRowWatch &) = delete;

    const QSet<qint64> &touched() const { return m_touched; }

private:
    static void onUpdate(void *self, int op, const char *database, const char *table, qint64 rowid);
    ::sqlite3 *m_db;
    QSet<qint64> m_touched;
};

// Every topic's title by id.
QHash<int, QString> topicTitles(::sqlite3 *db);

// Topics present now and not before are added, those gone are removed, and
// those written in between (touched) that are still there are changed.
TopicChanges topicChanges(const QHash<int, QString> &before, const QHash<int, QString> &after,
                          const QSet<qint64> &touched);

} // namespace quillion::features

namespace quillion {
using namespace features;
}
