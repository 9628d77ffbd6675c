#include "features/html_widget/page_document.h"

#include <QTextCursor>
#include <QTextDocument>
#include <QThread>

namespace quillion::features {

std::unique_ptr<QTextDocument> buildPageDocument(QStringList slices, const PageDocumentSetup &setup, QThread *target)
{
    auto document = std::make_unique<QTextDocument>();
    document->setUndoRedoEnabled(false);
    document->setDefaultFont(setup.font);
    document->setDefaultStyleSheet(setup.styleSheet);
    document->setDocumentMargin(setup.margin);
    if (!slices.isEmpty())
        document->setHtml(slices.takeFirst());
    if (!slices.isEmpty()) {
        QTextCursor end(document.get());
        end.beginEditBlock();
        while (!slices.isEmpty()) {
            end.movePosition(QTextCursor::End);
            // The slice's first paragraph fills a block of its own, never the last one.
            end.insertBlock(QTextBlockFormat(), QTextCharFormat());
            end.insertHtml(slices.takeFirst());
        }
        end.endEditBlock();
    }
    if (target)
        document->moveToThread(target);
    return document;
}

} // namespace quillion::features
