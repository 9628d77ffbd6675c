// Plain body scan against the trigram index, the same queries in one run on
// the scale corpus. Prints both medians and their ratio.
#include "features/search/search_index.h"
#include "features/search/visible_text.h"
#include "shared/services/local_db_sqflite_impl.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <sqlite3.h>
#include <ctime>

using namespace quillion;

namespace {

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

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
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

    SearchIndexWorker worker;
    int topics = 0;
    const double buildMs = millis([&] {
        worker.verify(db);
        topics = worker.pendingCount(db);
        while (worker.drain(db, 1000) > 0) {
        }
    });
    std::printf("index built for %d topics in %.1f s (file %.0f MB -> %.0f MB)\n", topics, buildMs / 1000,
                QFile(source).size() / 1e6, QFile(path).size() / 1e6);

    const QStringList queries = sampleQueries(db, 60);
    QList<double> plain, indexed, shortPlain, shortIndexed, plainCpu, indexedCpu;
    // One unmeasured round warms the page cache for both statements.
    SearchIndexWorker::searchPlain(db, queries.first());
    SearchIndexWorker::searchIndexed(db, queries.first());
    qsizetype plainRows = 0, indexedRows = 0;
    QList<double> found;
    for (const QString &q : queries) {
        DbRows a, b;
        double c0 = cpuMillisNow();
        const double p = millis([&] { a = SearchIndexWorker::searchPlain(db, q); });
        double c1 = cpuMillisNow();
        const double i = millis([&] { b = SearchIndexWorker::searchIndexed(db, q); });
        double c2 = cpuMillisNow();
        plainCpu << c1 - c0;
        indexedCpu << c2 - c1;
        plainRows += a.size();
        found << double(b.size());
        indexedRows += b.size();
        plain << p;
        indexed << i;
    }
    for (const QString &q : {QStringLiteral("a"), QStringLiteral("ir"), QStringLiteral("zq"), QStringLiteral("%"), QStringLiteral("_x")}) {
        shortPlain << millis([&] { SearchIndexWorker::searchPlain(db, q); });
        shortIndexed << millis([&] { SearchIndexWorker::searchIndexed(db, q); });
    }
    sqlite3_close(db);

    const double mp = median(plain), mi = median(indexed);
    std::printf("%lld queries of three or more characters (rows found: plain %lld, indexed %lld)\n",
                qlonglong(queries.size()), qlonglong(plainRows), qlonglong(indexedRows));
    std::printf("rows per query: median %.0f, most %.0f\n", median(found), found.isEmpty() ? 0.0 : *std::max_element(found.begin(), found.end()));
    std::printf("plain statement median   %8.2f ms\n", mp);
    std::printf("indexed search median    %8.2f ms\n", mi);
    std::printf("ratio plain / indexed    %8.1f x\n", mi > 0 ? mp / mi : 0.0);
    std::printf("CPU time medians: plain %.2f ms, indexed %.2f ms, ratio %.1f x\n", median(plainCpu),
                median(indexedCpu), median(indexedCpu) > 0 ? median(plainCpu) / median(indexedCpu) : 0.0);
    std::printf("short queries (1-2 characters, scan of stored text): plain median %.2f ms, indexed median %.2f ms\n",
                median(shortPlain), median(shortIndexed));
    return 0;
}
