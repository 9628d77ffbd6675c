#pragma once

#include <QString>

namespace quillion::utils {

// First character upper-cased, the rest unchanged.
QString capitalizeFirst(const QString &text);

} // namespace quillion::utils

namespace quillion {
using namespace utils;
}
