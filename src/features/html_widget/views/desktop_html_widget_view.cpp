#include "features/html_widget/views/desktop_html_widget_view.h"
#include "features/search_list/finding_context.h"
#include "features/annotations/annotation_html.h"
#include "features/home/home_controller.h"
#include "features/html_widget/desktop_html_widget_controller.h"
#include "features/html_widget/html_prepare.h"
#include "features/html_widget/html_render_adapter.h"
#include "features/html_widget/page_document.h"
#include "features/html_widget/page_find.h"
#include "features/html_widget/views/layout_pacer.h"
#include "features/html_widget/page_zoom.h"
#include "features/html_widget/views/selection_menu.h"
#include "features/search_list/search_list_controller.h"
#include "features/search_list/search_list_provider.h"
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
#include <QAbstractEventDispatcher>
#include <QAbstractTextDocumentLayout>
#include <QTextCursor>
#include <QTextBlock>
#include <QTextFrame>
#include <QThread>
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
};

bool isLink(const QTextCharFormat &format) { return format.isAnchor() && !format.anchorHref().isEmpty(); }

QString pageText(QString text)
{
    text.replace(QChar::ParagraphSeparator, QLatin1Char(' '));
    text.replace(QChar::LineSeparator, QLatin1Char(' '));
    text.remove(QChar::ObjectReplacementCharacter);
    return text.simplified();
}

}

DesktopHtmlWidgetView::DesktopHtmlWidgetView(FindingContext &registry,
                                             std::shared_ptr<DesktopHtmlWidgetController> controller, QString html,
                                             ControllerCallback onHtmlWidgetControllerCreated, QWidget *parent)
    : QTextBrowser(parent), m_registry(registry), m_controller(std::move(controller)), m_home(registry.homeController()),
      m_html(std::move(html)), m_onCreated(std::move(onHtmlWidgetControllerCreated))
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

    m_pacer = new LayoutPacer(this);
    connect(m_pacer, &LayoutPacer::advanced, this, &DesktopHtmlWidgetView::layoutAdvanced);
    connect(m_pacer, &LayoutPacer::completed, this, &DesktopHtmlWidgetView::layoutCompleted);

    connect(this, &QTextBrowser::anchorClicked, this, [this](const QUrl &url) { onTapUrl(url.toString()); });
    connect(this, &QTextEdit::selectionChanged, this, &DesktopHtmlWidgetView::reportSelection);
    connect(m_controller.get(), &DesktopHtmlWidgetController::changed, this, &DesktopHtmlWidgetView::scheduleRender);
    connect(&PageZoom::instance(), &PageZoom::changed, this, &DesktopHtmlWidgetView::applyZoom);
    connect(&AppTheme::notifier(), &ThemeNotifier::changed, this, &DesktopHtmlWidgetView::applyTheme);

    // The search highlight follows the query while the search destination is shown.
    const auto queryMayHaveChanged = [this] {
        if (m_prepared && effectiveQuery() != m_lastQuery)
            preparationPass();
    };
    connect(m_home.get(), &HomeController::stateChanged, this, queryMayHaveChanged);
    SearchListControllerProvider *search = &m_registry.searchController();
    const auto watchSearch = [this, search, queryMayHaveChanged] {
        disconnect(m_searchConnection);
        m_searchConnection = connect(search->controller().get(), &SearchListController::stateChanged, this,
                                     queryMayHaveChanged);
    };
    connect(search, &SearchListControllerProvider::changed, this, [watchSearch, queryMayHaveChanged] {
        watchSearch();
        queryMayHaveChanged();
    });
    watchSearch();

    // The first frame shows an empty body; the prepared one follows.
    QTimer::singleShot(0, this, [this] { preparationPass(); });
}

namespace {

// A long page's document is hundreds of thousands of blocks: freeing them
// holds a thread for a third of a second, so another thread does it. Nothing
// may reach the document from the event loop meanwhile: its layout's timers
// and any event still queued for either go first. (Moving it to no thread
// would do the same, but visits every list and frame object of the page:
// 40 ms for 5 MB.)
void disposeDocument(QTextDocument *document)
{
    if (QCoreApplication::closingDown()) {
        delete document;
        return;
    }
    document->setParent(nullptr);
    QAbstractTextDocumentLayout *layout = document->documentLayout();
    if (QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance()) {
        dispatcher->unregisterTimers(layout);
        dispatcher->unregisterTimers(document);
    }
    QCoreApplication::removePostedEvents(layout);
    QCoreApplication::removePostedEvents(document);
    freeInBackground([document] { delete document; });
}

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

std::optional<QString> DesktopHtmlWidgetView::effectiveQuery() const
{
    if (!m_home || m_home->state().navigationRailIndex != 1)
        return std::nullopt;
    const auto &search = m_registry.searchController().controller();
    if (!search || search->currentQuery().isEmpty())
        return std::nullopt;
    return search->currentQuery();
}

void DesktopHtmlWidgetView::preparationPass()
{
    m_prepared = true;
    m_lastQuery = effectiveQuery();
    if (m_onCreated)
        m_onCreated(m_controller);
    const bool searching = m_home && m_home->state().navigationRailIndex == 1;
    m_highlightedQuery.reset();
    if (searching && m_lastQuery && m_lastQuery->size() >= 2)
        m_highlightedQuery = m_lastQuery;
    const quint64 generation = ++m_prepareGeneration;
    const HtmlThemeColors colors = renderOptions().colors;
    if (gSliceSize <= 0 || m_html.size() < kBackgroundRenderSize) {
        m_controller->init(m_html);
        if (searching)
            m_controller->highlightSearch(m_lastQuery);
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
    watcher->setFuture(submitToWorker(nullptr, [html = m_html, searching, query = m_lastQuery, colors] {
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
        html = renderer()(DesktopHtmlWidgetController::prepare(head, searching, m_lastQuery, colors).state,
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
    return {block.blockNumber(), rect.height() > 0 ? std::clamp(scrolled / rect.height(), 0.0, 1.0) : 0.0};
}

void DesktopHtmlWidgetView::restoreTopPlace(const TopPlace &place)
{
    const QTextBlock block = document()->findBlockByNumber(place.block);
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
            adoptDocument(outcome.value->document.release(), generation);
        else
            applyRendered(outcome.value->html);
    });
    const qsizetype sliceSize = gSliceSize;
    const bool custom = gCustomRenderer;
    const PageDocumentSetup setup{pageFont(), document()->defaultStyleSheet(), kDocumentMargin, qreal(m_topInset)};
    QThread *target = thread();
    watcher->setFuture(submitToWorker(nullptr, [state, options, render, sliceSize, custom, setup, target] {
        auto page = std::make_shared<BuiltPage>();
        if (sliceSize <= 0) {
            page->html = render(state, options);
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

void DesktopHtmlWidgetView::adoptDocument(QTextDocument *built, quint64 generation)
{
    m_renderFailure.clear();
    // The reader's place is kept by its paragraph. A page already drawn in
    // full stays on screen, held still, until the new one is laid out down to
    // that place: the reader never sees it start again from the top.
    if (!m_keepTop && verticalScrollBar()->value() > 0)
        m_keepTop = topPlace();
    if (m_keepTop && m_renderCount > 0)
        holdFrame();
    // The editor deletes the document it made itself; an earlier page is ours.
    QTextDocument *previous = document();
    const bool ownPrevious = previous->parent() == this;
    // Its parent gives it the view's resources (loadResource) and its lifetime.
    built->setParent(this);
    built->documentLayout()->setPaintDevice(viewport());
    m_pacer->watch(nullptr);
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
}

void DesktopHtmlWidgetView::layoutAdvanced()
{
    restorePlaceWhenReached();
}

void DesktopHtmlWidgetView::layoutCompleted()
{
    // The whole page: anchors, find and marks see all of it now.
    if (m_rendering && m_pacedGeneration == m_renderGeneration)
        finishRender(std::nullopt);
}

void DesktopHtmlWidgetView::restorePlaceWhenReached()
{
    if (!m_keepTop)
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
        m_controller->addScrollListener([this](const QString &id) { scrollToAnchor(id); }, this);
    }
    Q_EMIT rendered();
}

// A page opened from the search results shows its first highlighted hit, once
// per query (it may lie far down, in a table).
void DesktopHtmlWidgetView::showFirstHit()
{
    if (!m_highlightedQuery || m_highlightedQuery == m_hitShownFor)
        return;
    m_hitShownFor = m_highlightedQuery;
    const QTextCursor hit = document()->find(*m_highlightedQuery);
    if (hit.isNull())
        return;
    const QRect r = cursorRect(hit);
    if (r.top() >= 0 && r.bottom() < viewport()->height())
        return;
    QScrollBar *bar = verticalScrollBar();
    bar->setValue(bar->value() + r.top() - viewport()->height() / 3);
}

void DesktopHtmlWidgetView::resizeEvent(QResizeEvent *event)
{
    QTextBrowser::resizeEvent(event);
    m_progress->setGeometry(0, 0, viewport()->width(), m_progress->height());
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
    QStringList parts;
    for (QTextBlock block = document()->findBlock(start); block.isValid() && block.position() < end;
         block = block.next()) {
        QString part;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const int from = std::max(fragment.position(), start);
            const int to = std::min(fragment.position() + fragment.length(), end);
            if (from >= to || isLink(fragment.charFormat()))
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
    const QString selected = cursor.selectedText();
    QTextCursor before(document());
    const int from = std::min(bodyStart(), cursor.selectionStart());
    before.setPosition(from);
    before.setPosition(cursor.selectionStart(), QTextCursor::KeepAnchor);
    const int occurrence = annotationOccurrence(before.selectedText(), selected);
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

} // namespace quillion::features
