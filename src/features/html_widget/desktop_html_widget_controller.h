#pragma once

#include "features/html_widget/html_document.h"
#include "features/html_widget/html_widget_controller.h"
#include "utils/html_styles.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <optional>

namespace quillion::utils {
class Debouncer;
}
namespace quillion { using namespace utils; }

namespace quillion::features {

// The one 300 ms debouncer shared by link taps and selection reports of every
// page: a run on it, from either side, cancels whatever the other scheduled.
Debouncer &htmlWidgetDebouncer();

// The outcome of the view's pass (init, highlightSearch, fixHtml) worked out
// in one go, anywhere (long bodies are prepared on a worker).
struct PreparedHtml {
    QString html;
    HtmlDocument document;
    QString state;
    // A long page keeps no tree (about 20 bytes of it per byte of HTML), only
    // what link taps need: the hrefs of its anchors by id.
    std::optional<QHash<QString, QStringList>> anchors;
    void keepAnchorsOnly();
};

// Prepares a body for display and keeps what link taps and selections need.
// State: the prepared HTML ("" until the view's first pass).
class DesktopHtmlWidgetController : public QObject, public HtmlWidgetController {
    Q_OBJECT
public:
    using ScrollListener = std::function<void(const QString &anchorId)>;

    explicit DesktopHtmlWidgetController(int id, QObject *parent = nullptr);
    ~DesktopHtmlWidgetController() override;

    int id() const { return m_id; }
    const QString &state() const { return m_state; }
    const QString &html() const { return m_html; }
    // The body's tree; empty for a page that kept only its anchors.
    const HtmlDocument &document() const { return m_document; }
    // The hrefs of the anchors with this id, in document order.
    QStringList anchorHrefs(const QString &id) const;

    // The view's pass, in this order: init, highlightSearch (only while the
    // search destination is shown), fixHtml.
    void init(const QString &html);
    void highlightSearch(const std::optional<QString> &query);
    void fixHtml(const HtmlThemeColors &colors);
    // The same pass as a pure function; `highlight` says whether the search
    // destination is shown (highlightSearch runs then, even without a query).
    static PreparedHtml prepare(const QString &html, bool highlight, const std::optional<QString> &query,
                                const HtmlThemeColors &colors);
    // Takes a prepared pass as the controller's own, as if it had run here.
    void adopt(PreparedHtml prepared);
    static QString addImageToBullet(const QString &className, const QString &html, const QString &image);

    // Reports the page's selection (none: cleared) to onSelectionChanged.
    void setSelection(const std::optional<QString> &text);
    // What a new mark would cover: the selected text with link text, and
    // which of its matches in the body the page has selected.
    void setSelectionToMark(const std::optional<QString> &text, int occurrence);
    std::optional<QString> selectionToMark() const override { return m_markText; }

    // Listeners are called in the order they were added; one whose context
    // object is gone is dropped.
    void addScrollListener(ScrollListener listener, QObject *context = nullptr);
    void scrollTo(const QString &anchorId) override;
    std::optional<QString> pendingScrollTarget() const { return m_pendingScrollTarget; }
    int scrollListenerCount() const { return int(m_scrollListeners.size()); }

    QCoro::Task<std::optional<QString>> addAnnotation(QString storedBody, Annotation annotation) override;
    QCoro::Task<std::optional<QString>> removeAnnotation(QString storedBody, Annotation annotation) override;

    void dispose();

Q_SIGNALS:
    void changed();

private:
    struct Listener {
        ScrollListener callback;
        QPointer<QObject> context;
        bool hasContext = false;
    };
    void setState(QString state);

    const int m_id;
    QString m_state;
    QString m_html;
    HtmlDocument m_document;
    std::optional<QHash<QString, QStringList>> m_anchors;
    std::vector<Listener> m_scrollListeners;
    std::optional<QString> m_pendingScrollTarget;
    std::optional<QString> m_markText;
    int m_markOccurrence = 0;
};

} // namespace quillion::features

namespace quillion {
using namespace features;
}
