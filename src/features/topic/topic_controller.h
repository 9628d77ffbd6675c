#pragma once

#include <QFuture>
#include "features/annotations/annotation.h"
#include "features/topic/topic_state.h"
#include "utils/navigation.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPageLayout>

class QPagedPaintDevice;
#include <memory>

namespace quillion::utils {
class AssetLoader;
}
namespace quillion { using namespace utils; }

namespace quillion::features {
class AnnotationsService;
class HtmlWidgetController;
class PrintServer;
class TopicService;

// Completes once, with success or not; waiters resume either way.
class OneShotCompletion : public QObject {
    Q_OBJECT
public:
    bool isDone() const { return m_done; }
    bool succeeded() const { return m_succeeded; }
    void complete(bool success)
    {
        if (m_done)
            return;
        m_done = true;
        m_succeeded = success;
        Q_EMIT finished();
    }
    // Resumes the waiters, answering whether it succeeded.
    QCoro::Task<bool> wait();

Q_SIGNALS:
    void finished();

private:
    bool m_done = false;
    bool m_succeeded = false;
};

// One per topic id, shared by every tab showing the topic: loads the topic
// and its annotations, keeps the selection, serves the print document.
class TopicController : public QObject, public NavigationController {
    Q_OBJECT
public:
    struct Services {
        EventBus *eventBus;
        AnnotationsService *annotationsService;
        TopicService *topicService;
        AssetLoader *assets;
        QString websiteName;
    };

    TopicController(int topicId, Services services, QObject *parent = nullptr);
    ~TopicController() override;

    int topicId() const { return m_topicId; }
    const TopicState &state() const { return m_state; }
    std::optional<Topic> topic() const { return m_state.topic.valueOrNull(); }
    // Completes when the first load ends, or when the controller goes first;
    // outlives the controller, so a waiter never holds it alive.
    std::shared_ptr<OneShotCompletion> firstLoad() const { return m_topicLoaded; }
    // The print document, made once when first asked for (by the browser or a
    // PDF), off the UI thread.
    QFuture<QString> printDocument() const;
    // The same, waited for; for tests.
    const QString &printHtml() const;
    bool isPrintServerRunning() const;

    // Opens the print document in the system's browser once it is served;
    // when no browser starts, an error snack bar offers the PDF instead.
    QCoro::Task<void> print();
    // Writes the print document as a PDF file (A4); a snack bar reports the outcome.
    QCoro::Task<void> savePdf(QString path);
    // Paints the print document on a printer the reader chose (the system's
    // print dialog); a snack bar reports the outcome.
    QCoro::Task<void> printOn(std::shared_ptr<QPagedPaintDevice> printer);
    // The paper's page: A4, portrait, margins for the binding and the page line.
    static QPageLayout paperLayout();
    // A file name for the PDF: the title without characters file systems refuse.
    QString suggestedPdfName() const;

    void onHtmlWidgetControllerCreated(std::shared_ptr<HtmlWidgetController> controller);
    std::shared_ptr<HtmlWidgetController> htmlWidgetController() const { return m_htmlWidgetController.lock(); }

    // Applied once the topic has loaded (never if it fails to load).
    QCoro::Task<void> onSelectionChanged(QString text);

    // Removes the first stored annotation covering this one, or stores it as
    // new, and rewrites the stored body. True when anything changed.
    QCoro::Task<bool> addOrRemoveAnnoation(Annotation annotation);
    // The menu's way in: marks (or unmarks) the current selection with this
    // type; failures and a selection that cannot be marked end in a snack bar.
    QCoro::Task<void> annotateSelection(AnnotationType type);
    // Removes a stored annotation; failures end in a snack bar.
    QCoro::Task<void> removeAnnotation(Annotation annotation);

    void scrollTo(const QString &anchorId);

    // Closes the print server; the provider calls it when the last view lets go.
    void dispose();

Q_SIGNALS:
    void stateChanged();
    // The reader asked for a PDF from outside the page (a snack bar's button);
    // a page showing this topic asks where to save it.
    void pdfRequested();

protected:
    QString controllerName() const override { return QStringLiteral("TopicController"); }

private:
    // Releases the next annotation toggle when the current one ends, however it ends.
    struct ToggleDone {
        std::shared_ptr<OneShotCompletion> completion;
        ~ToggleDone();
    };
    std::shared_ptr<OneShotCompletion> m_lastToggle;

    // Reads the topic and its marks; run at creation and again after every
    // content update, when only the newest read is kept.
    QCoro::Task<void> load();
    // The print document, composed if printing was never prepared.
    QCoro::Task<QString> paperHtml();
    void preparePrinting(const Topic &topic);
    void setState(TopicState state);
    QCoro::Task<void> toggle(Annotation annotation, bool reportUnplaced);

    const int m_topicId;
    Services m_services;
    TopicState m_state;
    std::weak_ptr<HtmlWidgetController> m_htmlWidgetController;
    std::shared_ptr<OneShotCompletion> m_topicLoaded = std::make_shared<OneShotCompletion>();
    std::unique_ptr<PrintServer> m_server;
    // What the print document is made of, kept from the load.
    struct PrintSource {
        QString title, body, css;
    };
    std::optional<PrintSource> m_printSource;
    mutable std::optional<QFuture<QString>> m_printDocument;
    mutable std::optional<QString> m_printHtml;
    quint64 m_loadGeneration = 0;
    EventSubscription m_updates;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace quillion::features

namespace quillion {
using namespace features;
}
