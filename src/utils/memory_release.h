#pragma once

#include <functional>

namespace quillion::utils {

// Hands heap pages freed by a closed page back to the system a moment later,
// once per burst of closes. The allocator keeps them otherwise, and a closed
// long topic would leave the process at its peak size.
void releaseFreedMemorySoon();
// How long after the last request (or the end of the last hold) that is.
inline constexpr int memoryReleaseDelayMs = 300;

// Handing memory back walks the whole heap under the allocator's lock: any
// thread allocating meanwhile waits, the UI thread too, for a tenth of a
// second after a long page. While a hold lives (a long page being built and
// laid out), the release waits for it to end.
class MemoryReleaseHold {
public:
    MemoryReleaseHold();
    ~MemoryReleaseHold();
    MemoryReleaseHold(const MemoryReleaseHold &) = delete;
    MemoryReleaseHold &operator=(const MemoryReleaseHold &) = delete;
};

// Releases done so far, for tests.
int memoryReleaseCount();

// Runs `free` (deleting something large) on a plain thread of its own, then
// hands the memory back. The thread has no Qt event dispatcher, so timer ids
// an object still names (its timers unregistered beforehand) are let go
// without complaint. Called on the UI thread.
void freeInBackground(std::function<void()> free);

// Until every such job has ended: before the toolkit goes.
void waitForBackgroundFrees();

} // namespace quillion::utils

namespace quillion {
using namespace utils;
}
