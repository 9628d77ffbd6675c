#include "features/html_widget/views/desktop_html_widget_view.h"
#include "features/search_list/finding_context.h"
#include "features/annotations/annotation_html.h"
#include "features/html_widget/desktop_html_widget_controller.h"
#include "features/html_widget/html_prepare.h"
#include "features/html_widget/html_render_adapter.h"
#include "features/html_widget/page_document.h"
#include "features/html_widget/page_find.h"
#include "features/html_widget/views/layout_pacer.h"
#include "features/html_widget/page_zoom.h"
#include "features/html_widget/views/selection_menu.h"
#include "utils/assets.h"
#include "utils/debouncer.h"
#include "utils/exception.h"
#include "utils/worker.h"
#include "utils/html_strings.h"
#include "utils/logger.h"
#include "utils/memory_release.h"
#include "utils/run_async.h"
#include "utils/theme.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFutureWatcher>
#include <QImage>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QProgressBar>
#include <QScrollBar>
#include <QStyle>
#include <QAbstractTextDocumentLayout>
#include <QTextCursor>
#include <QTextBlock>
#include <QTextFrame>
#include <QThread>
#include <QThreadPool>
#include <QWheelEvent>
#include <QtConcurrent/QtConcurrentRun>

namespace quillion::features {

namespace {
// Bodies longer than this are prepared and adapted on a worker while a
// progress bar shows.
constexpr qsizetype kBackgroundRenderSize = 96 * 1024;
// Meanwhile a page with nothing on screen yet shows its first elements, about
// this much of the body.
constexpr qsizetype kPreviewSize = 6 * 1024;
// A long page is parsed on a worker from slices of this size, which bounds
// the parser's own memory.
qsizetype gSliceSize = 256 * 1024;
// A body this long keeps only the parts near the window in its document: all
// of it as one document costs some 30 bytes per byte of HTML.
constexpr qsizetype kWindowedSize = 1024 * 1024;
qsizetype gWindowedSize = kWindowedSize;
// Its parts: small enough to put one in and lay it out within a turn.
constexpr qsizetype kPartSize = 16 * 1024;
// Parts measured per job on a worker.
constexpr int kMeasureBatch = 24;
// Marks the block standing for a part that is out.
constexpr int kPartProperty = QTextFormat::UserProperty + 7;
bool gCustomRenderer = false;
constexpr int kDocumentMargin = 10;
constexpr int kBaseFontPixelSize = 15;

const QString kTitleAnchor = QStringLiteral("topic-name");

QImage transparentPixel()
{
    QImage image(1, 1, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    return image;
}

HtmlRenderOptions renderOptions()
{
    HtmlRenderOptions options;
    options.colors = AppTheme::pageColors();
    options.fontScale = PageZoom::instance().factor();
    options.baseFontPixelSize = qRound(kBaseFontPixelSize * options.fontScale);
    return options;
}

QFont pageFont()
{
    QFont font = AppTheme::font(TextStyle::bodyLarge);
    const double factor = PageZoom::instance().factor();
    if (font.pixelSize() > 0)
        font.setPixelSize(std::max(1, qRound(font.pixelSize() * factor)));
    else
        font.setPointSizeF(font.pointSizeF() * factor);
    return font;
}

// What the worker hands over for a long page: a document built there, or for
// the one-piece path the page's HTML.
struct DeleteLater {
    // Safe from any thread: the document lives on the view's by now.
    void operator()(QTextDocument *document) const { document->deleteLater(); }
};
struct BuiltPage {
    QString html;
    std::unique_ptr<QTextDocument, DeleteLater> document;
    // A long page: all its parts, the first of them in the document.
    PageParts parts;
};

QTextBlockFormat placeholderFormat(int part, qreal height)
{
    QTextBlockFormat format;
    format.setLineHeight(std::max<qreal>(0, height), QTextBlockFormat::FixedHeight);
    format.setProperty(kPartProperty, part);
    return format;
}

// Long pages' jobs run for up to a second each. Kept off the global pool: Qt's
// raster painter hands fills to that pool and the UI thread waits for them.
QThreadPool *pageWorkers()
{
    static QPointer<QThreadPool> pool;
    if (!pool) {
        pool = new QThreadPool(QCoreApplication::instance());
        pool->setMaxThreadCount(2);
    }
    return pool;
}

QString pageText(QString text)
{
    text.replace(QChar::ParagraphSeparator, QLatin1Char(' '));
    text.replace(QChar::LineSeparator, QLatin1Char(' '));
    text.replace(QChar(0xFDD0), QLatin1Char(' '));
    text.replace(QChar(0xFDD1), QLatin1Char(' '));
    text.remove(QChar::ObjectReplacementCharacter);
    return text.simplified();
}

}

DesktopHtmlWidgetView::DesktopHtmlWidgetView(FindingContext &registry,
                                             std::shared_ptr<DesktopHtmlWidgetController> controller, QString html,
                                             ControllerCallback onHtmlWidgetControllerCreated, QWidget *parent)
    : QTextBrowser(parent), m_registry(registry), m_controller(std::move(controller)), m_html(std::move(html)), m_onCreated(std::move(onHtmlWidgetControllerCreated))
{
    setObjectName(QStringLiteral("htmlWidget"));
    // With links opened by QTextBrowser a click on "12" would empty the page.
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setFrameShape(QFrame::NoFrame);
    setUndoRedoEnabled(false);
    setFont(pageFont());
    document()->setDocumentMargin(kDocumentMargin);
    // Bullet rows are list items in all but name: keep them close together.
    document()->setDefaultStyleSheet(QStringLiteral(".hdkbullet1, .listcross { margin-top: 3px; margin-bottom: 3px; }"));
    applyPagePalette();

    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("renderProgress"));
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(4);
    m_progress->hide();

    m_remeasure = new QTimer(this);
    m_remeasure->setSingleShot(true);
    m_remeasure->setInterval(250);
    connect(m_remeasure, &QTimer::timeout, this, [this] {
        if (!m_windowed || qAbs(document()->textWidth() - 2 * kDocumentMargin - m_measuredWidth) < 0.5)
            return;
        // Parts that are out take their height from a layout in the new width.
        m_measuredWidth = document()->textWidth() - 2 * kDocumentMargin;
        startMeasuring();
    });
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &DesktopHtmlWidgetView::scheduleWindowUpdate);

    m_pacer = new LayoutPacer(this);
    connect(m_pacer, &LayoutPacer::advanced, this, &DesktopHtmlWidgetView::layoutAdvanced);
    connect(m_pacer, &LayoutPacer::completed, this, &DesktopHtmlWidgetView::layoutCompleted);

    connect(this, &QTextBrowser::anchorClicked, this, [this](const QUrl &url) { onTapUrl(url.toString()); });
    connect(this, &QTextEdit::selectionChanged, this, &DesktopHtmlWidgetView::reportSelection);
    connect(m_controller.get(), &DesktopHtmlWidgetController::changed, this, &DesktopHtmlWidgetView::scheduleRender);
    connect(&PageZoom::instance(), &PageZoom::changed, this, &DesktopHtmlWidgetView::applyZoom);
    connect(&AppTheme::notifier(), &ThemeNotifier::changed, this, &DesktopHtmlWidgetView::applyTheme);

    // The first frame shows an empty body; the prepared one follows.
    QTimer::singleShot(0, this, [this] { preparationPass(); });
}

namespace {

// A page's document is freed here, on the thread that paints it. Freed on
// another thread it raced with the paint: the find marks and the reader's
// selection hold cursors into it, and the document lets go of those cursors
// as it goes.
void disposeDocument(QTextDocument *document) { delete document; }

} // namespace

DesktopHtmlWidgetView::~DesktopHtmlWidgetView()
{
    QTextDocument *built = document();
    if (built->parent() == this) {
        m_pacer->watch(nullptr);
        // The editor takes an empty document of its own.
        setDocument(nullptr);
        disposeDocument(built);
    }
    releaseFreedMemorySoon();
}

void DesktopHtmlWidgetView::setSourceHtml(const QString &html)
{
    if (html == m_html)
        return;
    m_html = html;
    if (m_prepared)
        preparationPass();
}

void DesktopHtmlWidgetView::setTopInset(int inset)
{
    m_topInset = inset;
    applyFrameInsets();
}

void DesktopHtmlWidgetView::applyFrameInsets()
{
    QTextFrame *root = document()->rootFrame();
    QTextFrameFormat format = root->frameFormat();
    format.setMargin(kDocumentMargin);
    format.setTopMargin(kDocumentMargin + m_topInset);
    // A new format lays the whole page out again.
    if (format != root->frameFormat())
        root->setFrameFormat(format);
}

void DesktopHtmlWidgetView::setHighlightQuery(std::optional<QString> query)
{
    if (query && query->isEmpty())
        query.reset();
    if (query == m_highlight)
        return;
    m_highlight = std::move(query);
    if (m_prepared)
        preparationPass();
}

void DesktopHtmlWidgetView::preparationPass()
{
    m_prepared = true;
    if (m_onCreated)
        m_onCreated(m_controller);
    const bool searching = m_highlight.has_value();
    m_highlightedQuery.reset();
    // The highlight's own threshold: two UTF-16 units.
    if (m_highlight && m_highlight->size() >= kMinHighlightQueryLength)
        m_highlightedQuery = m_highlight;
    const quint64 generation = ++m_prepareGeneration;
    const HtmlThemeColors colors = renderOptions().colors;
    if (gSliceSize <= 0 || m_html.size() < kBackgroundRenderSize) {
        m_controller->init(m_html);
        if (searching)
            m_controller->highlightSearch(m_highlight);
        m_controller->fixHtml(colors);
        return;
    }
    // Parsing and rewriting a long body would hold the window for longer
    // than a turn of the loop: the same pass runs on a worker.
    showProgress();
    if (m_renderCount == 0 && document()->isEmpty())
        showPreview(searching, colors);
    using Outcome = WorkerOutcome<std::shared_ptr<PreparedHtml>>;
    auto *watcher = new QFutureWatcher<Outcome>(this);
    connect(watcher, &QFutureWatcher<Outcome>::finished, this, [this, watcher, generation] {
        watcher->deleteLater();
        if (generation != m_prepareGeneration)
            return;
        Outcome outcome = watcher->result();
        if (outcome.failure)
            showRenderFailure(outcome.failure);
        else
            m_controller->adopt(std::move(*outcome.value));
    });
    watcher->setFuture(submitToWorker(pageWorkers(), [html = m_html, searching, query = m_highlight, colors] {
        auto prepared =
            std::make_shared<PreparedHtml>(DesktopHtmlWidgetController::prepare(html, searching, query, colors));
        // The tree is let go here, on the worker, where it was made.
        prepared->keepAnchorsOnly();
        return prepared;
    }));
}

void DesktopHtmlWidgetView::showPreview(bool searching, const HtmlThemeColors &colors)
{
    const QString head = htmlHead(m_html, kPreviewSize);
    QString html;
    try {
        html = renderer()(DesktopHtmlWidgetController::prepare(head, searching, m_highlight, colors).state,
                          renderOptions());
    } catch (...) {
        return; // the whole page says what went wrong
    }
    setHtml(html);
    applyFrameInsets();
    m_firstScreenSignalled = true;
    Q_EMIT firstScreenShown();
}

void DesktopHtmlWidgetView::showProgress()
{
    m_rendering = true;
    if (!m_memoryHold)
        m_memoryHold.emplace();
    m_progress->setGeometry(0, 0, viewport()->width(), m_progress->height());
    m_progress->show();
    m_progress->raise();
}

void DesktopHtmlWidgetView::applyZoom()
{
    // The paragraph at the top stays at the top once the page is drawn anew;
    // until then the page is held as it was.
    if (m_renderCount > 0 && !m_keepTop) {
        m_keepTop = topPlace();
        holdFrame();
    }
    // The new font comes with the new text: set on the old text it would lay
    // a long page out once more for nothing.
    m_fontPending = true;
    m_renderedState.clear();
    scheduleRender();
}

void DesktopHtmlWidgetView::applyPagePalette()
{
    const HtmlThemeColors colors = AppTheme::pageColors();
    QPalette pal = palette();
    pal.setColor(QPalette::Base, colors.pageBackground);
    pal.setColor(QPalette::Text, colors.pageText);
    pal.setColor(QPalette::Link, colors.link);
    setPalette(pal);
    // A re-polish by the new style sheet gives the viewport a palette of its
    // own, which no longer follows the view's.
    viewport()->setPalette(pal);
}

void DesktopHtmlWidgetView::applyTheme()
{
    applyPagePalette();
    // Not prepared yet: the first pass reads the new colours anyway.
    if (!m_prepared)
        return;
    // The theme's colours are written into the page: prepare and draw it
    // anew, the paragraph at the top staying at the top.
    if (m_renderCount > 0 && !m_keepTop)
        m_keepTop = topPlace();
    m_renderedState.clear();
    preparationPass();
    scheduleRender();
}

DesktopHtmlWidgetView::TopPlace DesktopHtmlWidgetView::topPlace() const
{
    const QTextBlock block = blockAtHeight(*document(), verticalScrollBar()->value());
    if (!block.isValid())
        return {};
    const QRectF rect = document()->documentLayout()->blockBoundingRect(block);
    const double scrolled = verticalScrollBar()->value() - rect.top();
    const int page = m_windowed ? m_parts.toPage(block.position()) : block.position();
    return {block.blockNumber(), rect.height() > 0 ? std::clamp(scrolled / rect.height(), 0.0, 1.0) : 0.0, page,
            m_windowed};
}

void DesktopHtmlWidgetView::restoreTopPlace(const TopPlace &place)
{
    // Block numbers hold only between pages that are whole documents.
    const QTextBlock block =
        place.windowed ? document()->findBlock(place.pagePosition) : document()->findBlockByNumber(place.block);
    if (!block.isValid())
        return;
    const QRectF rect = document()->documentLayout()->blockBoundingRect(block);
    const int target = qRound(rect.top() + place.fraction * rect.height());
    // The range may not have caught up with a layout that is still under way.
    QScrollBar *bar = verticalScrollBar();
    bar->setMaximum(std::max(bar->maximum(), target));
    bar->setValue(target);
}

void DesktopHtmlWidgetView::wheelEvent(QWheelEvent *event)
{
    if (!(event->modifiers() & Qt::ControlModifier)) {
        QTextBrowser::wheelEvent(event);
        return;
    }
    // One step per notch of the wheel; smooth wheels add up to a notch.
    m_wheelZoom += event->angleDelta().y();
    while (m_wheelZoom >= 120) {
        m_wheelZoom -= 120;
        PageZoom::instance().zoomIn();
    }
    while (m_wheelZoom <= -120) {
        m_wheelZoom += 120;
        PageZoom::instance().zoomOut();
    }
    event->accept();
}

void DesktopHtmlWidgetView::scheduleRender()
{
    // A pass changes the state two or three times; show only the last.
    if (m_renderScheduled)
        return;
    m_renderScheduled = true;
    QMetaObject::invokeMethod(this, &DesktopHtmlWidgetView::render, Qt::QueuedConnection);
}

void DesktopHtmlWidgetView::render()
{
    m_renderScheduled = false;
    const QString state = m_controller->state();
    if (m_renderCount > 0 && state == m_renderedState)
        return;
    m_renderedState = state;
    const quint64 generation = ++m_renderGeneration;
    const HtmlRenderOptions options = renderOptions();
    const Renderer render = renderer();
    if (state.size() < kBackgroundRenderSize) {
        QString html;
        try {
            html = render(state, options);
        } catch (...) {
            showRenderFailure(std::current_exception());
            return;
        }
        applyRendered(html);
        return;
    }
    showProgress();
    // Parsing the page into a document is most of the work: it runs on a
    // worker, and the document is handed over whole.
    using Outcome = WorkerOutcome<std::shared_ptr<BuiltPage>>;
    auto *watcher = new QFutureWatcher<Outcome>(this);
    connect(watcher, &QFutureWatcher<Outcome>::finished, this, [this, watcher, generation] {
        watcher->deleteLater();
        if (generation != m_renderGeneration)
            return;
        Outcome outcome = watcher->result();
        if (outcome.failure)
            showRenderFailure(outcome.failure);
        else if (outcome.value->document)
            adoptDocument(outcome.value->document.release(), generation, std::move(outcome.value->parts));
        else
            applyRendered(outcome.value->html);
    });
    const qsizetype sliceSize = gSliceSize;
    const bool windowed = sliceSize > 0 && m_html.size() >= gWindowedSize;
    const bool custom = gCustomRenderer;
    const PageDocumentSetup setup{pageFont(), document()->defaultStyleSheet(), kDocumentMargin, qreal(m_topInset)};
    QThread *target = thread();
    watcher->setFuture(submitToWorker(pageWorkers(), [state, options, render, sliceSize, windowed, custom, setup, target] {
        auto page = std::make_shared<BuiltPage>();
        if (sliceSize <= 0) {
            page->html = render(state, options);
            return page;
        }
        if (windowed) {
            QString first;
            const auto take = [&](QString slice) {
                if (page->parts.isEmpty())
                    first = slice;
                page->parts.appendSlice(slice);
            };
            if (custom) {
                for (const QString &slice : renderableSlices(render(state, options), kPartSize))
                    take(slice);
            } else {
                forEachRenderableHtmlSlice(state, options, kPartSize, take);
            }
            page->document.reset(buildPageDocument({first}, setup, target).release());
            return page;
        }
        QStringList slices = custom ? renderableSlices(render(state, options), sliceSize)
                                    : renderableHtmlSlices(state, options, sliceSize);
        page->document.reset(buildPageDocument(std::move(slices), setup, target).release());
        return page;
    }));
}

DesktopHtmlWidgetView::Renderer &DesktopHtmlWidgetView::renderer()
{
    static Renderer current = renderableHtml;
    return current;
}

void DesktopHtmlWidgetView::setRendererForTests(Renderer render)
{
    gCustomRenderer = bool(render);
    renderer() = render ? std::move(render) : Renderer(renderableHtml);
}

void DesktopHtmlWidgetView::setSliceSize(qsizetype size) { gSliceSize = size; }

void DesktopHtmlWidgetView::setWindowedSize(qsizetype size) { gWindowedSize = size > 0 ? size : kWindowedSize; }

void DesktopHtmlWidgetView::showRenderFailure(std::exception_ptr failure)
{
    logError(QStringLiteral("renderableHtml"), failure);
    const QString message = describeException(failure);
    // The page says what went wrong instead of staying blank.
    applyRendered(QStringLiteral("<p style=\"font-weight: bold;\">") + tr("Something went wrong").toHtmlEscaped()
                  + QStringLiteral("</p><p>") + message.toHtmlEscaped() + QStringLiteral("</p>"));
    m_renderFailure = message;
}

void DesktopHtmlWidgetView::applyRendered(const QString &html)
{
    const int scroll = verticalScrollBar()->value();
    m_renderFailure.clear();
    m_windowed = false;
    m_parts = {};
    m_reveal.reset();
    m_measuring = Measuring{m_measuring.generation + 1, 0, 0, 0, {}};
    {
        // One edit: the new text is laid out once, with its insets, instead
        // of once for the text and again for the insets.
        QTextCursor edit(document());
        edit.beginEditBlock();
        setHtml(html);
        applyPendingFont();
        applyFrameInsets();
        edit.endEditBlock();
    }
    if (!std::exchange(m_firstScreenSignalled, true))
        Q_EMIT firstScreenShown();
    finishRender(scroll);
}

void DesktopHtmlWidgetView::adoptDocument(QTextDocument *built, quint64 generation, PageParts parts)
{
    m_renderFailure.clear();
    // The reader's place is kept by its paragraph. A page already drawn in
    // full stays on screen, held still, until the new one is laid out down to
    // that place: the reader never sees it start again from the top.
    if (!m_keepTop && verticalScrollBar()->value() > 0)
        m_keepTop = topPlace();
    if (m_keepTop && m_renderCount > 0)
        holdFrame();
    m_windowed = !parts.isEmpty();
    m_windowStuck = false;
    m_parts = std::move(parts);
    m_reveal.reset();
    m_measuring = Measuring{m_measuring.generation + 1, 0, 0, 0, {}};
    if (m_windowed) {
        m_parts.setLoaded(0, true);
        // Found by its place in the whole page once that part is measured.
        if (const auto place = std::exchange(m_keepTop, std::nullopt))
            m_reveal = Reveal{place->pagePosition, place->fraction, {}};
    }
    // The editor deletes the document it made itself; an earlier page is ours.
    QTextDocument *previous = document();
    const bool ownPrevious = previous->parent() == this;
    // Its parent gives it the view's resources (loadResource) and its lifetime.
    built->setParent(this);
    built->documentLayout()->setPaintDevice(viewport());
    m_pacer->watch(nullptr);
    // Marks point into the old document; the find bar marks the new one once
    // it is drawn.
    setExtraSelections({});
    setDocument(built);
    if (ownPrevious && previous != built)
        disposeDocument(previous);
    setUndoRedoEnabled(false);
    applyPendingFont();
    applyFrameInsets();
    m_pacedGeneration = generation;
    m_pacer->watch(built);
    if (!std::exchange(m_firstScreenSignalled, true))
        Q_EMIT firstScreenShown();
    if (m_windowed) {
        // A long page has its scroll bar: measured without its room, every
        // part would be measured again once it shows.
        int width = viewport()->width();
        QScrollBar *bar = verticalScrollBar();
        if (!bar->isVisibleTo(this) && verticalScrollBarPolicy() == Qt::ScrollBarAsNeeded
            && !style()->styleHint(QStyle::SH_ScrollBar_Transient, nullptr, bar))
            width -= style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, bar);
        m_measuredWidth = std::max(1, width - 2 * kDocumentMargin);
        startMeasuring();
    }
}

void DesktopHtmlWidgetView::layoutAdvanced()
{
    restorePlaceWhenReached();
}

void DesktopHtmlWidgetView::layoutCompleted()
{
    // The whole page: anchors, find and marks see all of it now (a long
    // page's once all its parts are measured).
    if (m_rendering && !m_windowed && m_pacedGeneration == m_renderGeneration)
        finishRender(std::nullopt);
}

void DesktopHtmlWidgetView::restorePlaceWhenReached()
{
    if (!m_keepTop || m_windowed)
        return;
    const QTextBlock block = document()->findBlockByNumber(m_keepTop->block);
    if (!LayoutPacer::isLaidOut(block))
        return;
    QAbstractTextDocumentLayout *layout = document()->documentLayout();
    const QRectF rect = layout->blockBoundingRect(block);
    const double target = rect.top() + m_keepTop->fraction * rect.height();
    // Reached once the laid-out text below the place fills the window.
    const QTextBlock frontier = m_pacer->frontier();
    if (!m_pacer->isComplete() && layout->blockBoundingRect(frontier).bottom() - target < viewport()->height())
        return;
    restoreTopPlace(*std::exchange(m_keepTop, std::nullopt));
    releaseFrame();
}

void DesktopHtmlWidgetView::applyPendingFont()
{
    if (std::exchange(m_fontPending, false))
        setFont(pageFont());
}

void DesktopHtmlWidgetView::holdFrame()
{
    if (!m_heldFrame) {
        m_heldFrame = new QLabel(this);
        m_heldFrame->setObjectName(QStringLiteral("heldFrame"));
    }
    m_heldFrame->setPixmap(viewport()->grab());
    m_heldFrame->setGeometry(viewport()->geometry());
    m_heldFrame->show();
    m_heldFrame->raise();
    m_progress->raise();
}

void DesktopHtmlWidgetView::releaseFrame()
{
    if (m_heldFrame && !m_heldFrame->isHidden()) {
        m_heldFrame->hide();
        m_heldFrame->clear();
    }
}

void DesktopHtmlWidgetView::finishRender(std::optional<int> scroll)
{
    QScrollBar *bar = verticalScrollBar();
    const bool first = m_renderCount == 0;
    if (const auto place = std::exchange(m_keepTop, std::nullopt)) {
        restoreTopPlace(*place);
    } else if (scroll) {
        bar->setMaximum(std::max(bar->maximum(), *scroll));
        bar->setValue(*scroll);
    }
    releaseFrame();
    m_firstScreenSignalled = false;
    m_rendering = false;
    m_memoryHold.reset();
    m_progress->hide();
    ++m_renderCount;
    showFirstHit();
    if (first) {
        // Registered once the page has content, so a pending target lands.
        m_controller->addScrollListener([this](const QString &id) { revealAnchor(id); }, this);
    }
    Q_EMIT rendered();
}

// A page opened from the search results shows its first highlighted hit (it
// may lie far down, in a table), once: a term that changes later, while the
// reader types a new search, marks the page and leaves it where it is.
void DesktopHtmlWidgetView::showFirstHit()
{
    // Only the first page drawn: the host says before it is.
    if (!std::exchange(m_revealFirstHit, false) || !m_highlightedQuery)
        return;
    if (m_windowed) {
        const QList<PageMatch> hits = m_parts.find(*m_highlightedQuery);
        if (!hits.isEmpty())
            revealOnPage(hits.first().position);
        return;
    }
    const QTextCursor hit = document()->find(*m_highlightedQuery);
    if (!hit.isNull())
        scrollIntoView(hit.position());
}

void DesktopHtmlWidgetView::resizeEvent(QResizeEvent *event)
{
    QTextBrowser::resizeEvent(event);
    m_progress->setGeometry(0, 0, viewport()->width(), m_progress->height());
    if (m_windowed) {
        m_remeasure->start();
        scheduleWindowUpdate();
    }
    if (m_heldFrame)
        m_heldFrame->setGeometry(viewport()->geometry());
}

QSize DesktopHtmlWidgetView::sizeHint() const { return {600, 400}; }

QVariant DesktopHtmlWidgetView::loadResource(int type, const QUrl &name)
{
    if (type != QTextDocument::ImageResource)
        return QVariant(QByteArray());
    if (name.scheme() == u"asset") {
        const QString path = name.path(QUrl::FullyDecoded);
        QImage image(m_registry.assets().pathOf(path));
        return image.isNull() ? transparentPixel() : image;
    }
    if (name.scheme() == u"data")
        return QTextBrowser::loadResource(type, name);
    // A bullet picture: its Base64 text stands as a relative address.
    const QString text = name.toString();
    if (isRelativeSource(text)) {
        if (const auto bytes = maybeDecodeImage(text)) {
            QImage image;
            if (image.loadFromData(*bytes))
                return image;
        }
    }
    // Anything else is refused; an empty answer would load it from the working folder.
    return transparentPixel();
}

// ---- links ----

void DesktopHtmlWidgetView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        const QString anchor = anchorAt(event->position().toPoint());
        if (!anchor.isEmpty()) {
            // The press belongs to the link: no selection starts, none is cleared.
            m_pressedAnchor = anchor;
            event->accept();
            return;
        }
    }
    m_pressedAnchor.clear();
    QTextBrowser::mousePressEvent(event);
}

void DesktopHtmlWidgetView::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_pressedAnchor.isEmpty() && (event->buttons() & Qt::LeftButton)) {
        event->accept();
        return;
    }
    QTextBrowser::mouseMoveEvent(event);
}

void DesktopHtmlWidgetView::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_pressedAnchor.isEmpty() && event->button() == Qt::LeftButton) {
        const QString pressed = std::exchange(m_pressedAnchor, QString());
        if (anchorAt(event->position().toPoint()) == pressed)
            onTapUrl(pressed);
        event->accept();
        return;
    }
    QTextBrowser::mouseReleaseEvent(event);
}

void DesktopHtmlWidgetView::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The second click on a link is a tap like the first, not a word selection.
    if (event->button() == Qt::LeftButton && !anchorAt(event->position().toPoint()).isEmpty()) {
        mousePressEvent(event);
        return;
    }
    QTextBrowser::mouseDoubleClickEvent(event);
}

bool DesktopHtmlWidgetView::onTapUrl(const QString &url)
{
    QStringList followed;
    return tapUrl(url, followed);
}

bool DesktopHtmlWidgetView::tapUrl(const QString &url, QStringList &followed)
{
    const qsizetype hash = url.lastIndexOf(QLatin1Char('#'));
    if (hash < 0)
        return linkTapCallback(url);
    logWarning(m_controller->document().bodyHtml());
    const QString anchorId = url.mid(hash + 1);
    // An anchor whose href leads back to itself would loop.
    if (followed.contains(anchorId))
        return false;
    followed << anchorId;
    for (const QString &href : m_controller->anchorHrefs(anchorId)) {
        logInfo(QStringLiteral("Found ") + href);
        if (tapUrl(QStringLiteral("reference:") + href, followed))
            return true;
    }
    return false;
}

bool DesktopHtmlWidgetView::linkTapCallback(const QString &url)
{
    Debouncer &debouncer = htmlWidgetDebouncer();
    const int count = m_tapCounter.value_or(0);
    // A second tap while the first still waits.
    if (count == 1 && debouncer.isPending())
        return debouncer.runInstant([&] { return openUrl(url, true); });
    QPointer<DesktopHtmlWidgetView> self(this);
    debouncer.run([self, url] {
        if (self)
            self->openUrl(url, false);
    });
    m_tapCounter = 1;
    return false;
}

bool DesktopHtmlWidgetView::openUrl(const QString &url, bool newTab)
{
    m_tapCounter.reset();
    return m_router.open(url, newTab);
}

// ---- selection ----

QString DesktopHtmlWidgetView::reportedSelection() const
{
    const QTextCursor cursor = textCursor();
    if (!cursor.hasSelection())
        return {};
    const int start = cursor.selectionStart();
    const int end = cursor.selectionEnd();
    if (m_windowed)
        return pageText(m_parts.textWithoutLinks(m_parts.toPage(start), m_parts.toPage(end)));
    QStringList parts;
    for (QTextBlock block = document()->findBlock(start); block.isValid() && block.position() < end;
         block = block.next()) {
        QString part;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const int from = std::max(fragment.position(), start);
            const int to = std::min(fragment.position() + fragment.length(), end);
            if (from >= to || isLeftOutOfSelection(fragment.charFormat()))
                continue;
            part += fragment.text().mid(from - fragment.position(), to - from);
        }
        part = pageText(part);
        if (!part.isEmpty())
            parts << part;
    }
    return parts.join(QLatin1Char(' '));
}

void DesktopHtmlWidgetView::reportSelection()
{
    Debouncer &debouncer = htmlWidgetDebouncer();
    const std::weak_ptr<DesktopHtmlWidgetController> weak = m_controller;
    if (!textCursor().hasSelection()) {
        // A cleared selection is reported late: a new one within 300 ms wins.
        debouncer.run([weak] {
            if (auto controller = weak.lock()) {
                controller->setSelection(std::nullopt);
                logInfo(QString());
            }
        });
        return;
    }
    const QString text = reportedSelection();
    debouncer.runInstant([&] {
        m_controller->setSelection(text);
        logInfo(text);
    });
}

int DesktopHtmlWidgetView::bodyStart() const
{
    // The page's text starts with the title heading; marks go in the body after it.
    const QTextBlock first = document()->firstBlock();
    for (QTextBlock block = first; block.isValid() && block.blockNumber() < 3; block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            if (it.fragment().charFormat().anchorNames().contains(kTitleAnchor))
                return block.position() + block.length();
        }
    }
    if (m_html.startsWith(QStringLiteral("<h2 id=\"") + kTitleAnchor + QLatin1Char('"')))
        return first.position() + first.length();
    return 0;
}

void DesktopHtmlWidgetView::updateSelectionToMark()
{
    const QTextCursor cursor = textCursor();
    if (!cursor.hasSelection()) {
        m_controller->setSelectionToMark(std::nullopt, 0);
        return;
    }
    QString selected;
    QString textBefore;
    const int from = std::min(bodyStart(), cursor.selectionStart());
    if (m_windowed) {
        // Parts between may be out of the document: the text comes from the page.
        const int start = m_parts.toPage(cursor.selectionStart());
        selected = m_parts.text(start, m_parts.toPage(cursor.selectionEnd()));
        textBefore = m_parts.text(m_parts.toPage(from), start);
    } else {
        selected = cursor.selectedText();
        QTextCursor before(document());
        before.setPosition(from);
        before.setPosition(cursor.selectionStart(), QTextCursor::KeepAnchor);
        textBefore = before.selectedText();
    }
    const int occurrence = annotationOccurrence(textBefore, selected);
    m_controller->setSelectionToMark(pageText(selected), occurrence);
}

QMimeData *DesktopHtmlWidgetView::createMimeDataFromSelection() const
{
    auto *data = new QMimeData();
    data->setText(reportedSelection());
    return data;
}

void DesktopHtmlWidgetView::contextMenuEvent(QContextMenuEvent *event)
{
    updateSelectionToMark();
    QList<SelectionMenuEntry> entries;
    const bool selected = textCursor().hasSelection();
    entries << SelectionMenuEntry{QCoreApplication::translate("DesktopHtmlWidgetView", "Copy"), QString(), [this] { copy(); }, selected};
    entries << SelectionMenuEntry{QCoreApplication::translate("DesktopHtmlWidgetView", "Select all"), QString(), [this] { selectAll(); }, true};
    if (m_menuExtender)
        m_menuExtender(entries);
    SelectionMenu::popup(entries, event->globalPos(), this);
    event->accept();
}

// ---- a long page, part by part ----

void DesktopHtmlWidgetView::startMeasuring()
{
    // A pass over every part; batches of an earlier one are dropped as they come.
    m_measuring = Measuring{m_measuring.generation + 1, 0, 0, 0, {}};
    measureParts();
}

void DesktopHtmlWidgetView::measureParts()
{
    // Two batches at a time: the page is whole sooner on two cores, and the
    // window's own work stays small beside them.
    Measuring &pass = m_measuring;
    while (pass.running < 2 && pass.next < m_parts.size()) {
        const int first = pass.next;
        const int count = std::min(kMeasureBatch, m_parts.size() - first);
        pass.next += count;
        ++pass.running;
        QStringList batch;
        for (int i = first; i < first + count; ++i)
            batch << m_parts.slice(i);
        const PageDocumentSetup setup{pageFont(), document()->defaultStyleSheet(), 0, 0};
        const qreal width = m_measuredWidth;
        const quint64 generation = pass.generation;
        using Outcome = WorkerOutcome<std::vector<PagePartInfo>>;
        auto *watcher = new QFutureWatcher<Outcome>(this);
        connect(watcher, &QFutureWatcher<Outcome>::finished, this, [this, watcher, generation, first] {
            watcher->deleteLater();
            if (generation != m_measuring.generation)
                return;
            Outcome outcome = watcher->result();
            if (outcome.failure) {
                showRenderFailure(outcome.failure);
                return;
            }
            --m_measuring.running;
            m_measuring.done.emplace(first, std::move(outcome.value));
            // In order: a part's place depends on the heights of those above it.
            for (auto it = m_measuring.done.begin(); it != m_measuring.done.end() && it->first == m_measuring.applied;
                 it = m_measuring.done.erase(it)) {
                m_measuring.applied += int(it->second.size());
                partsMeasured(it->first, std::move(it->second));
            }
            measureParts();
        });
        watcher->setFuture(submitToWorker(pageWorkers(), [batch, setup, width, first] {
            return measurePageParts(batch, setup, width, first == 0);
        }));
    }
}

void DesktopHtmlWidgetView::partsMeasured(int first, std::vector<PagePartInfo> infos)
{
    const int count = int(infos.size());
    const int known = std::min(first + count, m_parts.measured());
    if (first < known) {
        // Another width: the parts that are out take their new heights.
        m_parts.updateHeights(first, infos);
        editKeepingPlace([&] {
            QTextCursor cursor(document());
            for (int i = first; i < known; ++i) {
                if (m_parts.isLoaded(i))
                    continue;
                cursor.setPosition(m_parts.documentStart(i));
                cursor.setBlockFormat(placeholderFormat(i, m_parts.info(i).height));
            }
        });
    }
    if (known < first + count) {
        if (first == 0 && !infos.empty() && infos.front().text.size() != document()->characterCount() - 1)
            logWarning(QStringLiteral("The first part of the page is not as measured"));
        m_parts.addMeasured(std::vector<PagePartInfo>(std::make_move_iterator(infos.begin() + (known - first)),
                                                      std::make_move_iterator(infos.end())));
        // Below what is there: nothing on screen moves.
        QTextCursor end(document());
        end.movePosition(QTextCursor::End);
        end.beginEditBlock();
        for (int i = std::max(1, known); i < first + count; ++i)
            end.insertBlock(placeholderFormat(i, m_parts.info(i).height), QTextCharFormat());
        end.endEditBlock();
    }
    if (m_parts.isComplete() && m_rendering && m_pacedGeneration == m_renderGeneration) {
        // The worker's trees and the parts measured are gone: their memory goes back.
        releaseFreedMemorySoon();
        finishRender(std::nullopt);
    }
    scheduleWindowUpdate();
}

void DesktopHtmlWidgetView::scheduleWindowUpdate()
{
    if (!m_windowed || m_windowScheduled)
        return;
    m_windowScheduled = true;
    QMetaObject::invokeMethod(this, &DesktopHtmlWidgetView::updateWindow, Qt::QueuedConnection);
}

qreal DesktopHtmlWidgetView::partTop(int part) const
{
    const QTextBlock block = document()->findBlock(m_parts.documentStart(part));
    return document()->documentLayout()->blockBoundingRect(block).top();
}

void DesktopHtmlWidgetView::editKeepingPlace(const std::function<void()> &edit)
{
    // The part at the top of the window keeps its place there, however the
    // parts above it change.
    QScrollBar *bar = verticalScrollBar();
    const int scroll = bar->value();
    const int anchor = m_parts.partAtDocument(blockAtHeight(*document(), scroll).position());
    const qreal offset = scroll - partTop(anchor);
    edit();
    // Lays out what changed, and the scroll range follows.
    document()->documentLayout()->documentSize();
    if (scroll > 0)
        bar->setValue(qRound(partTop(anchor) + offset));
    Q_EMIT windowChanged();
}

void DesktopHtmlWidgetView::updateWindow()
{
    m_windowScheduled = false;
    if (!m_windowed || m_windowStuck || m_parts.measured() == 0)
        return;
    const qreal origin = kDocumentMargin + m_topInset;
    const qreal height = viewport()->height();
    const qreal top = verticalScrollBar()->value() - origin;
    // The parts in the window and a window's height around it.
    const int from = m_parts.partAtHeight(top - height);
    const int shown = m_parts.partAtHeight(top);
    const int to = m_parts.partAtHeight(top + 2 * height);
    std::vector<bool> keep(m_parts.size(), false);
    for (int i = from; i <= to; ++i)
        keep[i] = true;
    // Never out: the first part (the title, set as the page opened), and the
    // ends of the selection, which would collapse.
    keep[0] = true;
    const QTextCursor cursor = textCursor();
    keep[m_parts.partAtDocument(cursor.anchor())] = true;
    keep[m_parts.partAtDocument(cursor.position())] = true;
    int wanted = -1;
    if (m_reveal && m_reveal->anchor.isEmpty() && m_parts.partAtPage(m_reveal->pagePosition) < m_parts.measured())
        keep[m_parts.partAtPage(m_reveal->pagePosition)] = true;
    // One part in per turn, the nearest to the window first.
    for (int i = shown; i <= to && wanted < 0; ++i)
        if (!m_parts.isLoaded(i))
            wanted = i;
    for (int i = shown - 1; i >= from && wanted < 0; --i)
        if (!m_parts.isLoaded(i))
            wanted = i;
    std::vector<int> out;
    for (int i = m_parts.measured() - 1; i > 0; --i)
        if (m_parts.isLoaded(i) && !keep[i])
            out.push_back(i);
    if (wanted >= 0 || !out.empty()) {
        editKeepingPlace([&] {
            for (const int part : out)
                evictPart(part);
            if (wanted >= 0)
                loadPart(wanted);
        });
    }
    applyReveal();
    if (wanted >= 0)
        scheduleWindowUpdate();
}

void DesktopHtmlWidgetView::loadPart(int part)
{
    const int start = m_parts.documentStart(part);
    QTextCursor cursor(document());
    cursor.setPosition(start);
    if (cursor.blockFormat().property(kPartProperty).toInt() != part || cursor.block().length() != 1) {
        // Positions no longer say where parts are: the page stays as it is
        // rather than cut text at the wrong places.
        logWarning(QStringLiteral("Part %1 of the page is not where it should be").arg(part));
        m_windowStuck = true;
        return;
    }
    cursor.beginEditBlock();
    insertPageSlice(cursor, m_parts.slice(part));
    cursor.endEditBlock();
    m_parts.setLoaded(part, true);
    const int end = start + int(m_parts.info(part).text.size());
    if (cursor.position() != end) {
        logWarning(QStringLiteral("Part %1 of the page came in at another length").arg(part));
        m_windowStuck = true;
    }
    unframeInlinePictures(*document(), start, end);
}

void DesktopHtmlWidgetView::evictPart(int part)
{
    const int start = m_parts.documentStart(part);
    QTextCursor cursor(document());
    cursor.beginEditBlock();
    cursor.setPosition(start);
    cursor.setPosition(start + int(m_parts.info(part).text.size()), QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    cursor.setBlockFormat(placeholderFormat(part, m_parts.info(part).height));
    cursor.setBlockCharFormat(QTextCharFormat());
    cursor.endEditBlock();
    m_parts.setLoaded(part, false);
}

void DesktopHtmlWidgetView::applyReveal()
{
    if (!m_reveal)
        return;
    int position = m_reveal->pagePosition;
    if (!m_reveal->anchor.isEmpty()) {
        const auto part = m_parts.partOfAnchor(m_reveal->anchor);
        if (!part) {
            if (m_parts.isComplete())
                m_reveal.reset();
            return;
        }
        position = m_parts.pageStart(*part);
    }
    const int part = m_parts.partAtPage(position);
    if (part >= m_parts.measured())
        return;
    QScrollBar *bar = verticalScrollBar();
    if (!m_parts.isLoaded(part)) {
        // Scrolled there, the part comes in with the window.
        bar->setMaximum(std::max(bar->maximum(), qRound(partTop(part))));
        bar->setValue(qRound(partTop(part)));
        scheduleWindowUpdate();
        return;
    }
    const Reveal reveal = *std::exchange(m_reveal, std::nullopt);
    if (!reveal.anchor.isEmpty()) {
        scrollToAnchor(reveal.anchor);
    } else if (reveal.fraction) {
        // Its block at the top, as far into it as the reader was.
        const QTextBlock block = document()->findBlock(*m_parts.toDocument(position));
        const QRectF rect = document()->documentLayout()->blockBoundingRect(block);
        bar->setValue(qRound(rect.top() + *reveal.fraction * rect.height()));
    } else {
        scrollIntoView(*m_parts.toDocument(position));
    }
    releaseFrame();
}

QList<PageMatch> DesktopHtmlWidgetView::findOnPage(const QString &needle) const
{
    return m_windowed ? m_parts.find(needle) : findInPage(*document(), needle);
}

int DesktopHtmlWidgetView::pagePositionAtTop() const
{
    const int position = blockAtHeight(*document(), verticalScrollBar()->value()).position();
    return m_windowed ? m_parts.toPage(position) : position;
}

QTextCursor DesktopHtmlWidgetView::documentCursor(const PageMatch &match) const
{
    const std::optional<int> start = m_windowed ? m_parts.toDocument(match.position) : match.position;
    if (!start)
        return {};
    QTextCursor cursor(document());
    cursor.setPosition(*start);
    cursor.setPosition(*start + match.length, QTextCursor::KeepAnchor);
    return cursor;
}

void DesktopHtmlWidgetView::revealOnPage(int pagePosition)
{
    if (!m_windowed) {
        // The whole page is the document.
        scrollIntoView(pagePosition);
        return;
    }
    m_reveal = Reveal{pagePosition, std::nullopt, {}};
    applyReveal();
}

void DesktopHtmlWidgetView::scrollIntoView(int documentPosition)
{
    QTextCursor cursor(document());
    cursor.setPosition(std::clamp(documentPosition, 0, document()->characterCount() - 1));
    const QRect rect = cursorRect(cursor);
    if (rect.top() >= 0 && rect.bottom() < viewport()->height())
        return;
    // A third of the way down, where the eye looks first.
    QScrollBar *bar = verticalScrollBar();
    bar->setValue(bar->value() + rect.top() - viewport()->height() / 3);
}

void DesktopHtmlWidgetView::revealAnchor(const QString &name)
{
    if (!m_windowed) {
        scrollToAnchor(name);
        return;
    }
    m_reveal = Reveal{0, std::nullopt, name};
    applyReveal();
}

} // namespace quillion::features
