#pragma once

#include <QList>
#include <QString>
#include <climits>
#include <optional>

namespace quillion::utils {

// Width classes of the layout, by window width in logical pixels.
bool isSmallScreen(int width);  // below 600
bool isMediumScreen(int width); // 600 to below 900
bool isLargeScreen(int width);  // 900 and more

// The named width ranges used by dialogs and the root window; the bounds are
// inclusive and 1201..1920 has no name on purpose.
struct Breakpoint {
    QString name;
    int start;
    int end; // INT_MAX: unbounded
    bool contains(int width) const { return width >= start && width <= end; }
};

namespace BreakpointNames {
inline const QString mobile = QStringLiteral("MOBILE");
inline const QString tablet = QStringLiteral("TABLET");
inline const QString desktop = QStringLiteral("DESKTOP");
inline const QString fourK = QStringLiteral("4K");
}

const QList<Breakpoint> &breakpoints();
std::optional<Breakpoint> breakpointOf(int width);
// Name of the range holding width, empty when no range does.
QString breakpointName(int width);
// Wider than the end of the named range / narrower than its start.
bool isLargerThan(const QString &name, int width);
bool isSmallerThan(const QString &name, int width);

} // namespace quillion::utils

namespace quillion {
using namespace utils;
}
