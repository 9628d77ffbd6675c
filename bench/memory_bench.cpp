// Memory of the real app, offscreen: the home screen, then the ten largest
// seed topics on ten tabs, five rounds of opening and closing them, then one
// 5 MB body on a tab of its own. Prints resident memory (VmRSS), the process
// peak (VmHWM) and the heap in use (malloc statistics) after each step, and
// the heap's peak while the pages open. Options: --rounds N, --no-large,
// --stop-open (ends with the tabs open, for a heap profiler's list of what is
// still held), --stop-big (the same with the 5 MB page open), --shots DIR
// (screenshots with the tabs open, light and dark).
#include "app/ui/app.h"
#include "app/ui/root_window.h"
#include "features/home/home_controller.h"
#include "features/home/menu_items.h"
#include "features/html_widget/views/desktop_html_widget_view.h"
#include "features/search/search_index.h"
#include "shared/widgets/adaptive_dialog.h"
#include "utils/theme.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <malloc.h>
#include <sqlite3.h>

using namespace quillion;

namespace {

struct Memory {
    double rss = 0, hwm = 0, heap = 0, sqlite = 0; // MB
};

double statusMb(const QByteArray &status, const char *key)
{
    const int at = status.indexOf(key);
    if (at < 0)
        return 0;
    const int end = status.indexOf('\n', at);
    const QByteArray line = status.mid(at + int(strlen(key)), end - at - int(strlen(key))).trimmed();
    return line.split(' ').first().toDouble() / 1024.0; // kB
}

double heapMb()
{
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
}

Memory sample()
{
    QFile file(QStringLiteral("/proc/self/status"));
    file.open(QIODevice::ReadOnly);
    const QByteArray status = file.readAll();
    return {statusMb(status, "VmRSS:"), statusMb(status, "VmHWM:"), heapMb(),
            double(sqlite3_memory_used()) / (1024.0 * 1024.0)};
}

// Samples the heap every few milliseconds while a step runs.
struct HeapPeak {
    QTimer timer;
    double peak = 0;
    HeapPeak()
    {
        timer.setInterval(5);
        QObject::connect(&timer, &QTimer::timeout, [this] { peak = std::max(peak, heapMb()); });
    }
    void start()
    {
        peak = heapMb();
        timer.start();
    }
    double stop()
    {
        timer.stop();
        return peak = std::max(peak, heapMb());
    }
};

// Counts first polishes and style changes of widgets: each fills the style
// sheet's per-widget rule caches.
struct PolishCount : QObject {
    int polished = 0, restyled = 0;
    PolishCount() { qApp->installEventFilter(this); }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched->isWidgetType()) {
            polished += event->type() == QEvent::Polish;
            // A style change before the first polish costs nothing: every
            // widget gets one as it joins its parent.
            const bool repolish = event->type() == QEvent::StyleChange
                && static_cast<QWidget *>(watched)->testAttribute(Qt::WA_WState_Polished);
            restyled += repolish;
        }
        return false;
    }
    void printAndReset()
    {
        std::printf("%-44s %d widgets polished, %d repolished\n", "", polished, restyled);
        polished = restyled = 0;
    }
};

// Runs the event loop until done() holds; false after the time-out.
template<typename Done>
bool waitFor(Done done, int timeoutMs = 60000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    }
    return true;
}

// Lets closed tabs go: their deferred deletions and a second of turns after
// them, in which the app hands freed memory back.
void settle()
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 1000) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
}

QList<QPair<int, QString>> queryRows(const QString &path, const char *sql)
{
    QList<QPair<int, QString>> rows;
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt *stmt = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK) {
            while (sqlite3_step(stmt) == SQLITE_ROW)
                rows.append({sqlite3_column_int(stmt, 0),
                             QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 1)))});
        }
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return rows;
}

bool insertTopic(const QString &path, int id, const QString &title, const QString &body)
{
    sqlite3 *db = nullptr;
    bool ok = false;
    if (sqlite3_open(path.toUtf8().constData(), &db) == SQLITE_OK) {
        sqlite3_stmt *stmt = nullptr;
        if (sqlite3_prepare_v2(db, "INSERT INTO xenon_data (id, parent, title, body) VALUES (?, NULL, ?, ?)", -1, &stmt,
                               nullptr) == SQLITE_OK) {
            const QByteArray t = title.toUtf8(), b = body.toUtf8();
            sqlite3_bind_int(stmt, 1, id);
            sqlite3_bind_text(stmt, 2, t.constData(), int(t.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(stmt, 3, b.constData(), int(b.size()), SQLITE_TRANSIENT);
            ok = sqlite3_step(stmt) == SQLITE_DONE;
        }
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return ok;
}

QList<DesktopHtmlWidgetView *> pages(QWidget *window)
{
    return window->findChildren<DesktopHtmlWidgetView *>();
}

// Opens the topic on a new tab and waits until its page is whole on screen.
bool openAndWait(QWidget *window, HomeController &home, int id, double *seconds = nullptr)
{
    QSet<DesktopHtmlWidgetView *> before;
    for (auto *page : pages(window))
        before.insert(page);
    QElapsedTimer clock;
    clock.start();
    home.openTopicOnNewTab(id);
    const bool done = waitFor(
        [&] {
            for (auto *page : pages(window)) {
                if (!before.contains(page) && page->renderCount() > 0 && !page->isRendering())
                    return true;
            }
            return false;
        },
        600000);
    if (seconds)
        *seconds = clock.elapsed() / 1000.0;
    if (!done) {
        for (auto *page : pages(window)) {
            if (!before.contains(page))
                std::fprintf(stderr, "page: renders %d, rendering %d, failure '%s', %lld characters\n",
                             page->renderCount(), page->isRendering(), qPrintable(page->renderFailure()),
                             qint64(page->sourceHtml().size()));
        }
    }
    return done;
}

void closeAll(HomeController &home, int tabs)
{
    for (int i = 0; i < tabs; ++i) {
        home.closeCurrentTab();
        QCoreApplication::processEvents();
    }
    settle();
}

// Widgets alive by class, most numerous first.
void census(int top)
{
    QHash<QString, int> byClass;
    const auto all = QApplication::allWidgets();
    for (QWidget *w : all)
        ++byClass[QString::fromLatin1(w->metaObject()->className())];
    QList<QPair<int, QString>> rows;
    for (auto it = byClass.cbegin(); it != byClass.cend(); ++it)
        rows.append({it.value(), it.key()});
    std::sort(rows.begin(), rows.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    std::printf("  %lld widgets:", qint64(all.size()));
    for (int i = 0; i < std::min(top, int(rows.size())); ++i)
        std::printf(" %s %d;", qPrintable(rows[i].second), rows[i].first);
    std::printf("\n");
}

// The window with the tabs open, light and dark: the last topic's page, the
// first tab's, and the settings page.
void screenshots(QWidget &window, HomeController &home, const QString &dir)
{
    QDir().mkpath(dir);
    // The manual a first start opens stays open through the counts; the
    // pictures show what is under it.
    for (AdaptiveDialog *dialog : window.findChildren<AdaptiveDialog *>())
        dialog->dismiss();
    settle();
    for (const bool dark : {false, true}) {
        AppTheme::setDark(dark);
        settle();
        const QString theme = dark ? QStringLiteral("dark") : QStringLiteral("light");
        window.grab().save(dir + QStringLiteral("/tabs_last_") + theme + QStringLiteral(".png"));
        const int last = home.currentPosition();
        home.tabController()->animateTo(1);
        settle();
        window.grab().save(dir + QStringLiteral("/tabs_first_") + theme + QStringLiteral(".png"));
        home.tabController()->animateTo(0);
        home.selectDestination(QStringLiteral("settings"));
        settle();
        window.grab().save(dir + QStringLiteral("/settings_") + theme + QStringLiteral(".png"));
        home.selectDestination(QStringLiteral("browse"));
        home.tabController()->animateTo(last);
        settle();
    }
    AppTheme::setDark(false);
    settle();
}

void print(const char *label, const Memory &m, const Memory &base)
{
    std::printf("%-44s rss %7.1f MB (%+7.1f)  heap %7.1f MB (%+7.1f)  of it SQLite %5.1f MB  peak rss %7.1f MB\n",
                label, m.rss, m.rss - base.rss, m.heap, m.heap - base.heap, m.sqlite, m.hwm);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    App::prepareToolkit();

    QTemporaryDir dir;
    const QString seed = QStringLiteral(QUILLION_SOURCE_DIR "/assets/radon0.12");
    Registry::Options options;
    options.databasePath = dir.path() + QStringLiteral("/QLN/radon0.12");
    options.settingsPath = dir.path() + QStringLiteral("/settings.ini");
    options.assetsRoot = QStringLiteral(QUILLION_SOURCE_DIR);
    QDir().mkpath(dir.path() + QStringLiteral("/QLN"));
    if (!QFile::copy(seed, options.databasePath)) {
        std::fprintf(stderr, "cannot copy the seed\n");
        return 1;
    }
    QFile::setPermissions(options.databasePath, QFileDevice::ReadOwner | QFileDevice::WriteOwner);

    const auto largest = queryRows(seed, "SELECT id, title FROM xenon_data WHERE body IS NOT NULL "
                                         "ORDER BY length(body) DESC LIMIT 10");
    const int bigId = queryRows(seed, "SELECT max(id) + 1, '' FROM xenon_data").value(0).first;
    qint64 bigBytes = 0;
    {
        // A 5 MB body: the longest seed bodies joined, each under a heading of
        // its own. Built in a block: the bench's own 20 MB must not count as the app's.
        const auto bodies = queryRows(seed, "SELECT id, body FROM xenon_data WHERE body IS NOT NULL "
                                            "ORDER BY length(body) DESC LIMIT 400");
        QString big;
        for (int i = 0; big.toUtf8().size() < 5 * 1024 * 1024 && !bodies.isEmpty(); ++i)
            big += QStringLiteral("<h3>Part %1</h3>").arg(i) + bodies[i % bodies.size()].second;
        bigBytes = big.toUtf8().size();
        if (!insertTopic(options.databasePath, bigId, QStringLiteral("Five megabytes"), big)) {
            std::fprintf(stderr, "cannot add the 5 MB topic\n");
            return 1;
        }
    }

    RootWindow window;
    window.resize(1280, 800);
    window.show();
    std::unique_ptr<Registry> registry;
    bool home = false;
    QObject::connect(&window, &RootWindow::rootChanged,
                     [&](QWidget *root) { home = !qobject_cast<SplashView *>(root); });
    App::start(&window, options, registry);
    if (!waitFor([&] { return home && registry; })) {
        std::fprintf(stderr, "no home screen\n");
        return 1;
    }
    // The first start builds the search index in the background; measure after it.
    if (SearchIndex *index = registry->searchIndex())
        waitFor([&] { return !index->isCatchingUp(); }, 300000);
    settle();
    auto controller = registry->homeController();
    const Memory base = sample();
    std::printf("ten largest seed topics:");
    for (const auto &row : largest)
        std::printf(" %s;", qPrintable(row.second));
    std::printf("\n");
    print("home screen", base, base);

    HeapPeak peak;
    PolishCount polish;
    QList<Memory> opened, closed;
    // --rounds N (default 5); --no-large leaves out the 5 MB body.
    const QStringList args = app.arguments();
    const int roundsAt = args.indexOf(QStringLiteral("--rounds"));
    const int rounds = roundsAt > 0 ? args.value(roundsAt + 1).toInt() : 5;
    const int shotsAt = args.indexOf(QStringLiteral("--shots"));
    const QString shots = shotsAt > 0 ? args.value(shotsAt + 1) : QString();
    if (rounds == 0 && args.contains(QStringLiteral("--stop-open"))) {
        census(25);
        std::fflush(stdout);
        std::_Exit(0);
    }
    for (int round = 1; round <= rounds; ++round) {
        peak.start();
        for (const auto &row : largest) {
            if (!openAndWait(&window, *controller, row.first)) {
                std::fprintf(stderr, "topic %d did not render\n", row.first);
                return 1;
            }
        }
        const double heapPeak = peak.stop();
        opened << sample();
        const QByteArray open = QStringLiteral("round %1: 10 largest topics on 10 tabs").arg(round).toUtf8();
        print(open.constData(), opened.last(), base);
        polish.printAndReset();
        census(25);
        if (round == 1 && !shots.isEmpty())
            screenshots(window, *controller, shots);
        if (args.contains(QStringLiteral("--stop-open"))) {
            // Under heaptrack, what is still allocated at exit is what the open tabs hold.
            std::fflush(stdout);
            std::_Exit(0);
        }
        std::printf("%-44s heap peak %7.1f MB (%+7.1f)\n", "", heapPeak, heapPeak - base.heap);
        closeAll(*controller, int(largest.size()));
        closed << sample();
        const QByteArray close = QStringLiteral("round %1: tabs closed").arg(round).toUtf8();
        print(close.constData(), closed.last(), base);
        polish.printAndReset();
        census(10);
    }
    if (!closed.isEmpty())
        std::printf("growth from round 1 to %lld after closing: rss %+.1f MB, heap %+.1f MB\n", qint64(closed.size()),
                    closed.last().rss - closed.first().rss, closed.last().heap - closed.first().heap);

    if (args.contains(QStringLiteral("--no-large"))) {
        window.close();
        App::shutdown(registry);
        return 0;
    }
    const Memory beforeBig = sample();
    peak.start();
    double bigSeconds = 0;
    if (!openAndWait(&window, *controller, bigId, &bigSeconds)) {
        std::fprintf(stderr, "the 5 MB topic did not render\n");
        return 1;
    }
    const double bigPeak = peak.stop();
    const Memory withBig = sample();
    std::printf("5 MB body (%lld bytes of HTML), whole on screen after %.1f s\n", bigBytes,
                bigSeconds);
    print("  open, the moment it is whole", withBig, beforeBig);
    // The app hands back what the build freed once the page is whole.
    settle();
    print("  open, a second later", sample(), beforeBig);
    // What the page holds, without anything the allocator still keeps.
    malloc_trim(0);
    print("  open, freed memory handed back", sample(), beforeBig);
    std::printf("%-44s heap peak %7.1f MB (%+7.1f)\n", "", bigPeak, bigPeak - beforeBig.heap);
    if (args.contains(QStringLiteral("--stop-big"))) {
        // Under heaptrack: what is allocated at exit is what the long page holds.
        std::fflush(stdout);
        std::_Exit(0);
    }
    closeAll(*controller, 1);
    print("  closed", sample(), beforeBig);

    window.close();
    App::shutdown(registry);
    return 0;
}
