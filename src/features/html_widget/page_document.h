#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class QTextCursor;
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
// `starts`, when given, receives the position where each slice starts;
// `firstAsInserted` puts the first slice in as the others (insertPageSlice).
std::unique_ptr<QTextDocument> buildPageDocument(QStringList slices, const PageDocumentSetup &setup,
                                                 QThread *target = nullptr, std::vector<int> *starts = nullptr,
                                                 bool firstAsInserted = false);

// The HTML importer makes every picture a frame object, even one in the run
// of the text; these go back into the text's flow without one (between
// positions `from` and `to`, -1 for the end).
void unframeInlinePictures(QTextDocument &document, int from = 0, int to = -1);

// Puts a slice into the empty block at the cursor as buildPageDocument does.
void insertPageSlice(QTextCursor &cursor, const QString &slice);

} // namespace quillion::features

namespace quillion {
using namespace features;
}
