/*
 * Tracks the current tab and announces each switch.
 */
#include "features/home/tab_controller.h"

#include <algorithm>

namespace quillion::features {

// The length is settled first because the index is clamped against it: length 0 with index 5 gives
// length 1, index 0.
TabController::TabController(int length, int initialIndex, QObject *parent)
    : QObject(parent), m_length(std::max(length, 1)), m_index(std::clamp(initialIndex, 0, m_length - 1)),
      m_previousIndex(m_index)
{
}

void TabController::animateTo(int value)
{
    if (value == m_index || m_length < 2 || value < 0 || value >= m_length)
        return;
    m_previousIndex = m_index;
    m_index = value;
    Q_EMIT indexChanged(m_index, m_previousIndex);
}

} // namespace quillion::features
