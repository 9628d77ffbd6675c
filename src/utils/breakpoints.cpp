/*
 * Classifies a width in two independent ways: by fixed size predicates, and by searching a table
 * of named ranges in order. The name-based comparisons look the range up first, so an unknown name
 * makes both answer false.
 */
#include "utils/breakpoints.h"

namespace quillion::utils {

bool isSmallScreen(int width) { return width < 600; }
bool isMediumScreen(int width) { return width >= 600 && width < 900; }
bool isLargeScreen(int width) { return width >= 900; }

const QList<Breakpoint> &breakpoints()
{
    static const QList<Breakpoint> list{
        {BreakpointNames::mobile, 0, 500},
        {BreakpointNames::tablet, 501, 900},
        {BreakpointNames::desktop, 901, 1200},
        {BreakpointNames::fourK, 1921, INT_MAX},
    };
    return list;
}

std::optional<Breakpoint> breakpointOf(int width)
{
    for (const Breakpoint &b : breakpoints()) {
        if (b.contains(width))
            return b;
    }
    return std::nullopt;
}

QString breakpointName(int width)
{
    const std::optional<Breakpoint> b = breakpointOf(width);
    return b ? b->name : QString();
}

// The result points into the static list, so it stays valid after the call.
static const Breakpoint *named(const QString &name)
{
    for (const Breakpoint &b : breakpoints()) {
        if (b.name == name)
            return &b;
    }
    return nullptr;
}

bool isLargerThan(const QString &name, int width)
{
    const Breakpoint *b = named(name);
    // TABLET ends at 900, so 901 is the first width larger than it; nothing is larger than the
    // unbounded 4K.
    return b && b->end != INT_MAX && width > b->end;
}

bool isSmallerThan(const QString &name, int width)
{
    const Breakpoint *b = named(name);
    return b && width < b->start;
}

} // namespace quillion::utils
