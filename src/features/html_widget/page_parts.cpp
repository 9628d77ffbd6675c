/*
 * Keeps a long page as a row of parts, of which only some are loaded in the document, and converts
 * between the two ways of counting positions. Page positions count the text of all parts; document
 * positions count a part that is out as one empty block. measurePageParts lays slices out to learn
 * their height, text, anchors and links, and addMeasured stores the results in order, so the
 * measured parts always come first. Changes only mark the running totals as stale, and recount
 * rebuilds them on the next question.
 */
#include "features/html_widget/page_parts.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>

#include <algorithm>

namespace quillion::features {

namespace {

bool isBlockBreak(QChar c)
{
    return c == QChar::ParagraphSeparator || c == QChar(0xFDD0) || c == QChar(0xFDD1);
}

} // namespace

// Lays all slices out in one document and takes the results apart by the start positions, one per
// slice. pageStart tells whether the first slice is the page's first, which is set and not
// inserted.
std::vector<PagePartInfo> measurePageParts(const QStringList &slices, const PageDocumentSetup &setup, qreal width,
                                           bool pageStart)
{
    std::vector<int> starts;
    PageDocumentSetup flat = setup;
    // Margin and inset belong to the page as a whole and would otherwise be counted into the
    // heights.
    flat.margin = 0;
    flat.topInset = 0;
    auto document = buildPageDocument(slices, flat, nullptr, &starts, !pageStart);
    document->setTextWidth(width);
    QAbstractTextDocumentLayout *layout = document->documentLayout();
    const qreal end = layout->documentSize().height();
    const QString text = document->toRawText();
    std::vector<PagePartInfo> infos(slices.size());
    const auto topOf = [&](int position) { return layout->blockBoundingRect(document->findBlock(position)).top(); };
    for (std::size_t i = 0; i < infos.size(); ++i) {
        const int from = starts[i];
        // Up to the separator that starts the next part.
        const int to = i + 1 < starts.size() ? starts[i + 1] - 1 : int(text.size());
        PagePartInfo &info = infos[i];
        // Measured from top to top, so the space between two parts goes to the upper one; the last
        // part reaches to the end of the document.
        info.height = std::max<qreal>(0, (i + 1 < starts.size() ? topOf(starts[i + 1]) : end) - topOf(from));
        info.text = text.mid(from, std::max(0, to - from));
        for (QTextBlock block = document->findBlock(from); block.isValid() && block.position() < to;
             block = block.next()) {
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QTextFragment fragment = it.fragment();
                const QTextCharFormat format = fragment.charFormat();
                if (!format.isAnchor())
                    continue;
                info.anchors << format.anchorNames();
                // Stored relative to the part and in text order; textWithoutLinks relies on both.
                if (isLeftOutOfSelection(format))
                    info.links << PageMatch{fragment.position() - from, fragment.length()};
            }
        }
    }
    return infos;
}

PageParts::PageParts(const QStringList &slices)
{
    for (const QString &slice : slices)
        appendSlice(slice);
}

// The new part goes to the end, so the index of a slice and of its part stay the same.
void PageParts::appendSlice(const QString &slice)
{
    m_slices << qCompress(slice.toUtf8(), 1);
    m_parts.emplace_back();
    m_stale = true;
}

QString PageParts::slice(int part) const { return QString::fromUtf8(qUncompress(m_slices[part])); }

// The results must follow on from the last measured part, in order; any beyond the last part are
// dropped.
void PageParts::addMeasured(std::vector<PagePartInfo> infos)
{
    for (PagePartInfo &info : infos) {
        if (m_measured >= size())
            break;
        m_parts[m_measured++].info = std::move(info);
    }
    m_stale = true;
}

// For a new width: text, anchors and links do not depend on it and stay. With 5 parts measured,
// first 3 and four results, only parts 3 and 4 change.
void PageParts::updateHeights(int first, const std::vector<PagePartInfo> &infos)
{
    for (std::size_t i = 0; i < infos.size() && first + int(i) < m_measured; ++i)
        m_parts[first + i].info.height = infos[i].height;
    m_stale = true;
}

void PageParts::setLoaded(int part, bool loaded)
{
    m_parts[part].loaded = loaded;
    m_stale = true;
}

// Fills three running totals with one entry more than there are parts, the last being the end. For
// text lengths 10, 5 and 8 with the second part out, document starts are 0, 11, 12, 21 and page
// starts 0, 11, 17, 26.
void PageParts::recount() const
{
    if (!m_stale)
        return;
    const std::size_t n = m_parts.size();
    m_documentStarts.assign(n + 1, 0);
    m_pageStarts.assign(n + 1, 0);
    m_tops.assign(n + 1, 0);
    for (std::size_t i = 0; i < n; ++i) {
        const Part &part = m_parts[i];
        const int length = int(part.info.text.size());
        // Each part after the first starts after a separator of its own.
        m_documentStarts[i + 1] = m_documentStarts[i] + (part.loaded ? length : 0) + 1;
        m_pageStarts[i + 1] = m_pageStarts[i] + length + 1;
        m_tops[i + 1] = m_tops[i] + part.info.height;
    }
    m_stale = false;
}

int PageParts::documentStart(int part) const
{
    recount();
    return m_documentStarts[part];
}

int PageParts::pageStart(int part) const
{
    recount();
    return m_pageStarts[part];
}

int PageParts::pageLength() const
{
    recount();
    // Takes off the separator counted after the last part: 26 - 1 = 25 in the example at recount.
    return m_pageStarts.back() - 1;
}

qreal PageParts::top(int part) const
{
    recount();
    // The part count itself is allowed and gives the bottom of the last part.
    return m_tops[std::clamp(part, 0, size())];
}

qreal PageParts::measuredHeight() const
{
    recount();
    return m_tops[m_measured];
}

// A height on a border belongs to the lower part: with tops 0, 100, 250, y = 100 gives part 1.
// Heights outside the measured range give the first or last measured part.
int PageParts::partAtHeight(qreal y) const
{
    recount();
    const auto end = m_tops.begin() + m_measured + 1;
    const auto it = std::upper_bound(m_tops.begin(), end, y);
    return std::clamp(int(it - m_tops.begin()) - 1, 0, std::max(0, m_measured - 1));
}

namespace {
int partAt(const std::vector<int> &starts, int position)
{
    // The end entry is left out, so positions past the end fall to the last part. With starts 0,
    // 11, 17, 26, position 16, the separator, still belongs to part 1.
    const auto it = std::upper_bound(starts.begin(), starts.end() - 1, position);
    return std::max(0, int(it - starts.begin()) - 1);
}
} // namespace

int PageParts::partAtPage(int pagePosition) const
{
    recount();
    return partAt(m_pageStarts, pagePosition);
}

int PageParts::partAtDocument(int documentPosition) const
{
    recount();
    return partAt(m_documentStarts, documentPosition);
}

// In the example at recount, document position 15 lies 3 into the third part and gives page
// position 20. The call to partAtDocument also brings the totals up to date before they are read
// here.
int PageParts::toPage(int documentPosition) const
{
    const int part = partAtDocument(documentPosition);
    const int offset = documentPosition - m_documentStarts[part];
    // A part that is out has no positions of its own: its block stands for its start.
    return m_pageStarts[part] + (m_parts[part].loaded ? offset : 0);
}

// The way back from toPage: page position 20 gives 15 again, while 13 lies in the part that is out
// and gives none.
std::optional<int> PageParts::toDocument(int pagePosition) const
{
    const int part = partAtPage(pagePosition);
    if (!m_parts[part].loaded)
        return std::nullopt;
    return m_documentStarts[part] + (pagePosition - m_pageStarts[part]);
}

// Works from the stored text, so parts that are out are included; to itself is not. In the example
// at recount, 8 to 13 gives two characters, a separator and two more.
QString PageParts::text(int from, int to) const
{
    recount();
    QString out;
    for (int part = partAtPage(from), first = part; part < size() && m_pageStarts[part] < to; ++part) {
        if (part > first)
            out += QChar::ParagraphSeparator;
        const QString &text = m_parts[part].info.text;
        const int start = m_pageStarts[part];
        const int a = std::max(0, from - start);
        const int b = std::min(int(text.size()), to - start);
        if (b > a)
            out += QStringView(text).mid(a, b - a);
    }
    return out;
}

QString PageParts::textWithoutLinks(int from, int to) const
{
    recount();
    QString out;
    for (int part = partAtPage(from); part < size() && m_pageStarts[part] < to; ++part) {
        const int start = m_pageStarts[part];
        out += QChar::ParagraphSeparator;
        const PagePartInfo &info = m_parts[part].info;
        int at = std::max(0, from - start);
        const int b = std::min(int(info.text.size()), to - start);
        for (const PageMatch &link : info.links) {
            // Links that end before the range are passed over, and the first one starting behind
            // it ends the loop, as they are in order.
            if (link.position + link.length <= at)
                continue;
            if (link.position >= b)
                break;
            if (link.position > at)
                out += QStringView(info.text).mid(at, link.position - at);
            // May land beyond b when a link reaches over the end of the range; the check after the
            // loop then adds nothing.
            at = link.position + link.length;
        }
        if (b > at)
            out += QStringView(info.text).mid(at, b - at);
    }
    return out;
}

// Gives page positions, whether or not a part is loaded, but covers only measured parts, so later
// calls may find more.
QList<PageMatch> PageParts::find(const QString &needle) const
{
    recount();
    QList<PageMatch> matches;
    QString wanted = needle;
    wanted.replace(QChar::Nbsp, QLatin1Char(' '));
    // A needle with a block break could match only across blocks, which a match must not span.
    if (wanted.trimmed().isEmpty() || std::any_of(wanted.begin(), wanted.end(), isBlockBreak))
        return matches;
    for (int part = 0; part < m_measured; ++part) {
        QString text = m_parts[part].info.text;
        text.replace(QChar::Nbsp, QLatin1Char(' '));
        qsizetype at = text.indexOf(wanted, 0, Qt::CaseInsensitive);
        while (at >= 0) {
            matches << PageMatch{m_pageStarts[part] + int(at), int(wanted.size())};
            at = text.indexOf(wanted, at + wanted.size(), Qt::CaseInsensitive);
        }
    }
    return matches;
}

// No result may also mean that the part with the anchor is not measured yet.
std::optional<int> PageParts::partOfAnchor(const QString &name) const
{
    for (int part = 0; part < m_measured; ++part) {
        if (m_parts[part].info.anchors.contains(name))
            return part;
    }
    return std::nullopt;
}

} // namespace quillion::features
