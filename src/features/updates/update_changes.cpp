/*
 * Works out which topics a content update added, changed or removed, and merges such results over
 * several batches. The caller takes topicTitles before and after the writes, keeps a TopicRowWatch
 * alive in between, and gives all three to topicChanges. The watch is needed because two title
 * snapshots cannot show that a topic's row was rewritten under the same title.
 */
#include "features/updates/update_changes.h"
#include "shared/services/local_db_sqflite_impl.h"

#include <algorithm>
#include <sqlite3.h>

namespace quillion::features {

namespace {
void sortByTitle(QList<TopicChange> &list)
{
    // Titles that differ only in case compare equal, so the id decides. That keeps the order
    // fixed, which matters because TopicChanges are compared list by list, in order.
    std::sort(list.begin(), list.end(), [](const TopicChange &a, const TopicChange &b) {
        const int order = QString::compare(a.title, b.title, Qt::CaseInsensitive);
        return order != 0 ? order < 0 : a.id < b.id;
    });
}

qsizetype indexOfId(const QList<TopicChange> &list, int id)
{
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (list.at(i).id == id)
            return i;
    }
    return -1;
}
} // namespace

void TopicChanges::append(const TopicChanges &later)
{
    for (const TopicChange &c : later.added) {
        // Removed earlier and back now: to the reader it changed.
        if (const qsizetype i = indexOfId(removed, c.id); i >= 0) {
            removed.removeAt(i);
            changed << c;
        } else if (indexOfId(added, c.id) < 0) {
            added << c;
        }
    }
    // The later title replaces the earlier one, while the topic stays in the list it was in.
    for (const TopicChange &c : later.changed) {
        if (const qsizetype i = indexOfId(added, c.id); i >= 0)
            added[i] = c;
        else if (const qsizetype j = indexOfId(changed, c.id); j >= 0)
            changed[j] = c;
        else
            changed << c;
    }
    // A topic that was only changed before moves to removed; one that was added before drops out,
    // as the reader never had it.
    for (const TopicChange &c : later.removed) {
        if (const qsizetype i = indexOfId(added, c.id); i >= 0) {
            added.removeAt(i);
            continue;
        }
        if (const qsizetype j = indexOfId(changed, c.id); j >= 0)
            changed.removeAt(j);
        if (indexOfId(removed, c.id) < 0)
            removed << c;
    }
    sortByTitle(added);
    sortByTitle(changed);
    sortByTitle(removed);
}

// SQLite keeps one update hook per connection, so a second watch on the same connection would
// replace this one, and the first to be destroyed would clear the hook for both.
TopicRowWatch::TopicRowWatch(::sqlite3 *db) : m_db(db) { sqlite3_update_hook(m_db, &TopicRowWatch::onUpdate, this); }

TopicRowWatch::~TopicRowWatch() { sqlite3_update_hook(m_db, nullptr, nullptr); }

// Inserts, updates and deletes are all collected alike; topicChanges tells them apart by the
// snapshots. It looks topic ids up in this set, so it relies on the rowid being the topic's id.
void TopicRowWatch::onUpdate(void *self, int, const char *database, const char *table, qint64 rowid)
{
    if (database && table && sqlite3_stricmp(database, "main") == 0 && sqlite3_stricmp(table, "xenon_data") == 0)
        static_cast<TopicRowWatch *>(self)->m_touched.insert(rowid);
}

QHash<int, QString> topicTitles(::sqlite3 *db)
{
    QHash<int, QString> titles;
    const DbRows rows = executeSql(db, QStringLiteral("SELECT id, title FROM xenon_data"), {});
    titles.reserve(rows.size());
    for (const DbRow &row : rows)
        titles.insert(row.value(QStringLiteral("id")).toInt(), row.value(QStringLiteral("title")).toString());
    return titles;
}

TopicChanges topicChanges(const QHash<int, QString> &before, const QHash<int, QString> &after,
                          const QSet<qint64> &touched)
{
    TopicChanges changes;
    // A topic 5 titled "A" both before and after is listed as changed only if 5 is in touched.
    for (auto it = after.cbegin(); it != after.cend(); ++it) {
        const auto was = before.constFind(it.key());
        if (was == before.cend())
            changes.added << TopicChange{it.key(), it.value()};
        else if (touched.contains(it.key()) || was.value() != it.value())
            changes.changed << TopicChange{it.key(), it.value()};
    }
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        if (!after.contains(it.key()))
            changes.removed << TopicChange{it.key(), it.value()};
    }
    // The hashes are walked in no fixed order; appending to an empty object gives the sorted
    // lists.
    TopicChanges sorted;
    sorted.append(changes);
    return sorted;
}

} // namespace quillion::features
