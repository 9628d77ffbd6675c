#pragma once

#include <QString>


// SQLite's LIKE without ESCAPE, written out: % any run, _ one character (code
// point), letters A to Z equal to their lower case, everything else exact.
bool likeReference(const QString &pattern, const QString &text);
