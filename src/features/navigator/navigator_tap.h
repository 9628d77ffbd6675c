#pragma once

#include "features/navigator/carousel_controller.h"
#include "features/navigator/navigator_view_image.h"

#include "features/home/home_controller.h"

namespace quillion::features {

// A tap on hot spot `index` of `image`: log, search its term, turn to the
// picture it names (overview only), bring up the side bar.
void onNavigatorHotSpotTap(const NavigatorViewImage &image, int index, CarouselController &carousel,
                           HomeController &home);

} // namespace quillion::features
