/*
 * Searches a document's text block by block and works out which match or block belongs to a
 * position or height. Results are plain document positions, so they hold only until the text
 * changes.
 */
#include "features/html_widget/page_find.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextDocument>

namespace quillion::features {

namespace {
// Swaps one character for one, so offsets in the result fit the original text.
QString searchable(QString text)
{
    text.replace(QChar::Nbsp, QLatin1Char(' '));
    return text;
}
}

// An anchor with only a name is no link and stays in. The property has to be present, as an unset
// word spacing also reads as 0.
bool isLeftOutOfSelection(const QTextCharFormat &format)
{
    if (format.isAnchor() && !format.anchorHref().isEmpty())
        return true;
    // outOfSelectionStyle
    return format.hasProperty(QTextFormat::FontWordSpacing) && format.fontWordSpacing() == 0;
}

QList<PageMatch> findInPage(const QTextDocument &document, const QString &needle)
{
    QList<PageMatch> matches;
    const QString wanted = searchable(needle);
    if (wanted.trimmed().isEmpty())
        return matches;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QString text = searchable(block.text());
        qsizetype at = text.indexOf(wanted, 0, Qt::CaseInsensitive);
        while (at >= 0) {
            matches << PageMatch{block.position() + int(at), int(wanted.size())};
            // Matches do not overlap: "aa" is found once in "aaa".
            at = text.indexOf(wanted, at + wanted.size(), Qt::CaseInsensitive);
        }
    }
    return matches;
}

int firstMatchFrom(const QList<PageMatch> &matches, int position)
{
    for (int i = 0; i < matches.size(); ++i) {
        if (matches[i].position >= position)
            return i;
    }
    // -1 only when there are no matches.
    return matches.isEmpty() ? -1 : 0;
}

QTextBlock blockAtHeight(const QTextDocument &document, qreal y)
{
    QAbstractTextDocumentLayout *layout = document.documentLayout();
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (layout->blockBoundingRect(block).bottom() > y)
            return block;
    }
    return document.lastBlock();
}

} // namespace quillion::features
