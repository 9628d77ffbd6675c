// Opening a topic page, for the median seed topic and a 500 KB body (the scale
// corpus's longest bodies joined, or the seed's when tools/out/scale.db is
// absent).
// 1. The stages in thread CPU time: preparation (init, fixHtml), the render
//    adapter, QTextDocument::setHtml, layout and the first paint.
// 2. The real page, before and after, with an event-loop watchdog: the longest
//    UI-thread stall (wall, and the UI thread's own CPU time in it, which a
//    loaded machine does not inflate), the time to the first screen and to
//    the whole page. Before: the one-piece path (preparation on the UI
//    thread, the adapter on a worker, the page set at once). After: the
//    preparation on a worker too, the first elements at once, the rest in
//    slices. Prints the ratios.
// 3. A 5 MB body (the scale corpus's longest bodies joined, each under a
//    heading; the seed's, repeated, without it): the same figures for the
//    page as it is now, and the longest turn, the turns over 50 ms (also
//    without the time the UI thread waited for a core), the time to the whole
//    page and the UI thread's time to close it; the one-piece path too with
//    --one-piece-huge. QUILLION_TRACE_TURNS=ms prints every event handled
//    for longer than that, with its receiver.
// 4. --every-topic [step]: every seed topic (or every step-th), opened as a
//    topic tab from its id (controller, database read, toolbar, page) in a
//    shown window, from construction to the first paint with its text; prints
//    median, p90, p99 and max (wall, and the UI thread's CPU time) and the
//    slowest topics. Nothing else runs.
//    --topic-ids a,b,c: the same for these topics only.
// Arguments: [--pages-only] [--no-huge] [--huge-only] [--one-piece-huge]
// [--screenshots DIR] [--every-topic [step] | --topic-ids ids] [scale database]
#include "app/registry.h"
#include "features/html_widget/page_find.h"
#include "features/html_widget/desktop_html_widget_controller.h"
#include "features/html_widget/html_render_adapter.h"
#include "features/html_widget/views/desktop_html_widget_view.h"
#include "features/topic/topic_providers.h"
#include "features/search/search_index.h"
#include "features/topic/views/topic_view.h"
#include "shared/services/local_db.h"
#include "shared/services/local_storage.h"
#include "utils/memory_release.h"
#include "utils/theme.h"

#include <QApplication>
#include <QPointer>
#include <QDir>
#include <QElapsedTimer>
#include <QTextBlock>
#include <QEventLoop>
#include <QFile>
#include <QPainter>
#include <QPixmap>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>
#include <QCoro/QCoroTask>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <sqlite3.h>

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

double cpuMillisNow()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

QString queryText(const QString &path, const char *sql)
{
    sqlite3 *db = nullptr;
    QString out;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt *stmt = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK) {
            while (sqlite3_step(stmt) == SQLITE_ROW)
                out += QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)));
        }
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return out;
}

struct Stages {
    QList<double> prepare, adapt, setHtml, layout, paint;
    double uiAll(int i) const { return prepare[i] + adapt[i] + setHtml[i] + layout[i] + paint[i]; }
    double uiWorker(int i) const { return prepare[i] + setHtml[i] + layout[i] + paint[i]; }
};

HtmlThemeColors colors()
{
    const ColorScheme &c = AppTheme::scheme();
    return {c.onBackground, surfaceTintColor(), c.onSurface};
}

// One open of the page's text, stage by stage, in thread CPU time.
void openOnce(const QString &html, Stages &s)
{
    DesktopHtmlWidgetController controller(1);
    double t = cpuMillisNow();
    controller.init(html);
    controller.fixHtml(colors());
    s.prepare << cpuMillisNow() - t;

    HtmlRenderOptions options;
    options.colors = colors();
    options.baseFontPixelSize = 15;
    t = cpuMillisNow();
    const QString renderable = renderableHtml(controller.state(), options);
    s.adapt << cpuMillisNow() - t;

    QTextDocument document;
    document.setDefaultFont(AppTheme::font(TextStyle::bodyLarge));
    t = cpuMillisNow();
    document.setHtml(renderable);
    s.setHtml << cpuMillisNow() - t;

    t = cpuMillisNow();
    document.setTextWidth(1060);
    const QSizeF size = document.size();
    s.layout << cpuMillisNow() - t;

    QPixmap page(1060, 800);
    t = cpuMillisNow();
    {
        QPainter p(&page);
        document.drawContents(&p, QRectF(0, 0, 1060, 800));
    }
    s.paint << cpuMillisNow() - t;
    if (size.height() <= 0)
        std::printf("empty layout\n");
}

void report(const char *name, qsizetype bytes, const Stages &s)
{
    QList<double> all, worker;
    for (int i = 0; i < s.prepare.size(); ++i) {
        all << s.uiAll(i);
        worker << s.uiWorker(i);
    }
    std::printf("%s (%lld bytes), medians of %lld runs, thread CPU ms:\n", name, (long long)bytes,
                (long long)s.prepare.size());
    std::printf("  prepare %.2f  adapt %.2f  setHtml %.2f  layout %.2f  first paint %.2f\n", median(s.prepare),
                median(s.adapt), median(s.setHtml), median(s.layout), median(s.paint));
    std::printf("  UI thread, all on it        %8.2f ms\n", median(all));
    std::printf("  UI thread, adapter on worker %7.2f ms\n", median(worker));
    std::printf("  ratio all / worker           %7.2f x\n", median(worker) > 0 ? median(all) / median(worker) : 0.0);
}

template <class T>
T wait(QCoro::Task<T> task)
{
    return QCoro::waitFor(std::move(task));
}

// The longest gap between turns of the UI event loop while it runs: a 1 ms
// timer notes when it fires; a gap is the time the loop could not turn.
// On a loaded machine the wall-clock gap also counts time the thread waited
// for a core; the UI thread's own CPU time between two turns does not.
// Time this thread spent runnable but waiting for a core (Linux schedstat), ms.
double runQueueMillisNow()
{
    QFile f(QStringLiteral("/proc/thread-self/schedstat"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = f.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() / 1e6 : 0;
}

struct StallWatchdog {
    QElapsedTimer clock;
    QTimer timer;
    qint64 last = 0;
    double longest = 0;
    double lastCpu = cpuMillisNow();
    double longestCpu = 0;
    double lastQueue = runQueueMillisNow();
    // The longest gap less the time the thread waited for a core in it: what
    // the UI thread spent working or blocked, whatever else ran on the machine.
    double longestOwn = 0;
    int over50 = 0;
    int ownOver50 = 0;
    StallWatchdog()
    {
        clock.start();
        timer.setInterval(1);
        timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer, &QTimer::timeout, [this] { tick(); });
        timer.start();
    }
    void tick()
    {
        const double cpu = cpuMillisNow();
        longestCpu = std::max(longestCpu, cpu - lastCpu);
        lastCpu = cpu;
        const double queue = runQueueMillisNow();
        const qint64 now = clock.nsecsElapsed();
        const double gap = double(now - last) / 1e6;
        const double own = gap - (queue - lastQueue);
        lastQueue = queue;
        longest = std::max(longest, gap);
        longestOwn = std::max(longestOwn, own);
        over50 += gap > 50 ? 1 : 0;
        ownOver50 += own > 50 ? 1 : 0;
        last = now;
    }
    // Work done inside the current turn counts as well.
    void finish() { tick(); }
};

// Calls back once the first paint that follows `armed` is done.
struct FirstPaint : QObject {
    std::function<void()> painted;
    bool armed = false;
    FirstPaint(QWidget *target, std::function<void()> callback) : painted(std::move(callback))
    {
        target->installEventFilter(this);
    }
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (armed && event->type() == QEvent::Paint) {
            armed = false;
            // Queued: the paint goes on as usual and ends first.
            QMetaObject::invokeMethod(this, [this] { painted(); }, Qt::QueuedConnection);
        }
        return false;
    }
};

// The real page, from construction to the whole page drawn.
struct PageFigures {
    double first = 0;    // first screen drawn, wall ms
    double stall = 0;    // longest gap between turns of the loop, wall ms
    double stallCpu = 0; // the UI thread's CPU time in that longest busy stretch
    double stallOwn = 0; // the longest gap less the time the thread waited for a core
    int ownLongTurns = 0; // gaps over 50 ms once that wait is taken out
    double whole = 0;    // whole page drawn, wall ms
    int longTurns = 0;   // gaps between turns over 50 ms
    double closeCpu = 0; // the UI thread's CPU time to delete the page
    bool complete = false;
};

// Where --screenshots DIR saves the 5 MB page: its first screen, then the
// whole page at the top, half-way and at the end.
QString gScreenshots;

PageFigures openPage(Registry &registry, int id, const QString &html, int timeoutMs = 60000, bool shots = false)
{
    PageFigures figures;
    QWidget window;
    window.resize(1100, 800);
    StallWatchdog watchdog;
    QElapsedTimer clock;
    clock.start();
    auto controller = registry.topicReading().desktopHtmlWidgetController(id);
    auto *view = new DesktopHtmlWidgetView(registry, controller, html, {}, &window);
    view->setGeometry(window.rect());
    window.show();
    QEventLoop loop;
    // The first screen counts once it is painted.
    FirstPaint firstPaint(view->viewport(), [&] { figures.first = double(clock.nsecsElapsed()) / 1e6; });
    QObject::connect(view, &DesktopHtmlWidgetView::firstScreenShown, [&] { firstPaint.armed = true; });
    if (shots && !gScreenshots.isEmpty())
        QObject::connect(view, &DesktopHtmlWidgetView::firstScreenShown, [&] {
            QTimer::singleShot(0, [&] { window.grab().save(gScreenshots + QStringLiteral("/huge_first_screen.png")); });
        });
    QObject::connect(view, &DesktopHtmlWidgetView::rendered, &loop, &QEventLoop::quit);
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    figures.complete = view->renderCount() > 0 && !view->isRendering();
    // Whole: drawn too (a page set in one piece has not been painted yet).
    view->viewport()->grab();
    QCoreApplication::sendPostedEvents();
    figures.whole = double(clock.nsecsElapsed()) / 1e6;
    watchdog.finish();
    figures.stall = watchdog.longest;
    figures.stallCpu = watchdog.longestCpu;
    figures.stallOwn = watchdog.longestOwn;
    figures.ownLongTurns = watchdog.ownOver50;
    figures.longTurns = watchdog.over50;
    if (shots && !gScreenshots.isEmpty() && figures.complete) {
        QDir().mkpath(gScreenshots);
        // A long page brings the parts at a new place in over a few turns.
        const auto shoot = [&](int scroll, const QString &name) {
            view->verticalScrollBar()->setValue(scroll);
            QElapsedTimer wait;
            wait.start();
            do
                QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            while (wait.elapsed() < 3000
                   && blockAtHeight(*view->document(), view->verticalScrollBar()->value()).text().isEmpty());
            window.grab().save(gScreenshots + name);
        };
        shoot(0, QStringLiteral("/huge_whole_top.png"));
        shoot(view->verticalScrollBar()->maximum() / 2, QStringLiteral("/huge_whole_middle.png"));
        // The joined bodies repeat their anchor ids: the end is shown by the scroll bar.
        shoot(view->verticalScrollBar()->maximum(), QStringLiteral("/huge_end.png"));
    }
    // Closing: the tab's page and its document go on the UI thread.
    const double closeStart = cpuMillisNow();
    delete view;
    figures.closeCpu = cpuMillisNow() - closeStart;
    return figures;
}

// The first paint of a page view's viewport that shows text: the paint is
// delivered from inside the filter so the time is taken once it has ended.
struct TextPaintClock : QObject {
    QElapsedTimer clock;
    double cpuStart = 0;
    double wall = -1;
    double cpu = -1;
    bool inside = false;
    void arm()
    {
        wall = cpu = -1;
        cpuStart = cpuMillisNow();
        clock.start();
    }
    bool eventFilter(QObject *object, QEvent *event) override
    {
        if (inside || wall >= 0 || event->type() != QEvent::Paint)
            return false;
        auto *view = qobject_cast<DesktopHtmlWidgetView *>(object->parent());
        if (!view || view->viewport() != object || view->document()->isEmpty())
            return false;
        inside = true;
        QCoreApplication::sendEvent(object, event);
        inside = false;
        wall = double(clock.nsecsElapsed()) / 1e6;
        cpu = cpuMillisNow() - cpuStart;
        return true;
    }
};

double percentile(QList<double> v, double p)
{
    if (v.isEmpty())
        return 0;
    std::sort(v.begin(), v.end());
    const qsizetype i = std::min<qsizetype>(v.size() - 1, qsizetype(p / 100.0 * double(v.size() - 1) + 0.5));
    return v[i];
}

// A private copy of the seed in dir, and the settings beside it.
Registry::Options seedCopyOptions(const QString &seed, const QTemporaryDir &dir)
{
    QFile::copy(seed, dir.filePath(QStringLiteral("db")));
    Registry::Options options;
    options.databasePath = dir.filePath(QStringLiteral("db"));
    options.settingsPath = dir.filePath(QStringLiteral("settings.ini"));
    options.assetsRoot = QStringLiteral(QUILLION_SOURCE_DIR);
    return options;
}

void openStores(Registry &registry)
{
    wait(registry.localStorage().init());
    wait(registry.localDb().init());
}

// Every step-th topic of the seed, opened as a tab page from its id.
int everyTopic(const QString &seed, int step, const QList<int> &only = {})
{
    QTemporaryDir dir;
    Registry registry(seedCopyOptions(seed, dir));
    openStores(registry);
    // As in a session after the first: the search index is built.
    while (registry.searchIndex() && registry.searchIndex()->isCatchingUp())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    const DbRows rows = wait(registry.localDb().rawQuery(
        QStringLiteral("SELECT id, title, length(body) AS bytes FROM xenon_data ORDER BY id")));

    QWidget window;
    window.resize(1100, 800);
    window.show();
    TextPaintClock paint;
    qApp->installEventFilter(&paint);
    struct Open {
        int id;
        QString title;
        qint64 bytes;
        double wall, cpu;
    };
    QList<Open> opens;
    const auto openOne = [&](int id) {
        paint.arm();
        QPointer<TopicView> view = new TopicView(registry, id, &window);
        view->setGeometry(window.rect());
        view->show();
        QElapsedTimer limit;
        limit.start();
        while (paint.wall < 0 && limit.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        const Open figures{id, {}, 0, paint.wall, paint.cpu};
        delete view;
        // The controllers go with the last view; let them.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        return figures;
    };
    // Warm-up: fonts, pictures, the first of everything.
    for (int i = 0; i < 5 && i < rows.size(); ++i)
        openOne(rows[i].value(QStringLiteral("id")).toInt());
    for (qsizetype i = 0; i < rows.size(); i += step) {
        if (!only.isEmpty() && !only.contains(rows[i].value(QStringLiteral("id")).toInt()))
            continue;
        Open o = openOne(rows[i].value(QStringLiteral("id")).toInt());
        o.title = rows[i].value(QStringLiteral("title")).toString();
        o.bytes = rows[i].value(QStringLiteral("bytes")).toLongLong();
        opens << o;
    }
    qApp->removeEventFilter(&paint);

    QList<double> wall, cpu;
    int missed = 0;
    for (const Open &o : std::as_const(opens)) {
        if (o.wall < 0) {
            ++missed;
            continue;
        }
        wall << o.wall;
        cpu << o.cpu;
    }
    std::printf("every %s seed topic as a tab, construction to the first paint with text (%lld opens%s):\n",
                step == 1 ? "" : qPrintable(QStringLiteral("%1th").arg(step)), (long long)wall.size(),
                missed ? qPrintable(QStringLiteral(", %1 never painted").arg(missed)) : "");
    std::printf("  wall ms        median %6.2f  p90 %6.2f  p99 %6.2f  max %7.2f\n", percentile(wall, 50),
                percentile(wall, 90), percentile(wall, 99), percentile(wall, 100));
    std::printf("  UI CPU ms      median %6.2f  p90 %6.2f  p99 %6.2f  max %7.2f\n", percentile(cpu, 50),
                percentile(cpu, 90), percentile(cpu, 99), percentile(cpu, 100));
    std::sort(opens.begin(), opens.end(), [](const Open &a, const Open &b) { return a.wall > b.wall; });
    std::printf("  slowest (wall ms, UI CPU ms, body bytes, id, title):\n");
    for (int i = 0; i < 8 && i < opens.size(); ++i)
        std::printf("    %7.2f %7.2f %7lld  %5d  %s\n", opens[i].wall, opens[i].cpu, (long long)opens[i].bytes,
                    opens[i].id, qPrintable(opens[i].title.left(50)));
    return missed ? 1 : 0;
}

// With QUILLION_TRACE_TURNS=ms set, every event the UI thread handles for
// longer than that (its own CPU time) is printed with its receiver: which
// step of the page holds the loop.
class TracingApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject *receiver, QEvent *event) override
    {
        static const double limit = qEnvironmentVariableIntValue("QUILLION_TRACE_TURNS");
        if (limit <= 0 || m_depth > 0)
            return QApplication::notify(receiver, event);
        ++m_depth;
        const double start = cpuMillisNow();
        const QByteArray name = receiver->metaObject()->className();
        const int type = int(event->type());
        const bool handled = QApplication::notify(receiver, event);
        const double spent = cpuMillisNow() - start;
        --m_depth;
        if (spent > limit)
            std::fprintf(stderr, "long turn: %.1f ms CPU in %s, event type %d\n", spent, name.constData(), type);
        return handled;
    }

private:
    int m_depth = 0;
};

} // namespace

int main(int argc, char **argv)
{
    TracingApplication app(argc, argv);
    AppTheme::loadFonts();
    const QString seed = QStringLiteral(QUILLION_SOURCE_DIR "/assets/radon0.12");
    QStringList args = app.arguments().mid(1);
    const bool pagesOnly = args.removeAll(QStringLiteral("--pages-only")) > 0;
    const bool noHuge = args.removeAll(QStringLiteral("--no-huge")) > 0;
    const bool hugeOnly = args.removeAll(QStringLiteral("--huge-only")) > 0;
    const bool onePieceHuge = args.removeAll(QStringLiteral("--one-piece-huge")) > 0;
    if (const qsizetype at = args.indexOf(QStringLiteral("--screenshots")); at >= 0 && at + 1 < args.size()) {
        gScreenshots = args.at(at + 1);
        args.remove(at, 2);
    }
    if (const qsizetype at = args.indexOf(QStringLiteral("--every-topic")); at >= 0) {
        bool numbered = false;
        const int step = at + 1 < args.size() ? args.at(at + 1).toInt(&numbered) : 0;
        return everyTopic(seed, numbered && step > 0 ? step : 1);
    }
    // Some topics only, e.g. for a profile of the slowest.
    if (const qsizetype at = args.indexOf(QStringLiteral("--topic-ids")); at >= 0 && at + 1 < args.size()) {
        QList<int> ids;
        for (const QString &id : args.at(at + 1).split(QLatin1Char(',')))
            ids << id.toInt();
        return everyTopic(seed, 1, ids);
    }
    const QString scale = !args.isEmpty() ? args.first() : QStringLiteral(QUILLION_SOURCE_DIR "/tools/out/scale.db");

    // The median body of the seed, and Potato as a rich one.
    const QString medianBody = queryText(seed, "SELECT body FROM xenon_data WHERE body IS NOT NULL AND body != '' "
                                               "ORDER BY length(body) LIMIT 1 OFFSET (SELECT count(*) / 2 FROM "
                                               "xenon_data WHERE body IS NOT NULL AND body != '')");
    const QString potato = queryText(seed, "SELECT body FROM xenon_data WHERE title = 'Potato'");
    // No single scale topic reaches 500 KB: join the longest bodies until it does.
    QString big;
    if (QFile::exists(scale)) {
        const QString joined = queryText(scale, "SELECT body FROM (SELECT body FROM xenon_data ORDER BY length(body) DESC LIMIT 60)");
        big = joined.left(500 * 1024);
    } else {
        // Without the scale corpus: the seed's longest bodies, joined until 500 KB.
        const QString joined = queryText(seed, "SELECT body FROM (SELECT body FROM xenon_data ORDER BY length(body) DESC LIMIT 200)");
        while (big.size() < 500 * 1024 && !joined.isEmpty())
            big += joined;
        big.truncate(500 * 1024);
    }

    // 5 MB of HTML (UTF-8), each body under a heading of its own.
    QString huge;
    {
        const bool fromScale = QFile::exists(scale);
        const QString from = fromScale ? scale : seed;
        sqlite3 *db = nullptr;
        QStringList bodies;
        if (sqlite3_open_v2(from.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_stmt *stmt = nullptr;
            if (sqlite3_prepare_v2(db, "SELECT body FROM xenon_data WHERE body IS NOT NULL ORDER BY length(body) DESC LIMIT 400",
                                   -1, &stmt, nullptr) == SQLITE_OK) {
                while (sqlite3_step(stmt) == SQLITE_ROW)
                    bodies << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)));
            }
            sqlite3_finalize(stmt);
        }
        sqlite3_close(db);
        qsizetype bytes = 0;
        for (int i = 0; bytes < 5 * 1024 * 1024 && !bodies.isEmpty(); ++i) {
            const QString part = QStringLiteral("<h3>Part %1</h3>").arg(i) + bodies[i % bodies.size()];
            bytes += part.toUtf8().size();
            huge += part;
        }
    }

    const auto run = [](const char *name, const QString &body, int runs) {
        const QString html = QStringLiteral("<h2 id=\"topic-name\">Title</h2>") + body;
        Stages s;
        openOnce(html, s); // warm-up: fonts, images
        s = Stages();
        for (int i = 0; i < runs; ++i)
            openOnce(html, s);
        report(name, html.size(), s);
    };
    if (!pagesOnly && !hugeOnly) {
        run("median seed topic", medianBody, 31);
        run("Potato", potato, 31);
        if (!big.isEmpty())
            run("500 KB body", big, 5);
    }

    QTemporaryDir dir;
    Registry registry(seedCopyOptions(seed, dir));
    openStores(registry);
    // Before: the one-piece path (preparation on the UI thread, the adapter on
    // a worker, the page set at once); after: preparation on a worker, the
    // first elements at once, the rest in slices.
    const auto measure = [&](int id, const QString &body, int runs, qsizetype slice) {
        DesktopHtmlWidgetView::setSliceSize(slice);
        QList<double> first, stall, stallCpu, whole;
        for (int i = 0; i < runs; ++i) {
            const PageFigures f = openPage(registry, id, QStringLiteral("<h2 id=\"topic-name\">Title</h2>") + body);
            first << f.first;
            stall << f.stall;
            stallCpu << f.stallCpu;
            whole << f.whole;
        }
        PageFigures figures;
        figures.first = median(first);
        figures.stall = median(stall);
        figures.stallCpu = median(stallCpu);
        figures.whole = median(whole);
        return figures;
    };
    const auto ratio = [](double before, double after) { return after > 0 ? before / after : 0.0; };
    const auto compare = [&](const char *name, int id, const QString &body, int runs) {
        const PageFigures before = measure(id, body, runs, 0);
        const PageFigures after = measure(id, body, runs, 256 * 1024);
        std::printf("real page, %s (ms, median of %d):\n", name, runs);
        std::printf("  longest UI stall, wall       before %8.1f  after %8.1f  ratio %6.2f x\n", before.stall,
                    after.stall, ratio(before.stall, after.stall));
        std::printf("  longest UI stall, thread CPU before %8.1f  after %8.1f  ratio %6.2f x\n", before.stallCpu,
                    after.stallCpu, ratio(before.stallCpu, after.stallCpu));
        std::printf("  first screen, wall           before %8.1f  after %8.1f  ratio %6.2f x\n", before.first,
                    after.first, ratio(before.first, after.first));
        std::printf("  whole page, wall             before %8.1f  after %8.1f  ratio %6.2f x\n", before.whole,
                    after.whole, ratio(before.whole, after.whole));
    };
    if (!hugeOnly) {
        compare("median seed topic", 1, medianBody, 11);
        if (!big.isEmpty())
            compare("500 KB body", 2, big, 3);
    }
    if (noHuge || huge.isEmpty())
        return 0;
    const auto hugeFigures = [&](const char *name, qsizetype slice) {
        DesktopHtmlWidgetView::setSliceSize(slice);
        const PageFigures f =
            openPage(registry, 3, QStringLiteral("<h2 id=\"topic-name\">Title</h2>") + huge, 900000, slice > 0);
        std::printf("real page, 5 MB body (%lld bytes of UTF-8), %s: %s\n", (long long)huge.toUtf8().size(), name,
                    f.complete ? "whole" : "NOT WHOLE after 15 min");
        std::printf("  longest UI stall wall %8.1f ms, thread CPU %8.1f ms; turns over 50 ms: %d\n", f.stall,
                    f.stallCpu, f.longTurns);
        std::printf("  without the time the UI thread waited for a core: longest %.1f ms; turns over 50 ms: %d\n",
                    f.stallOwn, f.ownLongTurns);
        std::printf("  first screen %8.1f ms; whole page %8.1f ms; closing %.1f ms of thread CPU\n", f.first, f.whole,
                    f.closeCpu);
        std::fflush(stdout);
        return f;
    };
    if (onePieceHuge)
        hugeFigures("one piece", 0);
    hugeFigures("as shipped", 256 * 1024);
    waitForBackgroundFrees();
    return 0;
}
