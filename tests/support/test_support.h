#pragma once

#include "app/registry.h"
#include "utils/event_bus.h"
#include "utils/logger.h"

#include <QCoro/QCoroTask>
#include <QEventLoop>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <exception>
#include <memory>
#include <optional>

using namespace quillion;

// Builds an SQLite file from the shared layout plus extraSql; returns its path.
QString createFixtureDatabase(const QString &path, const QString &extraSql = {});

// A small content fixture: the five roots, a few topics, references and index
// rows, and the update marker.
QString sampleContentSql();

// A scratch application: a seed asset, template and style sheet under
// <tmp>/assets, and the database and settings paths inside <tmp>. The
// publisher and translation addresses are a loopback port nothing listens on:
// a test that needs them answered starts its own server and says where.
struct TestApp {
    TestApp(const QString &extraSql = sampleContentSql());
    QTemporaryDir dir;
    QString assetsRoot() const { return dir.path(); }
    QString seedPath() const { return dir.path() + QStringLiteral("/assets/radon0.12"); }
    QString databasePath() const { return dir.path() + QStringLiteral("/data/QLN/radon0.12"); }
    QString settingsPath() const { return dir.path() + QStringLiteral("/settings.ini"); }
    QString cacheDir() const { return dir.path() + QStringLiteral("/cache"); }
    Registry::Options options() const;
};

// The browse, search and index destinations, in the side menu's order, so
// that searches handed to the home screen reach the search list.
void registerFindingDestinations(Registry &registry);

// Records what the logger prints while alive.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    QStringList lines; // decorated texts, one per record
    bool contains(const QString &needle) const;

private:
    int m_previousThreshold;
};

namespace testdetail {
template <class T>
QCoro::Task<void> drive(QCoro::Task<T> task, std::optional<T> &result, std::exception_ptr &failure, bool &done,
                        QEventLoop &loop)
{
    try {
        result = co_await std::move(task);
    } catch (...) {
        failure = std::current_exception();
    }
    done = true;
    loop.quit();
}

inline QCoro::Task<void> driveVoid(QCoro::Task<void> task, std::exception_ptr &failure, bool &done, QEventLoop &loop)
{
    try {
        co_await std::move(task);
    } catch (...) {
        failure = std::current_exception();
    }
    done = true;
    loop.quit();
}
}

// Waits for a task in a nested loop and re-raises its failure (QCoro's own
// waitFor never returns when the task throws).
template <class T>
T waitTask(QCoro::Task<T> task)
{
    QEventLoop loop;
    std::optional<T> result;
    std::exception_ptr failure;
    bool done = false;
    testdetail::drive<T>(std::move(task), result, failure, done, loop);
    if (!done)
        loop.exec();
    if (failure)
        std::rethrow_exception(failure);
    return std::move(*result);
}

inline void waitTask(QCoro::Task<void> task)
{
    QEventLoop loop;
    std::exception_ptr failure;
    bool done = false;
    testdetail::driveVoid(std::move(task), failure, done, loop);
    if (!done)
        loop.exec();
    if (failure)
        std::rethrow_exception(failure);
}

// Runs the event loop until a precise timer a little longer than `ms`,
// started now, has fired. The loop fires due timers in order of deadline, so
// every timer of at most `ms` started before (a coarse one too: it strays by
// 5% at most) has fired by then, whatever the load: a check that such a timer
// did nothing is sound after it.
void runTimersDueWithin(int ms);

// Whether any animation runs. The first call puts in the toolkit's animation
// clock a copy that can be asked (it ticks as the toolkit's own does).
bool animationsRunning();
// Runs the event loop until no animation runs, however slow the machine.
// An animation starts a turn after what starts it: those turns run first.
void waitForAnimations();

// Runs the event loop until something arrives (an animation's next frame),
// instead of sleeping a guessed step between looks.
void runNextEvents();

// Emits a marker on the bus and waits for its delivery: the bus delivers in
// emission order, so every event emitted before has reached its subscribers.
[[nodiscard]] bool deliverPendingEvents(EventBus &bus);

// Deletes the objects whose deleteLater has been called.
void runDeferredDeletions();

// Lets animations end before a picture; waits only when pictures are asked for.
void settleForScreenshot(int ms);
