#pragma once

#include <QCoro/QCoroTask>
#include <functional>

namespace quillion::utils {

// Starts a task nobody awaits. A failure it raises is logged as "Error on zone"
// instead of vanishing with the task.
void runDetached(QCoro::Task<void> task);
void runDetached(std::function<QCoro::Task<void>()> makeTask);

} // namespace quillion::utils

namespace quillion {
using namespace utils;
}
