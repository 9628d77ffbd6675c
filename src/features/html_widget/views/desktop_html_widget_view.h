#pragma once

#include "features/html_widget/html_render_adapter.h"
#include "features/html_widget/link_router.h"
#include "features/html_widget/page_parts.h"
#include "utils/memory_release.h"

#include <QPointer>
#include <QTextBrowser>
#include <functional>
#include <map>
#include <memory>
#include <optional>

class QLabel;
class QTimer;
class QProgressBar;
class QTextDocument;

namespace quillion::features {
class DesktopHtmlWidgetController;
class LayoutPacer;
class HtmlWidgetController;
class FindingContext;
struct SelectionMenuEntry;

// Prepares a topic or reference body with its controller and shows it in a
// QTextBrowser. Links: one click opens in place after 300 ms, a second click
// within those 300 ms opens on a new tab at once; "reference:N" and numbers
// that are no topic show the reference; "#id" follows the href of the anchor
// with that id. A press on a link never starts a selection, and link text is
// left out of the reported and copied selection.
class DesktopHtmlWidgetView : public QTextBrowser {
    Q_OBJECT
public:
    using ControllerCallback = std::function<void(std::shared_ptr<HtmlWidgetController>)>;
    // Adds the page's own entries to the selection menu.
    using MenuExtender = std::function<void(QList<SelectionMenuEntry> &entries)>;

    DesktopHtmlWidgetView(FindingContext &context, std::shared_ptr<DesktopHtmlWidgetController> controller, QString html,
                          ControllerCallback onHtmlWidgetControllerCreated = {}, QWidget *parent = nullptr);
    ~DesktopHtmlWidgetView() override;

    const std::shared_ptr<DesktopHtmlWidgetController> &controller() const { return m_controller; }
    const QString &sourceHtml() const { return m_html; }
    void setSourceHtml(const QString &html);
    // Space above the text that scrolls with it (room for a floating toolbar).
    void setTopInset(int inset);
    void setMenuExtender(MenuExtender extender) { m_menuExtender = std::move(extender); }
    // Where clicked topic and reference links lead; the host decides.
    void setLinkTargets(LinkRouter::Targets targets) { m_router = LinkRouter(std::move(targets)); }
    // The search term to mark on the page (none: the page is prepared
    // without the search pass); the host decides, from the search that ran.
    void setHighlightQuery(std::optional<QString> query);
    const std::optional<QString> &highlightQuery() const { return m_highlight; }
    // The first page drawn with a term marked scrolls to its first mark
    // (opened from a search result); later terms only mark.
    void setRevealFirstHit(bool reveal) { m_revealFirstHit = reveal; }

    // The page's text from the end of the title heading to the selection
    // start, for telling apart repeated passages; updates the controller's
    // selection to mark.
    void updateSelectionToMark();
    // The selection as reported: blocks joined by single spaces, link text
    // and pictures left out. Empty when nothing is selected.
    QString reportedSelection() const;

    // Link handling, reachable for keyboard activation and tests.
    bool onTapUrl(const QString &url);
    bool openUrl(const QString &url, bool newTab);
    std::optional<int> tapCounter() const { return m_tapCounter; }

    // Times the prepared HTML was put on screen.
    int renderCount() const { return m_renderCount; }
    bool isRendering() const { return m_rendering; }

    // What turns the prepared state into the HTML the page shows; tests
    // replace it to make rendering fail. Empty restores the real one.
    using Renderer = std::function<QString(const QString &preparedHtml, const HtmlRenderOptions &options)>;
    static void setRendererForTests(Renderer render);
    // Size of the slices a long page is parsed in, on a worker; 0 takes the
    // one-piece path instead: preparation on this thread, no preview, the
    // page's HTML set at once here (for comparing the two in the benchmark).
    static void setSliceSize(qsizetype size);
    // Bodies from this size on keep only the parts of the page near the
    // window in the document (for tests; 0 restores the default).
    static void setWindowedSize(qsizetype size);
    bool isWindowed() const { return m_windowed; }
    const PageParts &pageParts() const { return m_parts; }

    // Positions in the whole page, as if all of it were in the document.
    QList<PageMatch> findOnPage(const QString &needle) const;
    int pagePositionAtTop() const;
    // The match as a cursor in the document; null while its part is out.
    QTextCursor documentCursor(const PageMatch &match) const;
    // Scrolls a page position into view, a third of the way down, unless it
    // is in view already.
    void revealOnPage(int pagePosition);
    void revealAnchor(const QString &name);

    // The failure the page shows instead of the body, empty while all is well.
    const QString &renderFailure() const { return m_renderFailure; }

    QVariant loadResource(int type, const QUrl &name) override;
    QSize sizeHint() const override;

Q_SIGNALS:
    // The whole page is on screen (anchors, find and marks see all of it).
    void rendered();
    // The first screen of the page is shown; a long page follows in slices.
    void firstScreenShown();
    // Parts of a long page came into or went out of the document.
    void windowChanged();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    QMimeData *createMimeDataFromSelection() const override;
    void resizeEvent(QResizeEvent *event) override;

private:
    static Renderer &renderer();
    void showRenderFailure(std::exception_ptr failure);
    QString m_renderFailure;
    bool tapUrl(const QString &url, QStringList &followed);
    bool linkTapCallback(const QString &url);
    void preparationPass();
    void showPreview(bool searching, const HtmlThemeColors &colors);
    void showProgress();
    void scheduleRender();
    void showFirstHit();
    void render();
    void applyRendered(const QString &html);
    void adoptDocument(QTextDocument *built, quint64 generation, PageParts parts = {});
    void startMeasuring();
    void measureParts();
    void partsMeasured(int first, std::vector<PagePartInfo> infos);
    void scheduleWindowUpdate();
    void updateWindow();
    void editKeepingPlace(const std::function<void()> &edit);
    qreal partTop(int part) const;
    void loadPart(int part);
    void evictPart(int part);
    void applyReveal();
    // Scrolls a position of the document into view, unless it is.
    void scrollIntoView(int documentPosition);
    void layoutAdvanced();
    void layoutCompleted();
    void finishRender(std::optional<int> scroll);
    void restorePlaceWhenReached();
    void holdFrame();
    void applyPendingFont();
    void releaseFrame();
    void applyFrameInsets();
    void applyZoom();
    void applyPagePalette();
    void applyTheme();
    // The block at the top of the page and how far into it the page is scrolled.
    struct TopPlace {
        int block = 0;
        double fraction = 0;
        // The block's start in the whole page.
        int pagePosition = 0;
        bool windowed = false;
    };
    TopPlace topPlace() const;
    void restoreTopPlace(const TopPlace &place);
    void reportSelection();
    int bodyStart() const;

    FindingContext &m_registry;
    LinkRouter m_router;
    std::shared_ptr<DesktopHtmlWidgetController> m_controller;
    QString m_html;
    ControllerCallback m_onCreated;
    MenuExtender m_menuExtender;
    std::optional<QString> m_highlight;
    // The query highlighted by the last pass (two characters or more).
    std::optional<QString> m_highlightedQuery;
    bool m_revealFirstHit = false;
    bool m_prepared = false;
    bool m_renderScheduled = false;
    bool m_rendering = false;
    // Freed memory is handed back once the page is whole, not while it builds.
    std::optional<MemoryReleaseHold> m_memoryHold;
    quint64 m_renderGeneration = 0;
    QString m_renderedState;
    int m_renderCount = 0;
    int m_topInset = 0;
    std::optional<int> m_tapCounter;
    QString m_pressedAnchor;
    QProgressBar *m_progress;
    std::optional<TopPlace> m_keepTop;
    LayoutPacer *m_pacer = nullptr;
    quint64 m_pacedGeneration = 0;
    quint64 m_prepareGeneration = 0;
    bool m_firstScreenSignalled = false;
    bool m_fontPending = false;
    QLabel *m_heldFrame = nullptr;
    int m_wheelZoom = 0;
    // A long page: its parts, which of them are in the document, and a place
    // to show once its part is in.
    PageParts m_parts;
    bool m_windowed = false;
    struct Measuring {
        quint64 generation = 0;
        // Next part to send, next to take in, batches running, and batches
        // back before those above them.
        int next = 0;
        int applied = 0;
        int running = 0;
        std::map<int, std::vector<PagePartInfo>> done;
    };
    Measuring m_measuring;
    qreal m_measuredWidth = 0;
    bool m_windowScheduled = false;
    // Set if a part did not come in where the parts say: no more edits.
    bool m_windowStuck = false;
    QTimer *m_remeasure = nullptr;
    struct Reveal {
        int pagePosition = 0;
        // Where it goes: at the top, this far into its block; or a third down.
        std::optional<double> fraction;
        QString anchor;
    };
    std::optional<Reveal> m_reveal;
};

} // namespace quillion::features

namespace quillion {
using namespace features;
}
