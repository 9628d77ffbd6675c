#include "like_reference.h"

#include <QList>


namespace {
char32_t fold(char32_t c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; }
}

bool likeReference(const QString &patternText, const QString &textText)
{
    const QList<uint> p = patternText.toUcs4();
    const QList<uint> t = textText.toUcs4();
    qsizetype pi = 0, ti = 0, starP = -1, starT = 0;
    while (ti < t.size()) {
        if (pi < p.size() && p[pi] == '%') {
            starP = pi++;
            starT = ti;
        } else if (pi < p.size() && (p[pi] == '_' || fold(p[pi]) == fold(t[ti]))) {
            ++pi;
            ++ti;
        } else if (starP >= 0) {
            pi = starP + 1;
            ti = ++starT;
        } else {
            return false;
        }
    }
    while (pi < p.size() && p[pi] == '%')
        ++pi;
    return pi == p.size();
}
