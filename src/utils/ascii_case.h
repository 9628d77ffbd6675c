#pragma once

namespace quillion::utils {

// A to Z to a to z, every other unit as it is: the case rule of SQLite's
// LIKE and of the search index, for bytes and for UTF-16 units alike.
template <class Char>
constexpr Char foldAscii(Char c)
{
    return (c >= Char('A') && c <= Char('Z')) ? Char(c + ('a' - 'A')) : c;
}

} // namespace quillion::utils

namespace quillion {
using namespace utils;
}
