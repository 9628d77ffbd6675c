#pragma once

#include "app/registry.h"
#include "test_support.h"

#include <QDesktopServices>
#include <QObject>
#include <QUrl>
#include <QWidget>
#include <memory>

using namespace quillion;

namespace quillion::features { class DesktopHtmlWidgetView; }
namespace quillion::features { class HomeController; }
namespace quillion::features { class TopicView; }

// A scratch application with its database open, a home controller ready to
// open tabs, and a window to put pages in.
struct TopicFixture {
    explicit TopicFixture(const QString &extraSql = {});
    ~TopicFixture();
    void start();    // a new registry over the same files
    void shutDown(); // pages and registry gone, files kept

    // A topic page in the window, once its body is on screen.
    TopicView *showTopic(int topicId, QSize size = {900, 700});
    // The page's text view, rendered.
    static DesktopHtmlWidgetView *htmlView(TopicView *view);
    QString tabs() const; // "[1 2*] [3*]"
    QString storedBody(int topicId);

    TestApp app;
    std::unique_ptr<Registry> registry;
    std::unique_ptr<QObject> ticker;
    std::shared_ptr<HomeController> home;
    std::unique_ptr<QWidget> window;
};

// Text selected in the view from `first` to the end of `last` (first match after it).
void selectText(DesktopHtmlWidgetView *view, const QString &first, const QString &last);
// Centre of the first occurrence of text, in viewport coordinates.
QPoint pointOf(DesktopHtmlWidgetView *view, const QString &text);
// Lets the work already queued for the event loop run (timers of no delay,
// posted events), for checks that something did not happen.
void runQueuedWork();

class TopicCoreTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void annotationsFindCoveringElements();
    void annotationRecords();
    void printDocument();
    void topicStateWaitsForTheTopic();
    void unreadableTopicShowsNoDataFound();
    void unknownAnnotationKindIsLeftOut();
    void markAndRowAreWrittenTogether();
    void scrollRequestsWaitForAListener();
};

class PrintServerTest : public QObject {
    Q_OBJECT
private slots:
    void floodOfIdleConnectionsLeavesRoomForTheBrowser();
    void silentAndSlowClientsTimeOut();
    void requestBodiesAreRefused();
    void onlyItsOwnHostIsAnswered();
    void servedDocumentRunsNothingFromTheBody();
};

class TopicPageTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void linkClicks_data();
    void linkClicks();
    void doubleClickThenSingleClickAgain();
    void referenceDialogHasItsOwnController();
    void longReferenceScrollsAboveClose();
    void printServerAnswersAndClosesWithTheLastTab();
    void textStartsBelowTheToolbar();
    void sameTopicKeepsOnePageCopy();
    void printingImpossibleWithoutStyleSheet();
    void selectionReportsAndMenu();
    void toolbarNotesAndLookUp();
    void annotationRoundTrip();
    void twoTogglesAtOnceKeepBothMarks();
    void largeBodyRendersAndShowsRenderFailures();
    void hostileBodiesOpenWhole();
    void markWithoutRowCanBeRemoved();
    void removeEntriesNameTheirPassage();
    void noBrowserOffersPdf();
    void backAndForwardRestoreTheReadingPlace();
    void tabsComeBackAfterARestart();
    void openedFromSearchShowsTheFirstHit();
    void searchTermFollowsTheSearchThatRan();
    void referenceAndDataTextStayOutOfTheSelection();
    void screenshots();

private:
    std::unique_ptr<TopicFixture> m_f;
};

// Receives the addresses the application asks the system to open.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    ~UrlCatcher() override
    {
        for (const QString &scheme : std::as_const(m_schemes))
            QDesktopServices::unsetUrlHandler(scheme);
    }
    void listen(const QStringList &schemes)
    {
        m_schemes = schemes;
        for (const QString &scheme : schemes)
            QDesktopServices::setUrlHandler(scheme, this, "open");
    }
    QList<QUrl> urls;
public slots:
    void open(const QUrl &url) { urls << url; }

private:
    QStringList m_schemes;
};

class ReaderComfortTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void findCountsOnlyVisibleText();
    void findStepsWrapScrollAndEscapeClears();
    void zoomKeepsTopParagraphAndPersists();
    void themeSwitchKeepsPlaceAndRecolours();
    void findBarScreenshots();
    void largeBodyArrivesWholeWithAnchorsAndMarks();
    void bigPageKeepsItsPlaceWhenRedrawn();
    void longPageHoldsOnlyPartsNearTheWindow();
    void paintsWhilePagesPartsAndMarksChange_data();
    void paintsWhilePagesPartsAndMarksChange();

private:
    std::unique_ptr<TopicFixture> m_f;
};
