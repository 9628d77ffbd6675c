#pragma once

#include <QList>
#include <QString>

class QTextBlock;
class QTextCharFormat;
class QTextDocument;

namespace quillion::features {

// One occurrence of the searched text in a laid-out page, in document positions.
struct PageMatch {
    int position = 0;
    int length = 0;
    bool operator==(const PageMatch &) const = default;
};

// Every occurrence of needle in the page's text, case-insensitively, in reading
// order. Only what the reader sees is searched: the text of the document, never
// its mark-up or attributes, and a match may span inline formatting (a bold
// word half-way) but not two blocks. A non-breaking space matches a space.
QList<PageMatch> findInPage(const QTextDocument &document, const QString &needle);

// Which match to make current after a search: the first one at or after the
// given position (the top of the visible page), wrapping to the first.
int firstMatchFrom(const QList<PageMatch> &matches, int position);

// Text the page leaves out of the selection it reports and copies: link
// text, and the text the render adapter marks so (class "reference", "data").
bool isLeftOutOfSelection(const QTextCharFormat &format);

// The first block whose box reaches below the document height y (the top of
// the visible page when y is the scroll position). Hit tests miss here: y may
// lie in a margin, and they answer from there with a far position.
QTextBlock blockAtHeight(const QTextDocument &document, qreal y);

} // namespace quillion::features

namespace quillion {
using namespace features;
}
