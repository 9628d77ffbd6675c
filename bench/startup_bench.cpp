// Launch to home screen, first start (seed copy, search index built in the
// background) and second start, on the shipped seed and on the scale corpus
// (tools/out/scale.db, from tools/seed/generate.py --scale) when present.
// Prints milliseconds to the home screen (the one-second splash included;
// when it is mounted and when it is first drawn),
// when the first start's copy and the background index work ended, and the
// longest UI-thread stall between home and then: the home screen must wait
// for neither.
#include "app/ui/app.h"
#include "app/ui/root_window.h"
#include "features/search/search_index.h"
#include "shared/services/local_db_sqflite_impl.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <cstdio>

using namespace quillion;

namespace {

// The longest time between two turns of the event loop.
struct StallWatchdog {
    QElapsedTimer clock;
    QTimer timer;
    qint64 last = 0;
    double longest = 0;
    StallWatchdog()
    {
        clock.start();
        timer.setInterval(1);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            const qint64 now = clock.nsecsElapsed();
            longest = std::max(longest, double(now - last) / 1e6);
            last = now;
        });
    }
    void start()
    {
        last = clock.nsecsElapsed();
        longest = 0;
        timer.start();
    }
};

// When the home screen is first drawn: the first paint of it or of a widget in it.
struct FirstPaint : QObject {
    QPointer<QWidget> root;
    QElapsedTimer *clock = nullptr;
    qint64 at = -1;
    void watch(QWidget *home, QElapsedTimer *timer)
    {
        root = home;
        clock = timer;
        qApp->installEventFilter(this);
    }
    bool eventFilter(QObject *object, QEvent *event) override
    {
        if (at < 0 && event->type() == QEvent::Paint && root && object->isWidgetType()
            && (object == root || root->isAncestorOf(static_cast<QWidget *>(object)))) {
            at = clock->elapsed();
            qApp->removeEventFilter(this);
        }
        return false;
    }
};

// Whether the gateway still reads the shipped file while it copies it (where
// the gateway does that at all).
template <class Db>
bool copying(Db *db)
{
    if constexpr (requires(Db &d) { d.readsShippedFile(); })
        return db && db->readsShippedFile();
    return false;
}

// An assets folder that is the shipped one with another content file.
bool assetsWithContent(const QString &root, const QString &content)
{
    const QDir shipped(QStringLiteral(QUILLION_SOURCE_DIR "/assets"));
    QDir().mkpath(root + QStringLiteral("/assets"));
    for (const QFileInfo &entry : shipped.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
        const QString target = entry.fileName() == QStringLiteral("radon0.12") ? content : entry.absoluteFilePath();
        if (!QFile::link(target, root + QStringLiteral("/assets/") + entry.fileName()))
            return false;
    }
    return true;
}

void startTwice(const char *corpus, const QString &assetsRoot)
{
    QTemporaryDir dir;
    Registry::Options options;
    options.databasePath = dir.path() + QStringLiteral("/QLN/radon0.12");
    options.settingsPath = dir.path() + QStringLiteral("/settings.ini");
    options.assetsRoot = assetsRoot;

    for (const char *label : {"first start", "second start"}) {
        RootWindow window;
        window.resize(1280, 800);
        window.show();
        std::unique_ptr<Registry> registry;
        QElapsedTimer clock;
        clock.start();
        bool home = false;
        qint64 toHome = -1;
        FirstPaint painted;
        QObject::connect(&window, &RootWindow::rootChanged, [&](QWidget *root) {
            if (!qobject_cast<SplashView *>(root) && !home) {
                home = true;
                toHome = clock.elapsed();
                painted.watch(root, &clock);
            }
        });
        App::start(&window, options, registry);
        while (!home || painted.at < 0)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);

        // The index catch-up starts at start-up; wait for it with a watchdog on.
        // A first start that reads the shipped file while copying it starts
        // the catch-up once the copy is open: wait for the copy, then for it.
        StallWatchdog watchdog;
        watchdog.start();
        SearchIndex *index = registry ? registry->searchIndex() : nullptr;
        bool caughtUp = false;
        if (index)
            QObject::connect(index, &SearchIndex::caughtUp, [&caughtUp] { caughtUp = true; });
        auto *db = registry ? dynamic_cast<LocalDbSqfliteImpl *>(&registry->localDb()) : nullptr;
        qint64 copied = -1;
        if (copying(db)) {
            while (copying(db))
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
            copied = clock.elapsed();
            while (index && !caughtUp)
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        }
        while (index && index->isCatchingUp())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        const qint64 indexed = clock.elapsed();
        QCoreApplication::processEvents();
        std::printf("%-14s %-13s %6lld ms to the home screen, drawn at %6lld ms; %s index work ended at %6lld ms; "
                    "longest UI stall after home %6.1f ms\n",
                    corpus, label, toHome, painted.at,
                    copied >= 0 ? qPrintable(QStringLiteral("copy ended at %1 ms;").arg(copied, 6)) : "",
                    indexed, watchdog.longest);
        window.close();
        App::shutdown(registry);
    }
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    App::prepareToolkit();
    std::printf("(the splash shows for 1000 ms of each start)\n");
    startTwice("seed", QStringLiteral(QUILLION_SOURCE_DIR));

    const QString scale = argc > 1 ? QString::fromLocal8Bit(argv[1])
                                   : QStringLiteral(QUILLION_SOURCE_DIR "/tools/out/scale.db");
    if (!QFileInfo::exists(scale)) {
        std::printf("scale corpus: %s missing (python3 tools/seed/generate.py --scale)\n", qPrintable(scale));
        return 0;
    }
    QTemporaryDir root;
    if (!assetsWithContent(root.path(), QFileInfo(scale).absoluteFilePath())) {
        std::fprintf(stderr, "cannot lay out the assets for the scale corpus\n");
        return 1;
    }
    startTwice("scale corpus", root.path());
    return 0;
}
