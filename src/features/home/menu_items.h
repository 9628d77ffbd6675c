#pragma once

#include <QString>

namespace quillion::features {

// One side-menu entry, as the rail and the user manual show it.
struct MenuItem {
    char32_t icon;  // code point in the icon font
    bool solidIcon; // solid or regular style of the icon font
    QString label;
    QString description; // the user manual's legend of the entry
};

} // namespace quillion::features

namespace quillion {
using namespace features;
}
