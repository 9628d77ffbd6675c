#pragma once

#include <atomic>
#include <functional>

#include "shared/models/topic.h"
#include "shared/services/local_db.h"
#include "utils/event_bus.h"

#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QObject>
#include <QThreadPool>
#include <deque>
#include <memory>

struct sqlite3;

namespace quillion::shared {
class LocalDbSqfliteImpl;
}
namespace quillion { using namespace shared; }

namespace quillion::features {

// Worker-side half of the search index: every function takes the connection and
// must run on the gateway's worker thread.
//
// The index holds each topic's visible text (ASCII letters folded) and, in
// segments of topics, a posting per byte trigram with the positions where it
// occurs (trigram_postings.h), beside a small table of ids and titles. Plain
// triggers (no custom functions, so any connection may still write the
// topics) log changed rowids in a pending table. A rebuild marks every row
// pending and builds all postings in the background; later changes are
// re-read before a search, or in chunks in the background, and searched by
// their stored text until the next rebuild.
class SearchIndexWorker {
public:
    // Rows at most re-indexed inside a search before it answers.
    static constexpr int inlineLimit = 200;

    // The index of a content file lives in a file of its own in cacheDir.
    explicit SearchIndexWorker(QString cacheDir = defaultCacheDir());
    ~SearchIndexWorker();
    static QString defaultCacheDir();
    // Attaches this content file's cache file as schema xidx unless it is;
    // one that is not a database is started anew. verify does it too.
    void attach(sqlite3 *db);
    QString cachePath(sqlite3 *db) const;
    SearchIndexWorker(const SearchIndexWorker &) = delete;
    SearchIndexWorker &operator=(const SearchIndexWorker &) = delete;

    // Checks tables, triggers and rule version; (re)builds the structure when
    // anything is missing or stale, marking every topic pending. Cheap when the
    // schema has not changed since the last check. False: the index is unusable.
    bool verify(sqlite3 *db);
    // Re-indexes pending rows for at most budgetMs (at least one batch);
    // returns how much work is left (pending rows, and while postings are
    // being built the rows not in them yet): 0 when done. During a build the
    // visible text of the next rows and the sort of complete segments go on
    // on a thread of their own, also between calls; this thread reads and
    // writes, and takes steps of the sort while it waits for text.
    int drain(sqlite3 *db, int budgetMs);
    int pendingCount(sqlite3 *db);

    // Time spent so far extracting visible text and building postings (on
    // the extraction thread), building postings and reading and writing (in
    // drain), in milliseconds of thread CPU; for the benchmark.
    struct BuildTimes {
        double extractionCpuMs = 0;
        double postingsCpuMs = 0;       // on the extraction thread
        double postingsHereCpuMs = 0;   // in drain
        double writingCpuMs = 0;        // the rest of drain: reading and writing
    };
    BuildTimes buildTimes() const;

    struct Answer {
        QList<RawTopic> topics; // sorted as the list shows them
        bool cancelled = false; // a newer search started before this one ended
        bool indexed = false;   // answered from the index
        bool needsCatchUp = false; // too many pending rows: the caller should drain
    };
    // verify, drain a few pending rows, and answer from the index; falls back to
    // the plain statement when the index cannot answer yet.
    Answer search(sqlite3 *db, const QString &query);
    // The same, given up as soon as isCurrent() turns false: before it starts
    // and, through SQLite's progress handler, while its statements run.
    Answer search(sqlite3 *db, const QString &query, const std::function<bool()> &isCurrent);

    // Every topic read and its visible text matched: the answer while the
    // index is not usable yet.
    static DbRows searchPlain(sqlite3 *db, const QString &query);
    // The same rule as an SQL statement over the index's stored text (every
    // text compared: slow, a reference).
    static DbRows searchIndexed(sqlite3 *db, const QString &query);
    // What searchIndexed finds, as the list shows it: RawTopic records sorted
    // by title (UTF-16 order, equal titles in row order), exactly what
    // toSortedRawTopics makes of searchIndexed's rows. Titles, their order and
    // the title condition come from a copy kept in memory while the index is
    // unchanged; the text condition from the postings.
    QList<RawTopic> searchTopics(sqlite3 *db, const QString &query);
    static const QString &plainStatement();
    // LIKE over the stored texts and titles: searchIndexed's statement.
    static const QString &indexedStatement();

private:
    struct Batch;
    struct Segment;
    struct Bulk;
    struct Titles;
    const Titles &titles(sqlite3 *db);
    // New tables, every row pending, and a build of all postings started.
    void rebuildStructure(sqlite3 *db);
    int changedCount(sqlite3 *db);
    int workLeft(sqlite3 *db);
    // During a build: reads the next pending rows and hands them to the
    // extraction thread until a few batches are under way.
    void queueBatches(sqlite3 *db);
    // A full segment: its sort starts on the extraction thread.
    void startSegment();
    struct Sorting;
    static void queueSteps(QThreadPool *pool, std::shared_ptr<Sorting> sorting,
                           std::shared_ptr<std::atomic<qint64>> spent);
    // A step of the first unsorted segment unless the extraction thread is
    // taking one; false when there was nothing to do here.
    bool localStep();
    void bulkSlice(sqlite3 *db, const QElapsedTimer &clock, int budgetMs);
    void incrementalSlice(sqlite3 *db, const QElapsedTimer &clock, int budgetMs);

    QThreadPool m_extraction;
    std::unique_ptr<Bulk> m_bulk;
    std::shared_ptr<std::atomic<qint64>> m_extractionNs = std::make_shared<std::atomic<qint64>>(0);
    std::shared_ptr<std::atomic<qint64>> m_postingsNs = std::make_shared<std::atomic<qint64>>(0);
    qint64 m_writingNs = 0;
    qint64 m_localPostingsNs = 0;

    std::unique_ptr<Titles> m_titles;
    // Bumped whenever this worker writes the index: the title copy is stale.
    qint64 m_generation = 0;

    void noteFailure(const std::exception &e);

    QString m_cacheDir;
    bool m_discardCache = false;
    sqlite3 *m_verifiedOn = nullptr;
    qint64 m_verifiedSchema = -1;
    bool m_usable = false;
};

// UI-thread half: runs the worker half through the gateway, starts a background
// catch-up at start-up, after content updates and whenever a search finds the
// index far behind.
class SearchIndex : public QObject {
    Q_OBJECT
public:
    struct Result {
        QList<RawTopic> topics; // sorted as the list shows them
        bool indexed = false;
    };

    SearchIndex(LocalDbSqfliteImpl &db, EventBus &bus, QString cacheDir = SearchIndexWorker::defaultCacheDir());
    ~SearchIndex() override;

    QCoro::Task<Result> search(QString query);
    // Starts a background check and catch-up unless one is running.
    void maintain();
    bool isCatchingUp() const { return m_catchingUp; }

Q_SIGNALS:
    // A background catch-up ended; the index answers searches from now on if usable.
    void caughtUp(bool usable);

private:
    QCoro::Task<void> catchUp();

    LocalDbSqfliteImpl &m_db;
    std::shared_ptr<SearchIndexWorker> m_worker;
    // Number of the newest search; older ones stop when they see it change.
    std::shared_ptr<std::atomic<quint64>> m_latestSearch = std::make_shared<std::atomic<quint64>>(0);
    EventSubscription m_updates;
    bool m_catchingUp = false;
};

} // namespace quillion::features

namespace quillion {
using namespace features;
}
