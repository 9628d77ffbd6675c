#pragma once

namespace quillion::utils {

// Hands heap pages freed by a closed page back to the system a moment later,
// once per burst of closes. The allocator keeps them otherwise, and a closed
// long topic would leave the process at its peak size.
void releaseFreedMemorySoon();

} // namespace quillion::utils

namespace quillion {
using namespace utils;
}
