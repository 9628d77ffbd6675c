/*
 * Matches a text against a LIKE pattern in two steps: the pattern becomes a list of code points
 * with the escaped ones marked, then one loop walks both, going back to the last % on a mismatch.
 */
#include "like_reference.h"

#include <QList>


namespace {
char32_t fold(char32_t c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; }
}

bool likeReference(const QString &patternText, const QString &textText, char32_t escape)
{
    // Escaped characters become literal marks: the code point with bit 31 set.
    constexpr uint literal = 0x80000000u;
    QList<uint> p;
    const QList<uint> raw = patternText.toUcs4();
    for (qsizetype i = 0; i < raw.size(); ++i) {
        if (escape && raw[i] == escape && i + 1 == raw.size())
            return false; // SQLite: an escape with nothing after it matches nothing
        // The mark keeps an escaped % or _ from equalling the wildcards below; same takes it off
        // again.
        if (escape && raw[i] == escape)
            p << (raw[++i] | literal);
        else
            p << raw[i];
    }
    auto same = [](uint pc, uint tc) { return fold(pc & ~literal) == fold(tc); };
    const QList<uint> t = textText.toUcs4();
    qsizetype pi = 0, ti = 0, starP = -1, starT = 0;
    while (ti < t.size()) {
        if (pi < p.size() && p[pi] == '%') {
            starP = pi++;
            starT = ti;
        } else if (pi < p.size() && (p[pi] == '_' || same(p[pi], t[ti]))) {
            ++pi;
            ++ti;
        } else if (starP >= 0) {
            // With %ab on aab, b fails at the second a, so the % takes in one more character and
            // matching resumes there.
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
