/*
 * Wraps a task in a coroutine that logs its exception, then drops the handle and lets it run on.
 */
#include "utils/run_async.h"
#include "utils/logger.h"

namespace quillion::utils {

namespace {
QCoro::Task<void> guarded(QCoro::Task<void> task)
{
    try {
        co_await std::move(task);
    } catch (...) {
        logError(QStringLiteral("Error on zone"), std::current_exception());
    }
}

// makeTask lives in this frame, so a lambda's captures last until its task ends.
QCoro::Task<void> guardedFactory(std::function<QCoro::Task<void>()> makeTask)
{
    try {
        co_await makeTask();
    } catch (...) {
        logError(QStringLiteral("Error on zone"), std::current_exception());
    }
}
}

void runDetached(QCoro::Task<void> task)
{
    guarded(std::move(task));
}

void runDetached(std::function<QCoro::Task<void>()> makeTask)
{
    guardedFactory(std::move(makeTask));
}

} // namespace quillion::utils
