#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

#include <memory>

class QTextDocument;
class QThread;

namespace quillion::features {

// What the page view sets on its document, so one built elsewhere looks the same.
struct PageDocumentSetup {
    QFont font;
    QString styleSheet;
    qreal margin = 0;
    // Room above the text that scrolls with it.
    qreal topInset = 0;
};

// The page's document from renderable slices (renderableHtmlSlices), on any
// thread: the first slice is set, each other one appended in a block of its
// own, all in one edit, so the document's frame bookkeeping runs once instead
// of once per slice. Joined, it holds what setHtml of the whole page gives,
// except that pictures in the run of the text are no frame objects.
// No layout happens here; `target`, when given, is the thread the document is
// handed to (it must be built on the calling thread and pushed from there).
std::unique_ptr<QTextDocument> buildPageDocument(QStringList slices, const PageDocumentSetup &setup,
                                                 QThread *target = nullptr);

} // namespace quillion::features

namespace quillion {
using namespace features;
}
