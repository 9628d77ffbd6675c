#pragma once

namespace quillion::features {

// A tab page that can say how far it is scrolled and go back there; the home
// screen keeps the place of every history entry of every tab.
class ReadingPlace {
public:
    virtual ~ReadingPlace() = default;
    virtual int readingPlace() const = 0;
    // May come before the page has content: the page goes there once it has.
    virtual void setReadingPlace(int place) = 0;
};

} // namespace quillion::features

namespace quillion {
using namespace features;
}
