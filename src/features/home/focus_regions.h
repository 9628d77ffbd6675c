#pragma once

namespace quillion::features {

// Tab walks the home screen in reading order: these regions, each in its own
// order. A widget's region is that of its nearest ancestor (itself included)
// with the property; pages mark their own parts.
inline constexpr const char *focusRegionProperty = "focusRegion";
enum FocusRegion {
    appBarRegion = 10,
    sideMenuRegion = 20,
    sideBarRegion = 30,
    tabBarRegion = 40,
    tabHistoryRegion = 41, // back and forward
    tabStripRegion = 42,
    tabChevronRegion = 43,
    pageRegion = 50,
    pageToolbarRegion = 51,
    pageTextRegion = 52,
};

} // namespace quillion::features

namespace quillion {
using namespace features;
}
