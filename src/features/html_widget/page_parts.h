#pragma once

#include "features/html_widget/page_document.h"
#include "features/html_widget/page_find.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace quillion::features {

// What a long page keeps of each of its parts while only some of them are in
// the view's document: enough to find, copy and reach any place of the page.
struct PagePartInfo {
    // Height as laid out in the page's width; the space it takes while out.
    qreal height = 0;
    // The part's text as the document holds it (blocks joined by U+2029).
    QString text;
    // Anchor names in the part, and the ranges of its text left out of a
    // selection (isLeftOutOfSelection).
    QStringList anchors;
    QList<PageMatch> links;
};

// Builds the parts as the page puts them in and lays them out in this width;
// any thread. One entry per slice, in order. `pageStart`: the first slice
// opens the page (set, not inserted).
std::vector<PagePartInfo> measurePageParts(const QStringList &slices, const PageDocumentSetup &setup, qreal width,
                                           bool pageStart);

// The page's parts, each in the document or standing there as one empty block
// of its height. Page positions count as if every part were in; document
// positions count what is.
class PageParts {
public:
    PageParts() = default;
    explicit PageParts(const QStringList &slices);
    void appendSlice(const QString &slice);

    int size() const { return int(m_parts.size()); }
    bool isEmpty() const { return m_parts.empty(); }
    QString slice(int part) const;
    int measured() const { return m_measured; }
    bool isComplete() const { return !m_parts.empty() && m_measured == size(); }
    // Parts measured so far, in order (the first fills entry measured()).
    void addMeasured(std::vector<PagePartInfo> infos);
    // New heights (another width) for parts measured before.
    void updateHeights(int first, const std::vector<PagePartInfo> &infos);
    const PagePartInfo &info(int part) const { return m_parts[part].info; }

    bool isLoaded(int part) const { return m_parts[part].loaded; }
    void setLoaded(int part, bool loaded);

    // Where each part starts.
    int documentStart(int part) const;
    int pageStart(int part) const;
    int pageLength() const;
    // Top of a part in the page, by the measured heights, from the first part's top.
    qreal top(int part) const;
    qreal measuredHeight() const;
    // The part at a height (from the first part's top) and at positions.
    int partAtHeight(qreal y) const;
    int partAtPage(int pagePosition) const;
    int partAtDocument(int documentPosition) const;
    int toPage(int documentPosition) const;
    std::optional<int> toDocument(int pagePosition) const;

    // The page's text between page positions, and the same with link text left out.
    QString text(int from, int to) const;
    QString textWithoutLinks(int from, int to) const;
    // find's rule (see findInPage) on the whole page; page positions.
    QList<PageMatch> find(const QString &needle) const;
    std::optional<int> partOfAnchor(const QString &name) const;

private:
    struct Part {
        PagePartInfo info;
        bool loaded = false;
    };
    void recount() const;

    // Kept compressed: a part's HTML repeats its styles and bullet pictures
    // over and over (8 bytes of it per byte of body), and a part is put in
    // only now and then.
    QList<QByteArray> m_slices;
    std::vector<Part> m_parts;
    int m_measured = 0;
    // Prefix sums, recomputed when stale.
    mutable bool m_stale = true;
    mutable std::vector<int> m_documentStarts;
    mutable std::vector<int> m_pageStarts;
    mutable std::vector<qreal> m_tops;
};

} // namespace quillion::features

namespace quillion {
using namespace features;
}
