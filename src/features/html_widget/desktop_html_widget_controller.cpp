/*
 * Turns a stored body into the HTML to display and holds what the page needs afterwards: its tree
 * or anchor index, the selected text and the scroll listeners. The display pass runs either step
 * by step on the controller (init, highlightSearch, fixHtml) or as prepare() followed by adopt().
 * Both ways end in setState(), which emits changed(). Annotation edits work on copies of the
 * stored body on a worker and return the new body without touching this state.
 */
#include "features/html_widget/desktop_html_widget_controller.h"
#include "utils/worker.h"
#include "features/annotations/annotation_html.h"
#include "features/html_widget/html_prepare.h"
#include "utils/debouncer.h"

#include <QCoreApplication>
#include <QtConcurrent/QtConcurrentRun>
#include <QCoro/QCoroFuture>

namespace quillion::features {

Debouncer &htmlWidgetDebouncer()
{
    // Owned by the application so its timer goes before the event loop does.
    static QPointer<Debouncer> debouncer;
    // The pointer turns null when the application deletes the debouncer, so a call under a later
    // application object creates a new one.
    if (!debouncer)
        debouncer = new Debouncer(300, QCoreApplication::instance());
    return *debouncer;
}

namespace {
// Marks are placed on a worker: long bodies take a while to scan.
QCoro::Task<std::optional<QString>> onWorker(std::function<std::optional<QString>()> work)
{
    QFuture<WorkerOutcome<std::optional<QString>>> future = submitToWorker(nullptr, work);
    WorkerOutcome<std::optional<QString>> outcome = co_await future;
    co_return outcome.take();
}
}

DesktopHtmlWidgetController::DesktopHtmlWidgetController(int id, QObject *parent) : QObject(parent), m_id(id) {}

DesktopHtmlWidgetController::~DesktopHtmlWidgetController() { dispose(); }

void DesktopHtmlWidgetController::setState(QString state)
{
    m_state = std::move(state);
    Q_EMIT changed();
}

void PreparedHtml::keepAnchorsOnly()
{
    // The index is read from the tree, so it has to be built before the tree is dropped.
    anchors = document.anchorIndex();
    document = HtmlDocument();
}

void DesktopHtmlWidgetController::init(const QString &html)
{
    m_html = html;
    m_document = HtmlDocument::parse(html);
    // An index left from an adopted page would otherwise keep answering anchorHrefs() in place of
    // the new tree.
    m_anchors.reset();
    setState(html);
}

void DesktopHtmlWidgetController::highlightSearch(const std::optional<QString> &query)
{
    // Reads the tree and source set by init(), not the current state, and replaces the state with
    // the result. Run after fixHtml(), it would overwrite the fixed state.
    setState(quillion::features::highlightSearch(m_document, m_html, query.value_or(QString())));
}

void DesktopHtmlWidgetController::fixHtml(const HtmlThemeColors &colors)
{
    // Works on the state, so highlights already placed are kept. From here on html() also returns
    // the fixed text.
    QString fixed = quillion::features::fixHtml(m_state, colors);
    m_html = fixed;
    setState(std::move(fixed));
}

PreparedHtml DesktopHtmlWidgetController::prepare(const QString &html, bool highlight,
                                                 const std::optional<QString> &query, const HtmlThemeColors &colors)
{
    PreparedHtml prepared;
    // The tree comes from the body as given, before highlighting and fixing. No member is used,
    // which lets this run on another thread.
    prepared.document = HtmlDocument::parse(html);
    QString state = html;
    if (highlight)
        state = quillion::features::highlightSearch(prepared.document, html, query.value_or(QString()));
    prepared.html = quillion::features::fixHtml(state, colors);
    prepared.state = prepared.html;
    return prepared;
}

void DesktopHtmlWidgetController::adopt(PreparedHtml prepared)
{
    m_html = std::move(prepared.html);
    m_document = std::move(prepared.document);
    m_anchors = std::move(prepared.anchors);
    // Comes last because it emits changed(): receivers then find the new tree and anchors in
    // place.
    setState(std::move(prepared.state));
}

QStringList DesktopHtmlWidgetController::anchorHrefs(const QString &id) const
{
    // When an index is present it decides alone, since the tree was emptied as it was built. An
    // unknown id gives an empty list.
    return m_anchors ? m_anchors->value(id) : m_document.anchorHrefs(id);
}

QString DesktopHtmlWidgetController::addImageToBullet(const QString &className, const QString &html,
                                                      const QString &image)
{
    return quillion::features::addImageToBullet(className, html, image);
}

void DesktopHtmlWidgetController::setSelection(const std::optional<QString> &text)
{
    if (onSelectionChanged)
        onSelectionChanged(text.value_or(QString()));
}

void DesktopHtmlWidgetController::setSelectionToMark(const std::optional<QString> &text, int occurrence)
{
    // Blank text counts as no selection, and the occurrence falls back with it: "  " with
    // occurrence 2 is stored as none and 0.
    m_markText = text && !text->trimmed().isEmpty() ? text : std::nullopt;
    m_markOccurrence = m_markText ? occurrence : 0;
}

void DesktopHtmlWidgetController::addScrollListener(ScrollListener listener, QObject *context)
{
    // The flag tells a listener added without a context from one whose context was destroyed; the
    // pointer is null in both cases.
    m_scrollListeners.push_back({listener, context, context != nullptr});
    if (m_pendingScrollTarget) {
        const QString target = *m_pendingScrollTarget;
        // Cleared before the call, so that a listener adding another from its callback doesn't
        // replay the target.
        m_pendingScrollTarget.reset();
        listener(target);
    }
}

void DesktopHtmlWidgetController::scrollTo(const QString &anchorId)
{
    // Dead listeners go first: if only such were left, the target would reach nobody instead of
    // being kept. Only the latest target is kept, so "a" then "b" leaves "b".
    std::erase_if(m_scrollListeners, [](const Listener &l) { return l.hasContext && !l.context; });
    if (m_scrollListeners.empty()) {
        m_pendingScrollTarget = anchorId;
        return;
    }
    // A listener may add another; walk a copy.
    const std::vector<Listener> listeners = m_scrollListeners;
    for (const Listener &l : listeners) {
        // Checked again because an earlier callback may have destroyed this listener's context.
        if (!l.hasContext || l.context)
            l.callback(anchorId);
    }
}

QCoro::Task<std::optional<QString>> DesktopHtmlWidgetController::addAnnotation(QString storedBody,
                                                                               Annotation annotation)
{
    // The occurrence the page selected applies only to the text it was worked out for.
    const int occurrence = m_markText && *m_markText == annotation.text ? m_markOccurrence : 0;
    const QString type = AnnotationTypeConverter::toJson(annotation.type);
    const QString text = annotation.text;
    // The lambda captures copies only, so the worker never reads the controller's fields.
    auto task = onWorker([storedBody, text, type, occurrence] {
        return addAnnotationToBody(storedBody, text, type, occurrence);
    });
    co_return co_await std::move(task);
}

QCoro::Task<std::optional<QString>> DesktopHtmlWidgetController::removeAnnotation(QString storedBody,
                                                                                  Annotation annotation)
{
    const QString type = AnnotationTypeConverter::toJson(annotation.type);
    const QString text = annotation.text;
    auto task = onWorker([storedBody, text, type] { return removeAnnotationFromBody(storedBody, text, type); });
    co_return co_await std::move(task);
}

void DesktopHtmlWidgetController::dispose() { m_scrollListeners.clear(); }

} // namespace quillion::features
