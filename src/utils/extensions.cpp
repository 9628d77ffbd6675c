#include "utils/extensions.h"

namespace quillion::utils {

QString capitalizeFirst(const QString &text)
{
    if (text.isEmpty())
        return text;
    // A character outside the BMP is two UTF-16 units; upper-case it whole.
    const qsizetype first = text.at(0).isHighSurrogate() && text.size() > 1 ? 2 : 1;
    return text.left(first).toUpper() + text.mid(first);
}

} // namespace quillion::utils
