/*
 * Turns a tap on a hot spot into a search, a page jump where the spot names a picture, and an open
 * side bar.
 */
#include "features/navigator/navigator_tap.h"
#include "features/home/home_controller.h"
#include "utils/logger.h"

namespace quillion::features {

void onNavigatorHotSpotTap(const NavigatorViewImage &image, int index, CarouselController &carousel,
                           HomeController &home)
{
    logInfo(QStringLiteral("onTap: ") + QString::number(index));
    if (index < 0 || size_t(index) >= image.points().size())
        return;
    const NavigatorViewImagePoint &spot = image.points()[size_t(index)];
    home.search(spot.searchTerm());
    if (spot.id()) {
        // Ids are not page numbers, hence the lookup; an id without a page leaves the carousel
        // where it is.
        if (const auto page = navigatorPageOf(*spot.id()))
            carousel.jumpToPage(*page);
    }
    home.toggleSideBar(true);
}

} // namespace quillion::features
