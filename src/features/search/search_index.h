#pragma once

#include <atomic>
#include <functional>

#include "shared/models/topic.h"
#include "shared/services/local_db.h"
#include "utils/event_bus.h"

#include <QCoro/QCoroTask>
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
// The index is an FTS5 trigram table of each topic's visible text, keyed by
// the topic row's rowid, beside a small table of ids and titles. Plain
// triggers (no custom functions, so any connection may still write the
// topics) log changed rowids in a pending table; pending rows are re-read
// before a search, or in chunks in the background when there are many (a
// rebuild marks every row pending).
class SearchIndexWorker {
public:
    // Rows at most re-indexed inside a search before it answers.
    static constexpr int inlineLimit = 200;

    SearchIndexWorker();
    ~SearchIndexWorker();
    SearchIndexWorker(const SearchIndexWorker &) = delete;
    SearchIndexWorker &operator=(const SearchIndexWorker &) = delete;

    // Checks tables, triggers and rule version; (re)builds the structure when
    // anything is missing or stale, marking every topic pending. Cheap when the
    // schema has not changed since the last check. False: the index is unusable.
    bool verify(sqlite3 *db);
    // Re-indexes pending rows for at most budgetMs (at least one batch);
    // returns how many rows are still pending. The visible text of the next
    // rows is extracted on a thread of its own meanwhile, also between calls,
    // so this thread only writes.
    int drain(sqlite3 *db, int budgetMs);
    int pendingCount(sqlite3 *db);

    // Time spent so far extracting visible text for the index (on the
    // extraction thread) and writing it (in drain), in milliseconds of
    // thread CPU; for the benchmark.
    struct BuildTimes {
        double extractionCpuMs = 0;
        double writingCpuMs = 0;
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
    static DbRows searchIndexed(sqlite3 *db, const QString &query);
    // What searchIndexed finds, as the list shows it: RawTopic records sorted
    // by title (UTF-16 order, equal titles in row order), exactly what
    // toSortedRawTopics makes of searchIndexed's rows. Titles, their order and
    // the title condition come from a copy kept in memory while the index is
    // unchanged, so a search reads only the full-text index.
    QList<RawTopic> searchTopics(sqlite3 *db, const QString &query);
    static const QString &plainStatement();
    static const QString &indexedStatement();
    static const QString &phraseStatement();
    // ASCII, three characters or more: a phrase of the trigram table.
    static bool isPhrase(const QString &query);
    static const QString &scanStatement();
    // Three characters or more and none that its LIKE pattern must escape: the
    // trigram table's own LIKE answers it.
    static bool hasTrigram(const QString &query);

private:
    struct Batch;
    struct Titles;
    const Titles &titles(sqlite3 *db);
    void rebuildStructure(sqlite3 *db);
    // Reads the next pending rows and hands them to the extraction thread
    // until a few batches are under way.
    void queueBatches(sqlite3 *db);
    // Forgets batches read before the database changed under them.
    void dropBatches();
    bool pipelineCurrent(sqlite3 *db) const;
    void stampPipeline(sqlite3 *db);

    QThreadPool m_extraction;
    std::deque<std::shared_ptr<Batch>> m_batches;
    sqlite3 *m_pipelineDb = nullptr;
    qint64 m_queuedUpTo = 0; // highest rowid handed to extraction
    bool m_queuedAll = false;
    qint64 m_stampChanges = -1;
    int m_stampVersion = -1;
    std::shared_ptr<std::atomic<qint64>> m_extractionNs = std::make_shared<std::atomic<qint64>>(0);
    qint64 m_writingNs = 0;

    std::unique_ptr<Titles> m_titles;
    // Bumped whenever this worker writes the index: the title copy is stale.
    qint64 m_generation = 0;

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

    SearchIndex(LocalDbSqfliteImpl &db, EventBus &bus);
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
