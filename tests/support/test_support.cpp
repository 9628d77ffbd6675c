/*
 * Gives tests their scratch files, captured log and ways to wait for the event loop. A TestApp
 * builds a seed database from the schema and sample rows in a temporary folder and hands out
 * options pointing there. The waiting helpers turn on something observable, such as a marker
 * event, a timer's deadline or the animation driver's state, rather than on a guessed delay.
 */
#include "test_support.h"
#include "features/browse/views/browse_plugin.h"
#include "features/index/views/index_plugin.h"
#include "features/search/views/search_plugin.h"
#include "test_runner.h"

#include <QAbstractAnimation>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTest>
#include <QTimer>
#include <sqlite3.h>
#include <stdexcept>

using namespace quillion;

namespace {
QString readFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error(("cannot read " + path).toStdString());
    return QString::fromUtf8(f.readAll());
}

// Creates the parent folder and replaces an existing file. A short write throws like a failed
// open, so a test does not go on with a partial file.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        throw std::runtime_error(("cannot write " + path).toStdString());
}
}

QString createFixtureDatabase(const QString &path, const QString &extraSql)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    // The schema has to run on an empty database, so a file left from an earlier call is removed.
    QFile::remove(path);
    sqlite3 *db = nullptr;
    if (sqlite3_open(path.toUtf8().constData(), &db) != SQLITE_OK)
        throw std::runtime_error("cannot create fixture database");
    // The extra statements come after the schema and can therefore fill its tables.
    const QString sql = readFile(QStringLiteral(QUILLION_SOURCE_DIR "/tools/schema.sql")) + QLatin1Char('\n') + extraSql;
    char *error = nullptr;
    if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &error) != SQLITE_OK) {
        // The message is copied before sqlite3_free releases the buffer it points to.
        const std::string message = error ? error : "unknown";
        sqlite3_free(error);
        sqlite3_close(db);
        throw std::runtime_error("fixture SQL failed: " + message);
    }
    sqlite3_close(db);
    return path;
}

QString sampleContentSql()
{
    // The rows cover some special cases: topic 12 has two index entries, 'Iron' and 'Fe', its body
    // links both to topic 13 and to reference 7, and reference 8 has a NULL title. Topics with
    // parent 0 are the roots.
    return QStringLiteral(R"SQL(
INSERT INTO xenon_data (id, parent, title, body) VALUES
 (830, 0, 'Nutrients & other Substances', '<p>Nutrients</p>'),
 (6, 0, 'Plant Foods', '<p>Plant foods</p>'),
 (3245, 0, 'The Human Body and its Ailments', '<p>The body</p>'),
 (5229, 0, 'Toxins', '<p>Toxins</p>'),
 (6309, 0, 'Biochemical Pathways', '<p>Pathways</p>'),
 (12, 830, 'Iron', '<p>Iron is a <a href="13">mineral</a>. See <a href="reference:7">the source</a>.</p>'),
 (13, 830, 'Minerals', '<p>Minerals are elements.</p>'),
 (14, 6, 'Spinach', '<p class="hdkbullet1"><span class="bullet_green">&nbsp;</span>Leafy and green.</p>'),
 (30282, 6309, 'Biochemical Reactions of the Krebs Cycle', '<p>The citric acid cycle.</p>');
INSERT INTO xenon_reference (id, title, body) VALUES
 (7, 'Sources', '<p>WordNet 3.0</p>'),
 (8, NULL, '<p>Untitled reference</p>');
INSERT INTO xenon_index (data_id, title) VALUES (12, 'Iron'), (13, 'Minerals'), (14, 'Spinach'), (12, 'Fe');
INSERT INTO xenon_config (key, val) VALUES ('updatekey', '0');
)SQL");
}

TestApp::TestApp(const QString &extraSql)
{
    if (!dir.isValid())
        throw std::runtime_error("no temporary folder");
    // Only the seed is created here. Nothing is at databasePath() until a fixture or the
    // application puts it there.
    createFixtureDatabase(seedPath(), extraSql);
    writeFile(dir.path() + QStringLiteral("/assets/template.html"), "<html><head></head><body></body></html>");
    writeFile(dir.path() + QStringLiteral("/assets/css.css"), "body { font-family: serif; }");
}

Registry::Options TestApp::options() const
{
    Registry::Options o;
    o.databasePath = databasePath();
    o.settingsPath = settingsPath();
    o.cacheDir = cacheDir();
    o.assetsRoot = assetsRoot();
    // The discard port: nothing listens there (servers of tests take
    // ephemeral ports), so a request fails at once, as with no network, and
    // the built-in public hosts are never looked up.
    o.apiBaseUrl = QStringLiteral("http://127.0.0.1:9/api/");
    o.translateBaseUrl = QStringLiteral("http://127.0.0.1:9");
    return o;
}

LogCapture::LogCapture() : m_previousThreshold(AppLogger::root().threshold())
{
    AppLogger::init();
    // The sink holds a pointer to this object, so the destructor has to take it out before the
    // lines go away.
    AppLogger::root().setSink([this](const LogRecord &, const QString &decorated) { lines << decorated; });
}

LogCapture::~LogCapture()
{
    AppLogger::root().setSink(nullptr);
}

bool LogCapture::contains(const QString &needle) const
{
    for (const QString &l : lines)
        if (l.contains(needle))
            return true;
    return false;
}

void registerFindingDestinations(Registry &registry)
{
    registerBrowse(registry, registry.homePlugins());
    registerSearch(registry, registry.homePlugins(), registry.actions());
    registerIndex(registry, registry.homePlugins());
}

void runTimersDueWithin(int ms)
{
    QEventLoop loop;
    QTimer marker;
    marker.setSingleShot(true);
    marker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&marker, &QTimer::timeout, &loop, &QEventLoop::quit);
    // The margin has to exceed the 5% a coarse timer may stray. For 100 ms this waits 100 + 6 + 1
    // = 107, past the latest 105; the 1 covers short times, where ms / 16 is 0.
    marker.start(ms + ms / 16 + 1);
    loop.exec();
}

namespace {
QUILLION_SIMPLE_EVENT(DeliveryMarkerEvent)
}

bool deliverPendingEvents(EventBus &bus)
{
    bool delivered = false;
    // Subscribed before the marker is emitted, or it could be missed. The result is false if the
    // marker has not arrived within 10 seconds.
    const EventSubscription sub = bus.on<DeliveryMarkerEvent>([&](const DeliveryMarkerEvent &) { delivered = true; });
    bus.emitNew<DeliveryMarkerEvent>();
    return QTest::qWaitFor([&] { return delivered; }, 10000);
}

namespace {
// Runs while any animation does and stops a turn after the last one ends.
class WatchedAnimationDriver : public QAnimationDriver {
public:
    explicit WatchedAnimationDriver(QObject *parent) : QAnimationDriver(parent)
    {
        m_tick.setTimerType(Qt::PreciseTimer);
        // Each tick advances the running animations by one frame, about every 16 ms.
        QObject::connect(&m_tick, &QTimer::timeout, this, [this] { advance(); });
    }

protected:
    void start() override
    {
        QAnimationDriver::start();
        m_tick.start(16);
    }
    void stop() override
    {
        m_tick.stop();
        QAnimationDriver::stop();
    }

private:
    QTimer m_tick;
};
} // namespace

bool animationsRunning()
{
    // Installed once and kept for the whole process. The application object owns the driver, so it
    // must exist before the first call.
    static WatchedAnimationDriver *driver = [] {
        auto *d = new WatchedAnimationDriver(QCoreApplication::instance());
        d->install();
        return d;
    }();
    return driver->isRunning();
}

void waitForAnimations()
{
    // Called for its side effect: the driver is in place before the turns below start any
    // animation.
    animationsRunning();
    for (int turn = 0; turn < 3; ++turn)
        QCoreApplication::processEvents();
    // On a time-out QVERIFY2 records the failure and returns from this helper only; the calling
    // test function carries on.
    QVERIFY2(QTest::qWaitFor([] { return !animationsRunning(); }, 10000), "an animation still runs");
}

void runNextEvents()
{
    // Blocks with no time limit when nothing is pending, so something must be due to arrive.
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

void runDeferredDeletions()
{
    // A null receiver means every object. The event type is named because processEvents alone does
    // not carry out deferred deletions.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void settleForScreenshot(int ms)
{
    if (!screenshotFolder().isEmpty())
        QTest::qWait(ms);
}
