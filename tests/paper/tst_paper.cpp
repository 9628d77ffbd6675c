/*
 * Checks what a stored topic looks like on paper, both in the laid-out document and in the PDF
 * files that saving and printing produce. Each test builds its own fixture, which reads two topics
 * from the shipped database, inserts them into a running test app and then registers the features.
 * The expected page count comes from composing the same HTML and laying it out on the controller's
 * own paper layout. That number is then compared with the one read from the written PDF and, for
 * printing, with the message shown to the reader.
 */
#include "online_fixture.h"
#include "test_runner.h"
#include "test_support.h"

#include "app/ui/features.h"
#include "features/topic/print_paper.h"
#include "features/topic/print_server.h"
#include "features/topic/topic_controller.h"
#include "features/topic/topic_providers.h"
#include "features/topic/views/topic_toolbar.h"
#include "features/topic/views/topic_view.h"
#include "utils/assets.h"

#include <QAbstractTextDocumentLayout>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QRegularExpression>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextTable>
#include <sqlite3.h>

using namespace quillion;

namespace {

// Ends in a slash, so file and folder names are appended to it directly.
const QString kShipped = QStringLiteral(QUILLION_SOURCE_DIR "/assets/");

// A topic that was not found keeps id 0 and empty strings, so the first test checks the bodies
// before relying on them.
struct StoredTopic {
    int id = 0;
    QString title;
    QString body;
};

// A topic of the shipped content, as it is stored.
StoredTopic shippedTopic(const QString &title)
{
    StoredTopic topic;
    sqlite3 *db = nullptr;
    // Read-only mode keeps the shipped database unchanged and makes a missing file an error
    // instead of creating an empty one.
    if (sqlite3_open_v2((kShipped + QStringLiteral("radon0.12")).toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr)
        == SQLITE_OK) {
        sqlite3_stmt *stmt = nullptr;
        sqlite3_prepare_v2(db, "SELECT id, title, body FROM xenon_data WHERE title = ?", -1, &stmt, nullptr);
        const QByteArray name = title.toUtf8();
        // The length is in UTF-8 bytes, not characters.
        sqlite3_bind_text(stmt, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
        if (sqlite3_step(stmt) == SQLITE_ROW) {
            topic.id = sqlite3_column_int(stmt, 0);
            // SQLite owns the column text and drops it at finalize, so both strings are copied
            // into QStrings first.
            topic.title = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 1)));
            topic.body = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 2)));
        }
        sqlite3_finalize(stmt);
    }
    // Runs after a failed open too, because SQLite can hand back a handle that still needs
    // closing.
    sqlite3_close(db);
    return topic;
}

// Makes an SQL string literal by doubling inner quotes: it's becomes 'it''s'.
QString quoted(QString text) { return QLatin1Char('\'') + text.replace(QLatin1Char('\''), QLatin1String("''")) + QLatin1Char('\''); }

// The reader with the shipped Iodine and Soy, the shipped style sheet and pictures.
struct Paper {
    Paper()
    {
        iodine = shippedTopic(QStringLiteral("Iodine"));
        soy = shippedTopic(QStringLiteral("Soy"));
        online = std::make_unique<OnlineApp>();
        const QString assets = online->app.assetsRoot() + QStringLiteral("/assets/");
        // QFile::copy refuses to overwrite, so a style sheet already there has to go first.
        QFile::remove(assets + QStringLiteral("css.css"));
        QFile::copy(kShipped + QStringLiteral("css.css"), assets + QStringLiteral("css.css"));
        QDir().mkpath(assets + QStringLiteral("Images"));
        for (const QString &name : QDir(kShipped + QStringLiteral("Images")).entryList(QDir::Files))
            QFile::copy(kShipped + QStringLiteral("Images/") + name, assets + QStringLiteral("Images/") + name);
        QString sql;
        // Title and body go in through one two-argument arg() call, so a "%3" inside the title
        // stays as text. Each statement ends in the newline that the loop below splits at, which
        // relies on titles and bodies holding no line break.
        for (const StoredTopic *t : {&iodine, &soy})
            sql += QStringLiteral("INSERT INTO xenon_data (id, parent, title, body) VALUES (%1, 830, %2, %3);\n")
                       .arg(t->id)
                       .arg(quoted(t->title), quoted(t->body));
        waitTask(online->registry->localDb().rawQuery(QStringLiteral("SELECT 1")));
        for (const QString &statement : sql.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            waitTask(online->registry->localDb().rawQuery(statement));
        registerFeatures(*online->registry);
    }

    // Waits up to ten seconds for the topic's data and gives null on timeout, so callers must
    // check the result.
    std::shared_ptr<TopicController> loaded(int id)
    {
        auto controller = online->registry->topicReading().topicController(id);
        if (!QTest::qWaitFor([&] { return controller->state().topic.hasData(); }, 10000))
            return nullptr;
        return controller;
    }

    QString printHtml(const StoredTopic &t)
    {
        return composePrintHtml(t.title, t.body, online->registry->assets().loadString(QStringLiteral("assets/css.css")),
                                QStringLiteral("example.org"));
    }

    // Where PDFs go: the screenshot folder when set, so they can be looked at.
    QString outPath(const QString &name)
    {
        // The temporary folder is deleted together with the fixture, while files in the screenshot
        // folder stay after the run.
        const QString folder = screenshotFolder().isEmpty() ? out.path() : screenshotFolder();
        return folder + QLatin1Char('/') + name;
    }

    StoredTopic iodine, soy;
    std::unique_ptr<OnlineApp> online;
    QTemporaryDir out;
};

// The size most of the text is set in, by characters.
double mainTextSize(const QTextDocument &document)
{
    // Sizes are counted in whole tenths so that they can be hash keys: 10.5 is stored as 105 and
    // comes back as 10.5.
    QHash<int, qsizetype> byTenths;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QFont font = fragment.charFormat().font();
            // pixelSize() is -1 for a font set in points, and then the point size is used.
            const double size = font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF(); // units are points
            byTenths[qRound(size * 10)] += fragment.text().trimmed().size();
        }
    }
    // A missing key counts as 0 characters, so the first size with any text replaces the start
    // value. A document without text gives 0.
    int best = 0;
    for (auto it = byTenths.cbegin(); it != byTenths.cend(); ++it) {
        if (it.value() > byTenths.value(best))
            best = it.key();
    }
    return best / 10.0;
}

// The number of pages the PDF file says it has.
int pdfPageCount(const QString &path)
{
    // Gives -1 when the file cannot be opened and 0 when no page tree is found, so neither can
    // equal a real page count.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray bytes = file.readAll();
    // The first page tree node decides, and its count must follow its type: "/Type /Pages /Kids [5
    // 0 R] /Count 4" gives 4. Stopping at ">" keeps the match from running into a later
    // dictionary.
    static const QRegularExpression pages(QStringLiteral("/Type\\s*/Pages\\b[^>]*?/Count\\s+(\\d+)"));
    const QRegularExpressionMatch match = pages.match(QString::fromLatin1(bytes));
    return match.hasMatch() ? match.captured(1).toInt() : 0;
}

// The page without its margins, in points, taken from the layout the controller itself uses.
QSizeF a4TextArea()
{
    const QPageLayout layout = TopicController::paperLayout();
    return layout.paintRect(QPageLayout::Point).size();
}

} // namespace

class PaperTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void readingSizePicturesAndPages();
    void savedPdfsOfIodineAndSoy();
    void printDialogPrintsTheSameDocument();
};

void PaperTest::readingSizePicturesAndPages()
{
    Paper paper;
    QVERIFY(!paper.iodine.body.isEmpty());
    QVERIFY(!paper.soy.body.isEmpty());

    PaperDocument iodine(paper.printHtml(paper.iodine), paper.iodine.title, paper.online->registry->assets());
    QVERIFY(iodine.layOut(a4TextArea()) >= 1);
    // The body at reading size, on paper points.
    const double size = mainTextSize(iodine.document());
    QVERIFY2(size >= 10 && size <= 12, qPrintable(QString::number(size)));
    // The flask picture, from the assets, not a broken image.
    QCOMPARE(iodine.picturesFound(), 1);
    const QString text = iodine.document().toPlainText();
    QVERIFY(text.startsWith(QStringLiteral("Iodine")));
    QVERIFY(text.contains(QStringLiteral("Legal Disclaimer")));
    QVERIFY(text.contains(QStringLiteral("example.org")));
    QVERIFY(text.contains(QStringLiteral("These statements have not been evaluated by the FDA")));

    PaperDocument soy(paper.printHtml(paper.soy), paper.soy.title, paper.online->registry->assets());
    const int pages = soy.layOut(a4TextArea());
    QVERIFY2(pages >= 3, qPrintable(QString::number(pages)));
    // The nutrient table runs over a page break, cut between rows.
    const double pageHeight = soy.textArea().height();
    QTextTable *longest = nullptr;
    double longestHeight = 0;
    // A std::function because the lambda calls itself to reach nested tables. A table is measured
    // before those inside it, and only a taller one replaces it, so an outer table wins a tie.
    std::function<void(QTextFrame *)> visit = [&](QTextFrame *frame) {
        for (QTextFrame *child : frame->childFrames()) {
            if (auto *table = qobject_cast<QTextTable *>(child)) {
                const double h = soy.document().documentLayout()->frameBoundingRect(table).height();
                if (h > longestHeight) {
                    longestHeight = h;
                    longest = table;
                }
            }
            visit(child);
        }
    };
    visit(soy.document().rootFrame());
    QVERIFY(longest);
    // Its heading row comes again on every page it runs onto.
    QCOMPARE(longest->format().headerRowCount(), 1);
    QCOMPARE(longest->cellAt(0, 0).firstCursorPosition().block().text(), QStringLiteral("Nutrient"));
    const QRectF box = soy.document().documentLayout()->frameBoundingRect(longest);
    // Pages are stacked in one tall coordinate space, so dividing by the page height gives the
    // page index. With a height of 700, a table from 650 to 900 starts on page 0 and ends on page
    // 1.
    QVERIFY(int(box.top() / pageHeight) < int(box.bottom() / pageHeight));
    for (int row = 0; row < longest->rows(); ++row) {
        const QTextCursor start = longest->cellAt(row, 0).firstCursorPosition();
        const QRectF line = soy.document().documentLayout()->blockBoundingRect(start.block());
        // A row ending exactly on the page edge still belongs to the page above: 700 / 700 would
        // give 1, but 699.99 / 700 gives 0.
        QCOMPARE(int(line.top() / pageHeight), int((line.bottom() - 0.01) / pageHeight)); // no row cut through
    }
}

void PaperTest::savedPdfsOfIodineAndSoy()
{
    Paper paper;
    for (const StoredTopic *t : {&paper.iodine, &paper.soy}) {
        auto controller = paper.loaded(t->id);
        QVERIFY(controller);
        const QString path = paper.outPath(t->title + QStringLiteral(".pdf"));
        // A PDF left in the screenshot folder by an earlier run must not pass for the new one.
        QFile::remove(path);
        waitTask(controller->savePdf(path));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.read(5) == "%PDF-");
        PaperDocument laidOut(paper.printHtml(*t), t->title, paper.online->registry->assets());
        QCOMPARE(pdfPageCount(path), laidOut.layOut(a4TextArea()));
        // value() gives an empty string for index -1, so the check can keep retrying while no
        // message has arrived. The last message is read because the first topic leaves its own in
        // the list.
        QTRY_COMPARE(paper.online->snackbars.value(paper.online->snackbars.size() - 1), QStringLiteral("Saved as %1.pdf").arg(t->title));
    }
}

void PaperTest::printDialogPrintsTheSameDocument()
{
    Paper paper;
    const QString path = paper.outPath(QStringLiteral("Soy-printed.pdf"));
    QFile::remove(path);
    int dialogs = 0;
    // The lambda stands in for the reader and holds references to the local path and counter.
    TopicToolbar::setPrintDialogWatcher([&](QPrintDialog *dialog) {
        ++dialogs;
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        QCOMPARE(dialog->printer()->pageLayout().pageSize().id(), QPageSize::A4);
        if (!screenshotFolder().isEmpty()) {
            settleForScreenshot(200);
            saveScreenshot(dialog, QStringLiteral("print_dialog"));
        }
        // The reader picks a file printer and presses Print.
        dialog->printer()->setOutputFormat(QPrinter::PdfFormat);
        // The output is redirected before the dialog is accepted, so the job goes to the file and
        // not to a real printer.
        dialog->printer()->setOutputFileName(path);
        dialog->done(QDialog::Accepted);
    });
    // Clears the watcher on every way out, including a failed check, before the locals it refers
    // to are gone.
    const auto reset = qScopeGuard([] { TopicToolbar::setPrintDialogWatcher({}); });
    QWidget window;
    window.resize(900, 600);
    // The window owns the view and is declared after the fixture, so the view is destroyed while
    // the registry still exists.
    auto *view = new TopicView(*paper.online->registry, paper.soy.id, &window);
    view->resize(900, 600);
    window.show();
    QTRY_VERIFY(view->page());
    TopicToolbar *toolbar = view->page()->toolbar();
    QStringList entries;
    for (QAction *a : toolbar->printMenu()->actions())
        entries << a->text();
    QCOMPARE(entries, (QStringList{QStringLiteral("Print"), QString::fromUtf8("Save as PDF\u2026"), QString::fromUtf8("Print\u2026")}));
    // Index 2 is the entry that ends in an ellipsis, as the order checked just above guarantees.
    QAction *print = toolbar->printMenu()->actions().at(2);
    QVERIFY(print->isEnabled());
    print->trigger();
    // Compared without waiting, so the dialog must have opened and closed within trigger().
    QCOMPARE(dialogs, 1);
    QTRY_VERIFY(paper.online->snackbars.size() == 1);
    PaperDocument laidOut(paper.printHtml(paper.soy), paper.soy.title, paper.online->registry->assets());
    const int pages = laidOut.layOut(a4TextArea());
    QCOMPARE(paper.online->snackbars.last(), QStringLiteral("%1 pages sent to the printer").arg(pages));
    QCOMPARE(pdfPageCount(path), pages);
}

QUILLION_TEST_MAIN(widgets, PaperTest)
#include "tst_paper.moc"
