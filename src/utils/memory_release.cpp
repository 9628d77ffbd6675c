#include "utils/memory_release.h"

#include <QCoreApplication>
#include <QThreadPool>
#include <QTimer>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace quillion::utils {

namespace {

// UI-thread state: requests and holds come from there.
bool gRequested = false;
bool gScheduled = false;
int gHolds = 0;
std::atomic<int> gReleases{0};

void scheduleRelease()
{
    if (gScheduled || !gRequested || gHolds > 0 || !QCoreApplication::instance())
        return;
    gScheduled = true;
    // After the closing turn: deferred deletions of the page's widgets first.
    QTimer::singleShot(memoryReleaseDelayMs, QCoreApplication::instance(), [] {
        gScheduled = false;
        if (gHolds > 0)
            return; // the last hold to end asks again
        gRequested = false;
        // Off the UI thread: it then waits only if it allocates meanwhile.
        QThreadPool::globalInstance()->start([] {
#if defined(__GLIBC__)
            malloc_trim(0);
#endif
            ++gReleases;
        });
    });
}

} // namespace

void releaseFreedMemorySoon()
{
    gRequested = true;
    scheduleRelease();
}

MemoryReleaseHold::MemoryReleaseHold() { ++gHolds; }

MemoryReleaseHold::~MemoryReleaseHold()
{
    if (--gHolds == 0)
        scheduleRelease();
}

int memoryReleaseCount() { return gReleases.load(); }

namespace {
std::mutex gFreesMutex;
std::condition_variable gFreesDone;
int gFreesRunning = 0;
} // namespace

void freeInBackground(std::function<void()> free)
{
    auto *hold = new MemoryReleaseHold;
    {
        const std::lock_guard<std::mutex> lock(gFreesMutex);
        ++gFreesRunning;
    }
    std::thread([free = std::move(free), hold] {
        free();
        // The hold ends on the UI thread, which schedules the release.
        if (QCoreApplication *app = QCoreApplication::instance())
            QMetaObject::invokeMethod(app, [hold] { delete hold; }, Qt::QueuedConnection);
        const std::lock_guard<std::mutex> lock(gFreesMutex);
        --gFreesRunning;
        gFreesDone.notify_all();
    }).detach();
}

void waitForBackgroundFrees()
{
    std::unique_lock<std::mutex> lock(gFreesMutex);
    gFreesDone.wait(lock, [] { return gFreesRunning == 0; });
}

} // namespace quillion::utils
