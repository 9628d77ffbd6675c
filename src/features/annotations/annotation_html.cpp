/*
 * Finds a selection in a topic's HTML body and inserts or cuts the span tags that mark it.
 * BodyScanner walks the body once and builds a key of comparable characters, each tied to its
 * source range, its text node and its enclosing mark. Adding and removing search that key, then
 * use the ranges to splice the original string, so nothing is reserialised. marksInBody works
 * apart from the scanner, with a regular expression over the same span form.
 */
#include "features/annotations/annotation_html.h"

#include <QRegularExpression>

#include <libxml/HTMLparser.h>

#include <QList>
#include <QSet>

#include <algorithm>
#include <vector>

namespace quillion::features {

namespace {

// Applied to the selection and to the body alike; a character dropped on one side only would stop
// matches across it. Paragraph and line separators and the no-break space are covered by
// isSpace().
bool ignored(QChar c)
{
    switch (c.unicode()) {
    case 0xFFFC: // picture
    case 0xFDD0: // table cell start/end in selectedText()
    case 0xFDD1:
    case 0x00AD: // soft hyphen
    case 0x200B: // zero-width space
    case 0xFEFF:
        return true;
    default:
        return c.isSpace();
    }
}

bool isDigit(QChar c, bool hex)
{
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || (hex && ((u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F')));
}

// One entry for each UTF-16 unit of BodyScanner::key, at the same index. The source range spans a
// whole entity or surrogate pair, so a cut at its edges never splits one.
struct KeyChar {
    qsizetype start; // source range in the body
    qsizetype end;
    int run;     // text node
    int span;    // innermost open mark of the type, or -1
};

// Source positions of a mark's two tags. closeStart stays -1 while no end tag has been found. The
// key range is half-open: firstKey is inside, endKey is one past the last.
struct Mark {
    qsizetype openStart, openEnd;
    qsizetype closeStart = -1, closeEnd = -1;
    qsizetype firstKey, endKey = -1; // key characters inside
};

// The body's visible text as match keys with their source ranges, and the marks of one type.
class BodyScanner
{
public:
    // The body is kept by reference and must outlive the scanner. The opening tag is compared
    // character for character.
    BodyScanner(const QString &body, const QString &markOpenTag) : m_body(body), m_open(markOpenTag)
    {
        key.reserve(body.size());
        chars.reserve(size_t(body.size()));
        scan();
    }

    QString key;
    std::vector<KeyChar> chars;
    std::vector<Mark> marks;

private:
    void scan()
    {
        const qsizetype n = m_body.size();
        qsizetype i = 0;
        while (i < n) {
            const QChar c = m_body[i];
            // A '<' counts as markup only before a letter, '/' plus a letter, '!' or '?'. In "a <
            // b" it stays visible text and enters the key.
            if (c == u'<' && i + 1 < n) {
                const QChar d = m_body[i + 1];
                if (QStringView(m_body).sliced(i).startsWith(u"<!--")) {
                    const qsizetype end = m_body.indexOf(u"-->", i + 4);
                    i = end < 0 ? n : end + 3;
                    // Any tag or comment starts a new text node, even with no text in between. The
                    // numbers are only compared for equality, so gaps do no harm.
                    ++m_run;
                    continue;
                }
                if (d.isLetter() || (d == u'/' && i + 2 < n && m_body[i + 2].isLetter()) || d == u'!' || d == u'?') {
                    i = tag(i);
                    ++m_run;
                    continue;
                }
            }
            if (c == u'&') {
                i = entity(i);
                continue;
            }
            // Both halves of a surrogate pair get the range of the full pair, so a mark's edge
            // cannot fall between them.
            const qsizetype width = (c.isHighSurrogate() && i + 1 < n && m_body[i + 1].isLowSurrogate()) ? 2 : 1;
            for (qsizetype k = 0; k < width; ++k)
                addChar(m_body[i + k], i, i + width);
            i += width;
        }
    }

    void addChar(QChar c, qsizetype start, qsizetype end)
    {
        if (ignored(c))
            return;
        key.append(c);
        chars.push_back({start, end, m_run, m_openMarks.empty() ? -1 : m_openMarks.back()});
    }

    // A '>' inside a quoted attribute value does not end the tag. An unterminated tag runs to the
    // end of the body.
    qsizetype tagEnd(qsizetype i) const
    {
        QChar quote;
        for (qsizetype k = i; k < m_body.size(); ++k) {
            const QChar c = m_body[k];
            if (!quote.isNull()) {
                if (c == quote)
                    quote = QChar();
            } else if (c == u'"' || c == u'\'') {
                quote = c;
            } else if (c == u'>') {
                return k + 1;
            }
        }
        return m_body.size();
    }

    QString tagName(qsizetype from) const
    {
        qsizetype k = from;
        while (k < m_body.size() && (m_body[k].isLetterOrNumber() || m_body[k] == u'-'))
            ++k;
        return m_body.sliced(from, k - from).toLower();
    }

    qsizetype tag(qsizetype i)
    {
        const qsizetype end = tagEnd(i);
        const QChar d = m_body[i + 1];
        if (d == u'!' || d == u'?')
            return end;
        const bool closing = d == u'/';
        const QString name = tagName(i + (closing ? 2 : 1));
        if (closing) {
            // Every open span has an entry in m_spans, -1 for those that are not marks, so that
            // end tags pair up correctly. In a mark holding <span id="x">a</span>b, the first end
            // tag pops -1 and the mark stays open for b. Surplus end tags are ignored.
            if (name == u"span" && !m_spans.empty()) {
                const int mark = m_spans.back();
                m_spans.pop_back();
                if (mark >= 0) {
                    marks[mark].closeStart = i;
                    marks[mark].closeEnd = end;
                    marks[mark].endKey = qsizetype(chars.size());
                    m_openMarks.pop_back();
                }
            }
            return end;
        }
        if (name == u"script" || name == u"style" || name == u"textarea" || name == u"title") {
            // Raw text up to the matching end tag is never shown.
            const qsizetype close = m_body.indexOf(QStringLiteral("</") + name, end, Qt::CaseInsensitive);
            return close < 0 ? m_body.size() : tagEnd(close);
        }
        if (name == u"span") {
            // Only the exact spelling produced by openTag counts as a mark. A span with another
            // attribute or other quoting is tracked just for nesting.
            if (QStringView(m_body).sliced(i, end - i) == m_open) {
                marks.push_back({i, end, -1, -1, qsizetype(chars.size())});
                m_spans.push_back(int(marks.size() - 1));
                m_openMarks.push_back(int(marks.size() - 1));
            } else {
                m_spans.push_back(-1);
            }
        }
        return end;
    }

    // Adds the decoded character with the range of the whole reference and returns the position
    // after it: "&amp;" yields one '&' covering five source characters. If decoding fails, the
    // ampersand itself is text and scanning resumes right behind it.
    qsizetype entity(qsizetype i)
    {
        const qsizetype n = m_body.size();
        qsizetype k = i + 1;
        char32_t value = 0;
        if (k < n && m_body[k] == u'#') {
            ++k;
            const bool hex = k < n && (m_body[k] == u'x' || m_body[k] == u'X');
            if (hex)
                ++k;
            const qsizetype digits = k;
            // Eight digits fit in 32 bits in either base, so the conversion cannot overflow.
            while (k < n && isDigit(m_body[k], hex) && k - digits < 8)
                ++k;
            bool ok = false;
            value = m_body.sliced(digits, k - digits).toUInt(&ok, hex ? 16 : 10);
            if (!ok || k == digits) {
                addChar(u'&', i, i + 1);
                return i + 1;
            }
            if (k < n && m_body[k] == u';')
                ++k;
        } else {
            while (k < n && m_body[k].isLetterOrNumber() && k - i <= 32)
                ++k;
            const htmlEntityDesc *desc = nullptr;
            if (k < n && m_body[k] == u';' && k > i + 1)
                desc = htmlEntityLookup(reinterpret_cast<const xmlChar *>(m_body.sliced(i + 1, k - i - 1).toLatin1().constData()));
            if (!desc) {
                addChar(u'&', i, i + 1);
                return i + 1;
            }
            value = desc->value;
            ++k;
        }
        if (value == 0 || value > 0x10FFFF)
            value = 0xFFFD;
        // A code point above U+FFFF fills two key entries, as it does in the selection's UTF-16
        // text. Both carry the range of the whole reference.
        if (QChar::requiresSurrogates(value)) {
            addChar(QChar(QChar::highSurrogate(value)), i, k);
            addChar(QChar(QChar::lowSurrogate(value)), i, k);
        } else {
            addChar(QChar(char16_t(value)), i, k);
        }
        return k;
    }

    const QString &m_body;
    const QString m_open;
    int m_run = 0;
    std::vector<int> m_spans;     // every open span: mark index or -1
    std::vector<int> m_openMarks; // open marks, innermost last
};

// Used both to write marks and to recognise them. Changing the format would leave marks in stored
// bodies undetected, and the pattern in marksInBody must change with it.
QString openTag(const QString &typeValue)
{
    return QStringLiteral("<span class=\"%1\">").arg(typeValue);
}

const QString kCloseTag = QStringLiteral("</span>");

} // namespace

QString annotationMatchKey(const QString &text)
{
    QString key;
    key.reserve(text.size());
    for (QChar c : text) {
        if (!ignored(c))
            key.append(c);
    }
    return key;
}

int annotationOccurrence(const QString &pageTextBefore, const QString &selectedText)
{
    const QString key = annotationMatchKey(selectedText);
    if (key.isEmpty())
        return 0;
    const QString before = annotationMatchKey(pageTextBefore);
    int count = 0;
    // Steps by the key's length, as addAnnotationToBody does, so both number the matches alike.
    // "aa" is counted twice in "aaaaa".
    for (qsizetype at = before.indexOf(key); at >= 0; at = before.indexOf(key, at + key.size()))
        ++count;
    return count;
}

std::optional<QString> addAnnotationToBody(const QString &body, const QString &selectedText,
                                           const QString &typeValue, int occurrence)
{
    const QString key = annotationMatchKey(selectedText);
    if (key.isEmpty() || occurrence < 0)
        return std::nullopt;
    const BodyScanner scanner(body, openTag(typeValue));
    qsizetype at = scanner.key.indexOf(key);
    for (int i = 0; i < occurrence && at >= 0; ++i)
        at = scanner.key.indexOf(key, at + key.size());
    if (at < 0)
        return std::nullopt;

    const QString open = openTag(typeValue);
    QString result;
    result.reserve(body.size() + 64);
    qsizetype copied = 0;
    // Writes one span per text node, so marks never straddle other tags. Marking "abcd" in
    // a<b>bc</b>d gives three spans, around a, bc and d, with the b element left intact between
    // them.
    for (qsizetype k = at; k < at + key.size();) {
        const KeyChar &first = scanner.chars[size_t(k)];
        qsizetype last = k;
        while (last + 1 < at + key.size() && scanner.chars[size_t(last + 1)].run == first.run)
            ++last;
        // Whitespace between two matched characters of a node falls inside the mark, although the
        // key does not contain it.
        const qsizetype end = scanner.chars[size_t(last)].end;
        result += QStringView(body).sliced(copied, first.start - copied);
        result += open;
        result += QStringView(body).sliced(first.start, end - first.start);
        result += kCloseTag;
        copied = end;
        k = last + 1;
    }
    result += QStringView(body).sliced(copied);
    return result;
}

std::optional<QString> removeAnnotationFromBody(const QString &body, const QString &markedText,
                                                const QString &typeValue)
{
    const QString key = annotationMatchKey(markedText);
    if (key.isEmpty())
        return std::nullopt;
    const BodyScanner scanner(body, openTag(typeValue));

    QSet<int> chosen;
    // Advances by one, not by the key's length, because a rejected match may overlap the right
    // one. With text "aaa" whose last two letters are marked, "aa" fails at 0 and succeeds at 1.
    for (qsizetype at = scanner.key.indexOf(key); at >= 0 && chosen.isEmpty(); at = scanner.key.indexOf(key, at + 1)) {
        QSet<int> marks;
        bool covered = true;
        for (qsizetype k = at; k < at + key.size() && covered; ++k) {
            const int mark = scanner.chars[size_t(k)].span;
            covered = mark >= 0;
            if (covered) {
                const Mark &m = scanner.marks[size_t(mark)];
                // The mark must be closed and lie wholly within the match. Asking for "bc" does
                // not remove a mark around "abcd".
                covered = m.closeStart >= 0 && m.firstKey >= at && m.endKey <= at + key.size();
                marks.insert(mark);
            }
        }
        if (covered)
            chosen = marks;
    }
    if (chosen.isEmpty())
        return body;

    std::vector<std::pair<qsizetype, qsizetype>> cuts;
    for (int mark : chosen) {
        const Mark &m = scanner.marks[size_t(mark)];
        cuts.push_back({m.openStart, m.openEnd});
        cuts.push_back({m.closeStart, m.closeEnd});
    }
    // QSet has no defined order, and the copy below moves forward only, so the cuts must be
    // ascending.
    std::sort(cuts.begin(), cuts.end());
    QString result;
    result.reserve(body.size());
    qsizetype copied = 0;
    for (const auto &[start, end] : cuts) {
        result += QStringView(body).sliced(copied, start - copied);
        copied = end;
    }
    result += QStringView(body).sliced(copied);
    return result;
}

// The pattern admits no '<' in the text, so a mark directly around another tag is not reported,
// though a mark nested inside it can be. The text is returned with its whitespace, not as a match
// key.
QList<BodyMark> marksInBody(const QString &body, const QStringList &typeValues)
{
    QList<BodyMark> marks;
    if (typeValues.isEmpty())
        return marks;
    QStringList names;
    for (const QString &value : typeValues)
        names << QRegularExpression::escape(value);
    // A mark wraps exactly one text node (see addAnnotationToBody).
    const QRegularExpression span(QStringLiteral("<span class=\"(%1)\">([^<]*)</span>").arg(names.join(u'|')));
    static const QRegularExpression entity(QStringLiteral("&(#[0-9]+|#[xX][0-9a-fA-F]+|[a-zA-Z]+);"));
    for (auto match = span.globalMatch(body); match.hasNext();) {
        const QRegularExpressionMatch m = match.next();
        QString text;
        const QString raw = m.captured(2);
        qsizetype at = 0;
        for (auto e = entity.globalMatch(raw); e.hasNext();) {
            const QRegularExpressionMatch em = e.next();
            text += raw.mid(at, em.capturedStart() - at);
            const QString name = em.captured(1);
            char32_t value = 0;
            if (name.startsWith(u"#x") || name.startsWith(u"#X"))
                value = name.mid(2).toUInt(nullptr, 16);
            else if (name.startsWith(u'#'))
                value = name.mid(1).toUInt();
            else if (const htmlEntityDesc *desc = htmlEntityLookup(reinterpret_cast<const xmlChar *>(name.toLatin1().constData())))
                value = desc->value;
            // An unknown name, zero or an out-of-range number keeps its source spelling.
            if (value > 0 && value <= 0x10FFFF)
                text += QString::fromUcs4(&value, 1);
            else
                text += em.captured(0);
            at = em.capturedEnd();
        }
        text += raw.mid(at);
        // A mark holding only whitespace would have an empty match key, which
        // removeAnnotationFromBody cannot look up.
        if (!text.trimmed().isEmpty())
            marks.append({m.captured(1), text});
    }
    return marks;
}

} // namespace quillion::features
