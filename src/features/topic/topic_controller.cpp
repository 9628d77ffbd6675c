/*
 * Loads one topic with its annotations into a TopicState, and marks, prints and exports the topic
 * from there. load() runs at construction and again on an UpdateEvent; its outcome releases the
 * selections waiting on m_topicLoaded and leads to the print server being prepared. The browser,
 * savePdf() and printOn() normally draw on one cached print document, while annotation toggles
 * queue behind each other and write through the services. Views learn of changes through
 * setState(). Coroutines here can outlive the controller, which is why their frames keep copies of
 * m_alive or a QPointer.
 */
#include "features/topic/topic_controller.h"
#include "features/annotations/annotation_html.h"
#include "features/annotations/annotations_service.h"
#include "features/html_widget/html_widget_controller.h"
#include "features/topic/print_paper.h"
#include "features/topic/print_server.h"
#include "features/topic/topic_service.h"
#include "utils/assets.h"
#include "utils/logger.h"
#include "utils/run_async.h"
#include "utils/url_launcher.h"
#include "shared/models/content_events.h"

#include <QCoreApplication>
#include <QCoro/QCoroFuture>
#include <QCoro/QCoroSignal>
#include <QtConcurrent/QtConcurrentRun>
#include <QFileInfo>
#include <QPageLayout>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTextDocument>
#include <QPointer>
#include <QTimer>
#include <QUrl>

namespace quillion::features {

namespace {
// The page's answer arrives as text, so a script's null or undefined can come back as those very
// words; both count as no answer, like an empty optional.
bool usableReply(const std::optional<QString> &reply)
{
    return reply && *reply != u"null" && *reply != u"undefined";
}

// Marks in the body that no stored row covers (a write cut short before the fix
// that put both in one transaction) join the list without an id, so the
// selection menu can still remove them.
Annotations withMarksWithoutRows(Annotations list, const Topic &topic)
{
    QStringList values;
    for (AnnotationType type : annotationTypes())
        values << AnnotationTypeConverter::toJson(type);
    for (const BodyMark &mark : marksInBody(topic.body, values)) {
        Annotation orphan;
        orphan.text = mark.text;
        orphan.type = AnnotationTypeConverter::fromJson(mark.typeValue);
        orphan.dataId = topic.id;
        // The body tells no creation time. A fixed one gives the same orphan at each load, where
        // the current time would differ.
        orphan.created = QDateTime::fromMSecsSinceEpoch(0);
        // The check runs against the growing list, so an orphan added earlier in this loop counts
        // as well as the stored rows.
        if (!list.contains(orphan))
            list.add(orphan);
    }
    return list;
}

AsyncValue<QString> printFailure(std::exception_ptr failure)
{
    logError(QStringLiteral("init TopicController"), failure);
    // The port and the style sheet are all that can fail here; neither is a
    // platform call, so the user reads the generic text (the log has the cause).
    return AsyncValue<QString>::error(std::make_exception_ptr(AppException(QCoreApplication::translate("TopicController", "Unknown error occured"))));
}
}

// Runs on each way out of the toggle, early return and exception included. The value true only
// says that the toggle is over, not that it changed anything; the lambda's own copy of the pointer
// keeps the completion alive until the queued call has run.
TopicController::ToggleDone::~ToggleDone()
{
    // Queued: the next toggle must not resume inside this one's frame.
    const std::shared_ptr<OneShotCompletion> c = completion;
    QMetaObject::invokeMethod(c.get(), [c] { c->complete(true); }, Qt::QueuedConnection);
}

QCoro::Task<bool> OneShotCompletion::wait()
{
    // finished() is emitted only once, so a caller that comes after completion must not wait for
    // it: it would never resume.
    if (!m_done) {
        auto finishedSignal = qCoro(this, &OneShotCompletion::finished);
        co_await std::move(finishedSignal);
    }
    co_return m_succeeded;
}

// The base class is initialised before the members, so services.eventBus is read before services
// is moved into m_services.
TopicController::TopicController(int topicId, Services services, QObject *parent)
    : QObject(parent), NavigationController(services.eventBus), m_topicId(topicId), m_services(std::move(services))
{
    if (m_services.eventBus) {
        // A content update may have rewritten or renamed this topic: every
        // page and tab showing it follows.
        m_updates = m_services.eventBus->on<UpdateEvent>([this](const UpdateEvent &) { runDetached(load()); });
    }
    runDetached(load());
}

// The order matters: m_alive turns false before the waiters are released, so a selection that
// resumes sees it and leaves the members alone. If a load has already completed m_topicLoaded, the
// last call does nothing.
TopicController::~TopicController()
{
    *m_alive = false;
    dispose();
    // Waiting selections wake up, see the controller gone and stop.
    m_topicLoaded->complete(false);
}

QFuture<QString> TopicController::printDocument() const
{
    if (!m_printDocument) {
        if (m_printSource) {
            // The worker thread gets its own copies, so it never reads members that a reload may
            // replace or a destructor may free.
            const PrintSource source = *m_printSource;
            const QString website = m_services.websiteName;
            m_printDocument = QtConcurrent::run(
                [source, website] { return composePrintHtml(source.title, source.body, source.css, website); });
        } else {
            // Without a source the answer is an empty text, which paperHtml() takes as the sign to
            // compose the document itself. This answer is cached too, until preparePrinting()
            // resets it.
            m_printDocument = QtFuture::makeReadyFuture(QString());
        }
    }
    return *m_printDocument;
}

const QString &TopicController::printHtml() const
{
    // result() blocks the calling thread until the document is composed. The text is kept in a
    // member so that a reference can be returned; preparePrinting() ends that reference's
    // validity.
    if (!m_printHtml)
        m_printHtml = printDocument().result();
    return *m_printHtml;
}

bool TopicController::isPrintServerRunning() const { return m_server && m_server->isListening(); }

void TopicController::setState(TopicState state)
{
    // An equal state emits nothing, so a reload that finds the same content does not make the
    // views redraw.
    if (state == m_state)
        return;
    m_state = std::move(state);
    Q_EMIT stateChanged();
}

QCoro::Task<void> TopicController::load()
{
    const std::shared_ptr<bool> alive = m_alive;
    TopicService *topics = m_services.topicService;
    AnnotationsService *annotationsService = m_services.annotationsService;
    const int id = m_topicId;
    // Numbers the reads so that only the newest counts. If load 1 is still waiting when an
    // UpdateEvent starts load 2, the member becomes 2 and load 1, holding 1, drops its result
    // below, whichever ends first.
    const quint64 generation = ++m_loadGeneration;

    AsyncValue<Topic> result;
    std::optional<Annotations> annotations;
    try {
        // Both reads queue on the database worker at once: the marks need
        // only the id, and the page waits for one round trip, not two.
        QCoro::Task<Topic> reading = topics->byId(id);
        QCoro::Task<QList<Annotation>> marks = annotationsService->getAnnotationsByData(id);
        Topic topic = co_await std::move(reading);
        if (!*alive)
            co_return;
        QList<Annotation> stored = co_await std::move(marks);
        annotations = withMarksWithoutRows(Annotations(std::move(stored)), topic);
        result = AsyncValue<Topic>::data(std::move(topic));
    } catch (...) {
        // A failure of either read makes the whole load an error, even when the topic itself had
        // arrived and only the marks failed.
        result = AsyncValue<Topic>::error(std::current_exception());
    }
    // A superseded load leaves without completing m_topicLoaded, so the waiters stay for the newer
    // one. When the controller is gone, its destructor has already released them.
    if (!*alive || generation != m_loadGeneration)
        co_return;
    TopicState::Changes changes;
    changes.topic = result;
    changes.annotations = annotations;
    setState(m_state.copyWith(changes));
    // Comes after setState(), so that released waiters find the topic in m_state. Only the first
    // outcome counts; the calls made by later loads have no effect.
    m_topicLoaded->complete(result.hasData());
    if (result.hasData()) {
        const Topic topic = result.value();
        // With title and body unchanged the running server stays, and the address already
        // published in the state keeps working.
        if (m_server) {
            // Reloaded with a new text: a server of its own serves the new
            // document (a server makes its document once).
            if (m_printSource && (m_printSource->title != topic.title || m_printSource->body != topic.body)) {
                dispose();
                preparePrinting(topic);
            }
        } else {
            // Next turn: the page shows before the server binds.
            QTimer::singleShot(0, this, [this, topic] {
                // Checked again when the timer fires, since two loads can each have queued one
                // before the first server existed. The timer has this as its context, so it does
                // not fire after the controller is destroyed.
                if (!m_server)
                    preparePrinting(topic);
            });
        }
    }
}

void TopicController::preparePrinting(const Topic &topic)
{
    AsyncValue<QString> availability;
    try {
        const QString css = m_services.assets->loadString(QStringLiteral("assets/css.css"));
        // Set before the server starts, so that a failed bind still leaves printDocument() a
        // source for the PDF and the printer. The two resets that follow make the next request
        // compose from this source and not return the previous text.
        m_printSource = PrintSource{topic.title, topic.body, css};
        m_printHtml.reset();
        m_printDocument.reset();
        // The document is made when the browser first asks for it: most
        // topics are read, not printed.
        m_server = PrintServer::start(std::function<QFuture<QString>()>([this] { return printDocument(); }));
        availability = AsyncValue<QString>::data(m_server->address());
    } catch (...) {
        availability = printFailure(std::current_exception());
    }
    TopicState::Changes changes;
    changes.printAvaibility = availability;
    setState(m_state.copyWith(changes));
}

QCoro::Task<void> TopicController::print()
{
    const AsyncValue<QString> availability = m_state.printAvaibility;
    QPointer<TopicController> self(this);
    LoadingAction action = [availability, self](LoadingProgressState &) -> QCoro::Task<void> {
        // The failure that preparePrinting() stored in the state is thrown only now, inside the
        // action, so that it reaches runAsync() when the reader asks to print.
        if (availability.hasError())
            std::rethrow_exception(availability.error());
        // Ends quietly in two cases: no address is known yet, or the browser was started.
        // launchUrl() is reached only when there is an address.
        if (!availability.hasData() || launchUrl(QUrl(availability.value())))
            co_return;
        // No browser to print through: say so, and offer the PDF instead.
        if (self) {
            self->showCustomSnackbar(AppSnackbar::withAction(
                QCoreApplication::translate("TopicController",
                                            "No web browser could be started to print this topic."),
                AppSnackbarType::error, QCoreApplication::translate("TopicController", "Save as PDF…"), [self] {
                    // The button can be pressed long after this coroutine has ended, so the
                    // controller is checked once more.
                    if (self)
                        Q_EMIT self->pdfRequested();
                }));
        }
        co_return;
    };
    QCoro::Task<void> running = runAsync(action, QStringLiteral("print"));
    co_await std::move(running);
}

QString TopicController::suggestedPdfName() const
{
    QString name = m_state.topic.hasData() ? m_state.topic.value().title : QStringLiteral("Topic %1").arg(m_topicId);
    static const QRegularExpression unsafe(QStringLiteral("[\\\\/:*?\"<>|\\x00-\\x1f]+"));
    name = name.replace(unsafe, QStringLiteral(" ")).simplified();
    return (name.isEmpty() ? QStringLiteral("topic") : name) + QStringLiteral(".pdf");
}

QCoro::Task<QString> TopicController::paperHtml()
{
    if (!m_state.topic.hasData())
        throw AppException(QCoreApplication::translate("TopicController", "The topic has not loaded yet"));
    // Copied before the wait, because a reload may replace m_state meanwhile.
    const Topic topic = m_state.topic.value();
    QPointer<TopicController> self(this);
    QFuture<QString> composing = printDocument();
    QString html = co_await composing;
    // Throws instead of returning an empty text, so the caller's co_await ends in an exception and
    // nothing gets painted.
    if (!self)
        throw AppException(QCoreApplication::translate("TopicController", "The topic has not loaded yet"));
    if (html.isEmpty()) {
        // Printing was not prepared (no style sheet, no port): paper needs neither.
        QString css;
        try {
            css = m_services.assets->loadString(QStringLiteral("assets/css.css"));
        } catch (...) {
        }
        // Composed on the calling thread and not cached. If the style sheet could not be read, css
        // is still empty and the document goes out without it.
        html = composePrintHtml(topic.title, topic.body, css, m_services.websiteName);
    }
    co_return html;
}

QCoro::Task<void> TopicController::savePdf(QString path)
{
    QPointer<TopicController> self(this);
    // A coroutine lambda reads its captures from the lambda object, not from its own frame. self
    // and path are used after a wait, so action stays a local that lives until runAsync() has
    // finished.
    LoadingAction action = [self, path](LoadingProgressState &) -> QCoro::Task<void> {
        if (!self)
            co_return;
        QCoro::Task<QString> composing = self->paperHtml();
        const QString html = co_await std::move(composing);
        if (!self)
            co_return;
        const QString title = self->m_state.topic.value().title;
        {
            // The writer lives only in this block, so it has let go of the file before the check
            // below looks at its size.
            QPdfWriter writer(path);
            writer.setTitle(title);
            writer.setCreator(QCoreApplication::applicationName());
            writer.setResolution(600);
            writer.setPageLayout(paperLayout());
            PaperDocument paper(html, title, *self->m_services.assets);
            paper.paint(writer);
        }
        const QFileInfo written(path);
        // QPdfWriter does not throw when the path cannot be written, so a missing or empty file is
        // what reveals the failure.
        if (!written.exists() || written.size() == 0)
            throw AppException(QCoreApplication::translate("TopicController", "The PDF could not be written to %1").arg(path));
        self->showSnackbar(QCoreApplication::translate("TopicController", "Saved as %1").arg(written.fileName()));
    };
    QCoro::Task<void> running = runAsync(action, QStringLiteral("savePdf"));
    co_await std::move(running);
}

QPageLayout TopicController::paperLayout()
{
    // The margins run left, top, right, bottom. On A4, 210 by 297 mm, they leave 178 mm of width
    // (210 - 16 - 16) and 265 mm of height (297 - 18 - 14).
    return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(16, 18, 16, 14), QPageLayout::Millimeter);
}

QCoro::Task<void> TopicController::printOn(std::shared_ptr<QPagedPaintDevice> printer)
{
    QPointer<TopicController> self(this);
    // The captured shared pointer keeps the printer alive while the document is composed. Unlike
    // savePdf(), no page layout is set here: the device comes with the one it was given.
    LoadingAction action = [self, printer](LoadingProgressState &) -> QCoro::Task<void> {
        if (!self)
            co_return;
        QCoro::Task<QString> composing = self->paperHtml();
        const QString html = co_await std::move(composing);
        if (!self)
            co_return;
        PaperDocument paper(html, self->m_state.topic.value().title, *self->m_services.assets);
        const int pages = paper.paint(*printer);
        self->showSnackbar(pages == 1 ? QCoreApplication::translate("TopicController", "1 page sent to the printer")
                                      : QCoreApplication::translate("TopicController", "%1 pages sent to the printer").arg(pages));
    };
    QCoro::Task<void> running = runAsync(action, QStringLiteral("printOn"));
    co_await std::move(running);
}

void TopicController::onHtmlWidgetControllerCreated(std::shared_ptr<HtmlWidgetController> controller)
{
    // Held weakly, so this controller does not keep a closed page alive; a null controller simply
    // clears the link.
    m_htmlWidgetController = controller;
    if (!controller)
        return;
    QPointer<TopicController> self(this);
    // The callback belongs to the page's controller and may be called after this one is gone,
    // hence the QPointer.
    controller->onSelectionChanged = [self](const QString &text) {
        if (self)
            runDetached(self->onSelectionChanged(text));
    };
}

QCoro::Task<void> TopicController::onSelectionChanged(QString text)
{
    const std::shared_ptr<bool> alive = m_alive;
    // The local pointer keeps the completion alive through the wait, even if the controller is
    // destroyed; the destructor then makes ok false.
    const std::shared_ptr<OneShotCompletion> loaded = m_topicLoaded;
    QCoro::Task<bool> waiting = loaded->wait();
    const bool ok = co_await std::move(waiting);
    if (!ok || !*alive)
        co_return;
    TopicState::Changes changes;
    // An empty text means that the selection was cleared, which the state holds as no selection.
    changes.textSelection = text.isEmpty() ? std::nullopt : std::optional<QString>(text);
    setState(m_state.copyWith(changes));
}

QCoro::Task<bool> TopicController::addOrRemoveAnnoation(Annotation annotation)
{
    // One toggle at a time per topic: each starts from the body and the list
    // the previous one left, so quick toggles never undo each other's marks.
    const std::shared_ptr<OneShotCompletion> previous = m_lastToggle;
    const std::shared_ptr<OneShotCompletion> mine = std::make_shared<OneShotCompletion>();
    // Replaced before the first wait, so callers form a chain: with toggles A, B and C started at
    // once, B waits for A and C waits for B. done is created before the wait for the same reason,
    // so each exit releases the next in line.
    m_lastToggle = mine;
    const ToggleDone done{mine};
    if (previous && !previous->isDone()) {
        QCoro::Task<bool> waiting = previous->wait();
        co_await std::move(waiting);
    }
    const std::shared_ptr<bool> alive = m_alive;
    if (!*alive || !m_state.topic.hasData() || !m_state.annotations)
        co_return false;
    AnnotationsService *service = m_services.annotationsService;
    TopicService *topics = m_services.topicService;
    const Topic topic = m_state.topic.value();
    const std::shared_ptr<HtmlWidgetController> page = m_htmlWidgetController.lock();
    // The work is done on a copy, so an early return or an exception leaves the list in the state
    // as it was. topic is copied too, since a reload may replace m_state during the waits.
    Annotations list = m_state.annotations->copy();
    std::optional<QString> reply;

    if (list.contains(annotation)) {
        const qsizetype i = list.indexOf(annotation);
        if (i == -1)
            co_return false;
        // The first covering element goes, which need not be the one passed in.
        const Annotation covering = list[i];
        if (page) {
            QCoro::Task<std::optional<QString>> asking = page->removeAnnotation(topic.body, covering);
            reply = co_await std::move(asking);
        }
        // Nothing has been stored up to here. Without a page, or when the page gives no new body,
        // the toggle ends with the database untouched.
        if (!usableReply(reply))
            co_return false;
        QCoro::Task<void> deleting = service->deleteAnnotationWithBody(covering, topic.id, *reply);
        co_await std::move(deleting);
        // Reached only when the delete went through; a failure throws past it.
        list.removeAt(i);
    } else {
        if (page) {
            QCoro::Task<std::optional<QString>> asking = page->addAnnotation(topic.body, annotation);
            reply = co_await std::move(asking);
        }
        if (!usableReply(reply))
            co_return false;
        QCoro::Task<int> adding = service->addAnnotationWithBody(annotation, topic.id, *reply);
        const int id = co_await std::move(adding);
        // The row's id is known only after the insert, so the listed copy gets it here. An entry
        // without an id would look like the marks that withMarksWithoutRows() adds.
        Annotation::Changes withId;
        withId.id = std::optional<int>(id);
        list.add(annotation.copyWith(withId));
    }

    // Read back from the service, so the state shows the body as stored and not the page's reply.
    QCoro::Task<Topic> reading = topics->byId(topic.id);
    const Topic rewritten = co_await std::move(reading);
    // Still true, because the change is stored even though no controller is left to show it.
    if (!*alive)
        co_return true;
    // Body, list and selection go into one setState(), so the views never see the new body beside
    // the old list.
    TopicState::Changes changes;
    changes.annotations = std::optional<Annotations>(list);
    changes.textSelection = std::optional<QString>();
    // The page shows the new body at once.
    changes.topic = AsyncValue<Topic>::data(rewritten);
    setState(m_state.copyWith(changes));
    co_return true;
}

QCoro::Task<void> TopicController::toggle(Annotation annotation, bool reportUnplaced)
{
    const std::shared_ptr<bool> alive = m_alive;
    // Both are taken before the wait, as the controller may be gone afterwards. The bus can go as
    // well, so it is checked before each use.
    const QPointer<EventBus> bus = eventBus();
    try {
        QCoro::Task<bool> running = addOrRemoveAnnoation(annotation);
        const bool changed = co_await std::move(running);
        // Only annotateSelection() asks for this message; the exception branch below reports in
        // either case. Exceptions other than AppException pass on to the awaiting caller.
        if (!changed && reportUnplaced && *alive && bus)
            bus->emitNew<SnackBarEvent>(AppSnackbar::textBar(QCoreApplication::translate("TopicController", "The selection could not be marked"),
                                                             AppSnackbarType::error));
    } catch (const AppException &e) {
        if (bus)
            bus->emitNew<SnackBarEvent>(AppSnackbar::textBar(e.message(), AppSnackbarType::error));
    }
}

QCoro::Task<void> TopicController::annotateSelection(AnnotationType type)
{
    if (!m_state.topic.hasData())
        co_return;
    const std::shared_ptr<HtmlWidgetController> page = m_htmlWidgetController.lock();
    std::optional<QString> text = page ? page->selectionToMark() : std::nullopt;
    // The page is asked first; the selection last reported to the state stands in when there is no
    // page or it names no text.
    if (!text)
        text = m_state.textSelection;
    // A selection of nothing but white space is ignored. Trimming serves only this test: the
    // annotation keeps the text as selected.
    if (!text || text->trimmed().isEmpty())
        co_return;
    Annotation annotation;
    annotation.text = *text;
    annotation.type = type;
    annotation.dataId = m_state.topic.value().id;
    annotation.created = QDateTime::currentDateTime();
    QCoro::Task<void> running = toggle(annotation, true);
    co_await std::move(running);
}

QCoro::Task<void> TopicController::removeAnnotation(Annotation annotation)
{
    // With false, a removal that changed nothing stays silent, while an AppException still reaches
    // the snack bar.
    QCoro::Task<void> running = toggle(annotation, false);
    co_await std::move(running);
}

void TopicController::scrollTo(const QString &anchorId)
{
    // Without a page the request is dropped, not kept for a page created later.
    if (auto page = m_htmlWidgetController.lock())
        page->scrollTo(anchorId);
}

// May be called repeatedly: by the provider, by load() before a new server and by the destructor.
// The print source and the cached document stay, so PDF and paper still work afterwards.
void TopicController::dispose()
{
    if (m_server) {
        m_server->close();
        m_server.reset();
    }
}

} // namespace quillion::features
