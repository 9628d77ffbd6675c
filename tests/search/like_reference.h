#pragma once

#include <QString>


// SQLite's LIKE written out: % any run, _ one character (code point), letters
// A to Z equal to their lower case, everything else exact. With an escape
// character, the character after it is taken literally.
bool likeReference(const QString &pattern, const QString &text, char32_t escape = 0);
