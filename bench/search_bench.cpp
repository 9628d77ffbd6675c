// The search index on the scale corpus: its build as the application runs it
// (slices on the database worker, the text and postings on a thread beside),
// then the same queries answered from the index and by the plain scan of
// every body, with the lists compared. For the figures of another version,
// run its build of this bench on the same machine right after.
#include "app/registry.h"
#include "features/search/search_index.h"
#include "features/search/views/search_view.h"
#include "features/search_list/search_list_controller.h"
#include "features/search_list/search_list_provider.h"
#include "features/search_list/views/search_list.h"
#include "shared/services/local_db.h"
#include "shared/services/local_storage.h"
#include "features/search/visible_text.h"
#include "features/search_list/search_list_models.h"
#include "features/search_list/search_list_service.h"
#include "shared/services/local_db_sqflite_impl.h"

#include <QApplication>
#include <QCoro/QCoroTask>
#include <QListView>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <sqlite3.h>
#include <ctime>

using namespace quillion;

namespace {

double percentile(QList<double> v, double p)
{
    if (v.isEmpty())
        return 0;
    std::sort(v.begin(), v.end());
    const qsizetype at = std::min(v.size() - 1, qsizetype(p * double(v.size() - 1) + 0.5));
    return v[at];
}

QString loadAverage()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readLine()) : QStringLiteral("unknown\n");
}

// Peak and current resident memory of the process in MB (from /proc).
std::pair<double, double> residentMb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    double peak = 0, now = 0;
    if (f.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : f.readAll().split('\n')) {
            const auto kb = [&line] { return line.mid(line.indexOf(':') + 1).trimmed().split(' ').first().toDouble() / 1024; };
            if (line.startsWith("VmHWM:"))
                peak = kb();
            else if (line.startsWith("VmRSS:"))
                now = kb();
        }
    }
    return {peak, now};
}

// Every query against every topic in one pass: the rule of the plain scan
// (title equal to the query, ASCII letters folded, or visible text holding
// it), for comparing whole lists without a scan per query.
QList<QList<RawTopic>> referenceLists(sqlite3 *db, const QStringList &queries)
{
    const auto fold = [](QByteArray b) {
        for (char &c : b)
            c = (c >= 'A' && c <= 'Z') ? char(c + 32) : c;
        return b;
    };
    std::vector<QByteArray> needles;
    for (const QString &q : queries)
        needles.push_back(fold(q.toUtf8()));
    std::vector<DbRows> rows(queries.size());
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db, "SELECT id, title, body FROM xenon_data", -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW) {
        const QByteArray title = sqlite3_column_type(st, 1) == SQLITE_NULL
            ? QByteArray()
            : fold(QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(st, 1)), sqlite3_column_bytes(st, 1)));
        const bool hasTitle = sqlite3_column_type(st, 1) != SQLITE_NULL;
        const bool hasBody = sqlite3_column_type(st, 2) != SQLITE_NULL;
        const QByteArray text = hasBody ? fold(visibleText(QByteArrayView(reinterpret_cast<const char *>(sqlite3_column_text(st, 2)),
                                                                          sqlite3_column_bytes(st, 2))))
                                        : QByteArray();
        for (std::size_t i = 0; i < needles.size(); ++i) {
            if ((hasTitle && title == needles[i]) || (hasBody && text.contains(needles[i]))) {
                DbRow row;
                row.insert(QStringLiteral("id"), sqlite3_column_int64(st, 0));
                row.insert(QStringLiteral("title"), hasTitle ? QVariant(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 1)))) : QVariant());
                rows[i].append(row);
            }
        }
    }
    sqlite3_finalize(st);
    QList<QList<RawTopic>> lists;
    for (DbRows &r : rows)
        lists << LocalDbSearchListServiceImpl::toSortedRawTopics(std::move(r));
    return lists;
}

double median(QList<double> v)
{
    if (v.isEmpty())
        return 0;
    std::sort(v.begin(), v.end());
    const auto n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

template <class F>
double millis(F &&f)
{
    QElapsedTimer t;
    t.start();
    f();
    return double(t.nsecsElapsed()) / 1e6;
}

// CPU time of this thread: on a shared machine wall time also counts the
// time other processes held the cores.
double cpuMillisNow()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

QStringList sampleQueries(sqlite3 *db, int count)
{
    QStringList queries;
    QRandomGenerator rng(7);
    sqlite3_stmt *stmt = nullptr;
    sqlite3_prepare_v2(db, "SELECT body FROM xenon_data WHERE rowid = (SELECT rowid FROM xenon_data LIMIT 1 OFFSET ?)", -1,
                       &stmt, nullptr);
    const int rows = [db] {
        sqlite3_stmt *s = nullptr;
        sqlite3_prepare_v2(db, "SELECT count(*) FROM xenon_data", -1, &s, nullptr);
        sqlite3_step(s);
        const int n = sqlite3_column_int(s, 0);
        sqlite3_finalize(s);
        return n;
    }();
    static const QRegularExpression word(QStringLiteral("[A-Za-z]{4,}"));
    while (queries.size() < count && rows > 0) {
        sqlite3_bind_int(stmt, 1, int(rng.bounded(rows)));
        if (sqlite3_step(stmt) == SQLITE_ROW) {
            const QString text = visibleText(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0))));
            QStringList words;
            for (auto it = word.globalMatch(text); it.hasNext();)
                words << it.next().captured();
            if (!words.isEmpty()) {
                const QString w = words[rng.bounded(int(words.size()))];
                switch (queries.size() % 4) {
                case 0: queries << w; break;
                case 1: queries << w.toLower(); break;
                case 2: queries << w.left(3); break;
                default: queries << w + QStringLiteral(" ") + words[rng.bounded(int(words.size()))].left(2); break;
                }
            }
        }
        sqlite3_reset(stmt);
    }
    sqlite3_finalize(stmt);
    queries << QStringLiteral("zzqxv") << QStringLiteral("vitamin c") << QStringLiteral("Iro_") << QStringLiteral("vit%min");
    return queries;
}

// What a search costs from the statement to the list the view shows: the
// rows from the index on the database worker, then the topics sorted, the
// letter groups and the best matches.
struct Stages {
    QList<double> worker, list, total, cpu;
    qsizetype rows = 0;
    QList<double> found;
};

// The sorted list from the index as the worker makes it, then what the UI
// thread makes of it.
QList<RawTopic> searchOnce(SearchIndexWorker &worker, sqlite3 *db, const QString &q, Stages &s)
{
    const double c0 = cpuMillisNow();
    QElapsedTimer t;
    t.start();
    const QList<RawTopic> topics = worker.searchTopics(db, q);
    const double fetched = double(t.nsecsElapsed()) / 1e6;
    const QList<GroupByFirstLetterRawTopic> groups = groupByFirstLetter(topics);
    const QList<RawTopic> best = bestMatches(q, groups);
    const double total = double(t.nsecsElapsed()) / 1e6;
    s.cpu << cpuMillisNow() - c0;
    s.worker << fetched;
    s.list << total - fetched;
    s.total << total;
    s.rows += topics.size();
    s.found << double(topics.size());
    (void)best;
    return topics;
}

void printStages(const char *name, const Stages &s)
{
    std::printf("%s: %lld queries, rows per query median %.0f, most %.0f\n", name, qlonglong(s.total.size()),
                median(s.found), s.found.isEmpty() ? 0.0 : *std::max_element(s.found.begin(), s.found.end()));
    std::printf("  wall ms      median %7.2f  p95 %7.2f  max %7.2f\n", median(s.total), percentile(s.total, 0.95),
                percentile(s.total, 1.0));
    std::printf("  thread CPU   median %7.2f  p95 %7.2f\n", median(s.cpu), percentile(s.cpu, 0.95));
    std::printf("  of which: sorted topics from the index median %.2f (p95 %.2f), letter groups and best matches median %.2f (p95 %.2f)\n",
                median(s.worker), percentile(s.worker, 0.95), median(s.list), percentile(s.list, 0.95));
}

} // namespace

// The search as the reader meets it: the Search destination on the indexed
// copy, a query submitted to its controller (the worker answers, the UI
// thread groups the topics and fills the list), then the list laid out and
// painted. Figures are UI-thread CPU and wall time per query.
void measureUi(const QString &path, const QStringList &queries)
{
    QTemporaryDir dir;
    Registry::Options options;
    options.databasePath = path;
    options.settingsPath = dir.filePath(QStringLiteral("settings.ini"));
    options.assetsRoot = QStringLiteral(QUILLION_SOURCE_DIR);
    Registry registry(options);
    QCoro::waitFor(registry.localStorage().init());
    QCoro::waitFor(registry.localDb().init());
    SearchView view(registry);
    view.resize(900, 800);
    view.show();
    QCoreApplication::processEvents();
    QList<double> answered, shown, uiCpu, rows;
    for (const QString &q : queries) {
        const auto controller = registry.searchController().controller();
        // As typed (the field's text), then submitted at once instead of
        // after the pause the debouncer waits for; its late turn finds the
        // list already searched and does nothing.
        controller->queryChanged(q);
        QElapsedTimer t;
        t.start();
        const double c0 = cpuMillisNow();
        QCoro::waitFor(controller->querySubmitted(q));
        const double a = double(t.nsecsElapsed()) / 1e6;
        // Layout and paint of the first screen.
        view.list()->list()->viewport()->repaint();
        const double total = double(t.nsecsElapsed()) / 1e6;
        uiCpu << cpuMillisNow() - c0;
        answered << a;
        shown << total;
        rows << double(view.list()->model()->rowCount());
    }
    std::printf("in the Search destination, %lld queries (list rows median %.0f, most %.0f):\n", qlonglong(queries.size()),
                median(rows), percentile(rows, 1.0));
    std::printf("  submitted to list set      wall median %7.2f  p95 %7.2f\n", median(answered), percentile(answered, 0.95));
    std::printf("  submitted to first paint   wall median %7.2f  p95 %7.2f\n", median(shown), percentile(shown, 0.95));
    std::printf("  UI thread CPU in all       median %7.2f  p95 %7.2f\n", median(uiCpu), percentile(uiCpu, 0.95));
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // --no-plain: leave out the plain scan (for profiling the indexed path).
    QStringList args = app.arguments();
    const bool withPlain = !args.removeAll(QStringLiteral("--no-plain"));
    // --build-only: stop after the build (for profiling it).
    const bool buildOnly = args.removeAll(QStringLiteral("--build-only")) > 0;
    argc = int(args.size());
    const QByteArray arg1 = argc > 1 ? args[1].toLocal8Bit() : QByteArray();
    const QByteArray arg2 = argc > 2 ? args[2].toLocal8Bit() : QByteArray();
    argv[1] = argc > 1 ? const_cast<char *>(arg1.constData()) : nullptr;
    argv[2] = argc > 2 ? const_cast<char *>(arg2.constData()) : nullptr;
    const QString source = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(QUILLION_SOURCE_DIR "/tools/out/scale.db");
    if (!QFile::exists(source)) {
        std::printf("search_bench: no scale corpus at %s; generate it first. Nothing measured.\n", qPrintable(source));
        return 0;
    }
    QTemporaryDir dir;
    // A second argument keeps the indexed copy there for a closer look.
    const QString path = argc > 2 ? QString::fromLocal8Bit(argv[2]) : dir.path() + QStringLiteral("/scale.db");
    QFile::remove(path);
    if (!QFile::copy(source, path)) {
        std::printf("search_bench: cannot copy %s\n", qPrintable(source));
        return 1;
    }
    sqlite3 *db = nullptr;
    if (sqlite3_open(path.toUtf8().constData(), &db) != SQLITE_OK) {
        std::printf("search_bench: cannot open the copy\n");
        return 1;
    }

    // The build as the application runs it: 40 ms slices on the database
    // worker, the visible text extracted on a thread of its own meanwhile.
    // Its cache file beside the copy, so a stale one is never reused.
    QFile::remove(path + QStringLiteral(".index"));
    SearchIndexWorker worker(QFileInfo(path).absolutePath() + QStringLiteral("/cache"));
    const double residentBefore = residentMb().second;
    QList<double> slices; // wall time of each 40 ms slice: how long other statements wait at most
    int topics = 0;
    const double buildCpu0 = cpuMillisNow();
    const double buildMs = millis([&] {
        worker.verify(db);
        topics = worker.pendingCount(db);
        for (;;) {
            QElapsedTimer slice;
            slice.start();
            const int left = worker.drain(db, 40);
            slices << double(slice.nsecsElapsed()) / 1e6;
            if (left == 0)
                break;
        }
    });
    const double buildCpu = cpuMillisNow() - buildCpu0;
    const SearchIndexWorker::BuildTimes parts = worker.buildTimes();
    const auto [peakMb, afterMb] = residentMb();
    std::printf("load before the build: %s", qPrintable(loadAverage()));
    std::printf("index built for %d topics in %.2f s wall (file %.0f MB -> %.0f MB)\n", topics, buildMs / 1000,
                QFile(source).size() / 1e6, QFile(path).size() / 1e6);
    if (topics > 0) {
        const double all = parts.extractionCpuMs + parts.postingsCpuMs + parts.postingsHereCpuMs + parts.writingCpuMs;
        const auto share = [all](double ms) { return all > 0 ? 100 * ms / all : 0.0; };
        std::printf("  thread CPU: database worker %.2f s (reading and writing %.2f s = %.0f%%, postings %.2f s = %.0f%%); "
                    "extraction thread %.2f s (visible text %.2f s = %.0f%%, postings %.2f s = %.0f%%); building thread in all %.2f s\n",
                    (parts.writingCpuMs + parts.postingsHereCpuMs) / 1000, parts.writingCpuMs / 1000, share(parts.writingCpuMs),
                    parts.postingsHereCpuMs / 1000, share(parts.postingsHereCpuMs),
                    (parts.extractionCpuMs + parts.postingsCpuMs) / 1000, parts.extractionCpuMs / 1000,
                    share(parts.extractionCpuMs), parts.postingsCpuMs / 1000, share(parts.postingsCpuMs), buildCpu / 1000);
        std::printf("  one after the other they would take %.2f s of CPU; beside each other the wall time is %.0f%% of that\n",
                    all / 1000, all > 0 ? 100 * buildMs / all : 0.0);
        std::printf("  resident memory: before the build %.0f MB, peak %.0f MB, after %.0f MB\n", residentBefore, peakMb, afterMb);
        std::printf("  %lld slices of 40 ms asked: wall median %.1f ms, p95 %.1f ms, longest %.1f ms\n", qlonglong(slices.size()),
                    median(slices), percentile(slices, 0.95), percentile(slices, 1.0));
    }

    if (buildOnly) {
        sqlite3_close(db);
        return 0;
    }
    const QStringList queries = sampleQueries(db, 60);
    const QStringList shorts = {QStringLiteral("a"),  QStringLiteral("e"),  QStringLiteral("ir"), QStringLiteral("zq"),
                                QStringLiteral("%"),  QStringLiteral("_x"), QStringLiteral("9"),  QStringLiteral("th"),
                                QStringLiteral("Fe"), QString::fromUtf8("é"), QString::fromUtf8("µg"), QStringLiteral("x")};
    // One unmeasured round warms the page cache and the title copy.
    worker.searchTopics(db, queries.first());
    Stages indexed, shortQueries;
    QList<QList<RawTopic>> found;
    for (const QString &q : queries)
        found << searchOnce(worker, db, q, indexed);
    for (const QString &q : shorts)
        found << searchOnce(worker, db, q, shortQueries);
    // Every list against the plain scan's rule, all queries in one pass.
    const QList<QList<RawTopic>> reference = referenceLists(db, queries + shorts);
    int differ = 0;
    for (qsizetype i = 0; i < found.size(); ++i) {
        if (found[i] != reference[i]) {
            ++differ;
            std::printf("  differs: '%s': index %lld topics, plain rule %lld\n", qPrintable((queries + shorts)[i]),
                        qlonglong(found[i].size()), qlonglong(reference[i].size()));
        }
    }

    // The plain scan extracts the visible text of every topic for every
    // query: seconds each, so it runs on every eighth query only, and the
    // ratio compares the same queries.
    QList<double> plain, plainCpu, sameIndexed, sameIndexedCpu;
    qsizetype plainRows = 0, sameRows = 0;
    for (qsizetype i = 0; withPlain && i < queries.size(); i += 8) {
        const QString &q = queries[i];
        DbRows a;
        const double c0 = cpuMillisNow();
        plain << millis([&] { a = SearchIndexWorker::searchPlain(db, q); });
        plainCpu << cpuMillisNow() - c0;
        plainRows += a.size();
        if (LocalDbSearchListServiceImpl::toSortedRawTopics(std::move(a)) != found[i]) {
            ++differ;
            std::printf("  differs from searchPlain: '%s'\n", qPrintable(q));
        }
        sameIndexed << indexed.total[i];
        sameIndexedCpu << indexed.cpu[i];
        sameRows += qsizetype(indexed.found[i]);
    }
    sqlite3_close(db);
    QStringList uiQueries = queries;
    uiQueries << shorts;
    measureUi(path, uiQueries);

    std::printf("load: %s", qPrintable(loadAverage()));
    std::printf("lists from the index that differ from the plain scan's: %d of %lld\n", differ,
                qlonglong(queries.size() + shorts.size()));
    printStages("AFTER,  queries of three or more characters", indexed);
    printStages("AFTER,  queries of one or two characters", shortQueries);
    const double mp = median(plain), mi = median(sameIndexed);
    std::printf("plain scan on %lld of the queries (rows: plain %lld, indexed %lld): median %.2f ms wall, %.2f ms CPU\n",
                qlonglong(plain.size()), qlonglong(plainRows), qlonglong(sameRows), mp, median(plainCpu));
    std::printf("ratio plain / indexed, same queries: wall %.1f x, CPU %.1f x\n", mi > 0 ? mp / mi : 0.0,
                median(sameIndexedCpu) > 0 ? median(plainCpu) / median(sameIndexedCpu) : 0.0);
    return 0;
}
