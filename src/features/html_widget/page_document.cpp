#include "features/html_widget/page_document.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QThread>

#include <utility>
#include <vector>

namespace quillion::features {

// Each layout step of the document walks every frame after the
// point it starts from, so a page with tens of thousands of bullet pictures
// spends most of a step there. A picture in the text's flow needs no frame
// (Qt inserts it so itself from QTextCursor::insertImage): it is put back
// without one, all in one edit.

void unframeInlinePictures(QTextDocument &document, int from, int to)
{
    if (to < 0)
        to = document.characterCount();
    struct Picture {
        int position;
        QTextImageFormat format;
    };
    std::vector<Picture> pictures;
    for (QTextBlock block = document.findBlock(from); block.isValid() && block.position() < to; block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat format = fragment.charFormat();
            if (!format.isImageFormat() || format.objectIndex() < 0)
                continue;
            const auto *frame = qobject_cast<QTextFrame *>(document.objectForFormat(format));
            if (!frame || frame->frameFormat().position() != QTextFrameFormat::InFlow)
                continue;
            QTextImageFormat plain = format.toImageFormat();
            plain.setObjectIndex(-1);
            for (int i = 0; i < fragment.length(); ++i)
                pictures.push_back({fragment.position() + i, plain});
        }
    }
    if (pictures.empty())
        return;
    QTextCursor cursor(&document);
    cursor.beginEditBlock();
    // From the end, so the positions before stay where they were.
    for (auto it = pictures.rbegin(); it != pictures.rend(); ++it) {
        cursor.setPosition(it->position);
        cursor.setPosition(it->position + 1, QTextCursor::KeepAnchor);
        cursor.insertText(QString(QChar::ObjectReplacementCharacter), it->format);
    }
    cursor.endEditBlock();
}

void insertPageSlice(QTextCursor &cursor, const QString &slice)
{
    cursor.setBlockFormat(QTextBlockFormat());
    cursor.setBlockCharFormat(QTextCharFormat());
    cursor.insertHtml(slice);
}

std::unique_ptr<QTextDocument> buildPageDocument(QStringList slices, const PageDocumentSetup &setup, QThread *target,
                                                 std::vector<int> *starts, bool firstAsInserted)
{
    auto document = std::make_unique<QTextDocument>();
    document->setUndoRedoEnabled(false);
    document->setDefaultFont(setup.font);
    document->setDefaultStyleSheet(setup.styleSheet);
    document->setDocumentMargin(setup.margin);
    if (starts)
        starts->clear();
    if (!slices.isEmpty() && !firstAsInserted) {
        document->setHtml(slices.takeFirst());
        if (starts)
            starts->push_back(0);
    }
    if (!slices.isEmpty()) {
        QTextCursor end(document.get());
        end.beginEditBlock();
        bool first = firstAsInserted;
        while (!slices.isEmpty()) {
            end.movePosition(QTextCursor::End);
            // The slice's first paragraph fills a block of its own, never the last one.
            if (!std::exchange(first, false))
                end.insertBlock(QTextBlockFormat(), QTextCharFormat());
            if (starts)
                starts->push_back(end.position());
            insertPageSlice(end, slices.takeFirst());
        }
        end.endEditBlock();
    }
    unframeInlinePictures(*document);
    QTextFrameFormat root = document->rootFrame()->frameFormat();
    root.setMargin(setup.margin);
    root.setTopMargin(setup.margin + setup.topInset);
    document->rootFrame()->setFrameFormat(root);
    // Made here, it goes along with the document; it lays nothing out until
    // the view gives it a width.
    document->documentLayout();
    if (target)
        document->moveToThread(target);
    return document;
}

} // namespace quillion::features
