/*
 * Keeps the current page number, and passes each accepted change through move(), which stores it
 * and then signals it.
 */
#include "features/navigator/carousel_controller.h"

namespace quillion::features {

CarouselController::CarouselController(int pageCount, QObject *parent) : QObject(parent), m_count(pageCount) {}

void CarouselController::jumpToPage(int page)
{
    // Out-of-range jumps are ignored, not clamped.
    if (page < 0 || page >= m_count)
        return;
    move(page, 0);
}

void CarouselController::nextPage()
{
    move((m_page + 1) % m_count, 1);
}

void CarouselController::previousPage()
{
    // Adding m_count keeps the operand from going negative: from page 0 of 10, 9 % 10 gives 9.
    move((m_page + m_count - 1) % m_count, -1);
}

void CarouselController::move(int page, int direction)
{
    if (page == m_page)
        return;
    // Stored before the signal goes out, so a slot that calls page() gets the new page.
    m_page = page;
    Q_EMIT pageChanged(page, direction);
}

} // namespace quillion::features
