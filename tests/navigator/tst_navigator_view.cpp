/*
 * Drives the navigator as a reader would, over a full registry with scratch storage and the
 * pictures of the source tree. A test builds a Shown, which sets up a TestContext and then a
 * visible NavigatorView on it; taps and keys go to the carousel or to the current page's ImageMap,
 * and results are read from the page controller, the home state and the recorded searches. The
 * page number changes at once while the slide still runs, so tests wait for settled() before they
 * look at which pages are visible. Two table tests need no window and check the picture data
 * alone.
 */
#include "tst_navigator.h"
#include "app/registry.h"
#include "features/home/home_controller.h"
#include "features/navigator/navigator_view_image.h"
#include "features/navigator/views/navigator_view.h"
#include "shared/services/local_storage.h"
#include "test_runner.h"
#include "test_support.h"
#include "utils/event_bus.h"
#include "features/home/home_events.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QMouseEvent>
#include <QSet>
#include <QTest>
#include <memory>

using namespace quillion::features;
using quillion::shared::ImageMap;

namespace {

// The application's registry over scratch files, reading the shipped pictures;
// searches handed to the search destination are recorded.
struct TestContext {
    // options() reads app, so app has to be declared, and thus built, before registry.
    TestContext() : registry(std::make_unique<Registry>(options()))
    {
        waitTask(registry->localStorage().init());
        // Later checks rely on browse ending up at rail index 0 and search at index 1.
        for (const char *key : {"browse", "search"})
            registry->homePlugins().addDestination({QString::fromLatin1(key), {U'x', true, QString(), QString()}, {}, {}, {}, {}});
        // Takes the place of a real search under the same key. The lambda holds this, so the
        // context must stay where it was built.
        registry->homePlugins().provideSearch(QStringLiteral("search"), [this](const QString &q) { searches << q; });
        home = registry->homeController();
    }
    Registry::Options options() const
    {
        Registry::Options o = app.options();
        // Picture paths are relative ("assets/navigator_images/..."), so they are resolved from
        // the source folder.
        o.assetsRoot = QStringLiteral(QUILLION_SOURCE_DIR);
        return o;
    }
    EventBus &eventBus() { return registry->eventBus(); }

    TestApp app;
    std::unique_ptr<Registry> registry;
    std::shared_ptr<HomeController> home;
    QStringList searches;
};

// The view uses the context's registry, so context is declared first: it is built before the view
// and destroyed after it.
struct Shown {
    TestContext context;
    NavigatorView view{*context.registry, nullptr, 1};
    explicit Shown(QSize size = QSize(1280, 760))
    {
        view.resize(size);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
    }
    // The cast is there because controller() is asked for on a const Shown.
    int page() const { return const_cast<NavigatorView &>(view).controller().page(); }
    NavigatorPage *current() { return view.carousel()->page(page()); }
    bool settled() const { return !view.carousel()->isSliding(); }
};

// Gives the first hot spot with this search term, or -1 if there is none. Its index is also the
// region index in the page's ImageMap.
int spotIndex(const NavigatorViewImage &image, const QString &term)
{
    for (size_t i = 0; i < image.points().size(); ++i) {
        if (image.points()[i].searchTerm() == term)
            return int(i);
    }
    return -1;
}

// The displayed position of the middle of a hot spot's label.
QPointF displayedCentre(const ImageMap &map, const NavigatorViewImagePoint &spot)
{
    QPointF c;
    for (const QPointF &p : spot.points())
        c += p;
    // The mean of the corners; the spot must have at least one. hotSpotsLieInsideTheirPictures
    // checks for eight numbers, which make four corners.
    c /= spot.points().size();
    // Scaled per axis, as ImageMap does in its hit test: x = 300 in a picture 1200 wide, shown 600
    // wide, becomes 150.
    return QPointF(c.x() * map.width() / map.imageSize().width(), c.y() * map.height() / map.imageSize().height());
}

// Sends press and release directly to the widget, so the tap has been handled when this returns
// and the callers need no waiting.
void pressOn(QWidget *w, QPointF pos)
{
    QMouseEvent down(QEvent::MouseButtonPress, pos, w->mapToGlobal(pos), Qt::LeftButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(w, &down);
    QMouseEvent up(QEvent::MouseButtonRelease, pos, w->mapToGlobal(pos), Qt::LeftButton, Qt::NoButton,
                   Qt::NoModifier);
    QApplication::sendEvent(w, &up);
}

void tapTerm(Shown &s, const QString &term)
{
    NavigatorPage *page = s.current();
    const int i = spotIndex(page->image(), term);
    // Ends the helper before a missing term's -1 would be cast to size_t and used as an index.
    QVERIFY2(i >= 0, qPrintable(term));
    pressOn(page->imageMap(), displayedCentre(*page->imageMap(), page->image().points()[size_t(i)]));
}

} // namespace

void TestNavigator::pictureTable()
{
    struct Row { int id; const char *name; int w, h; int spots; };
    // Rows stand in page order, and the id is a separate number: cardiovascular has id 4 but is
    // the tenth row, page 9. Changing the order of the pictures means changing it here and in
    // titles().
    const QList<Row> rows = {{0, "da_vince", 1279, 965, 9},   {5, "digestive", 860, 1146, 7},
                             {2, "Muscular", 733, 1149, 8},   {1, "Skeletal", 754, 1160, 11},
                             {7, "nervous", 749, 599, 24},    {3, "respiratory", 342, 595, 8},
                             {6, "reproductive", 842, 595, 5}, {9, "urinary", 375, 350, 5},
                             {8, "immune", 375, 429, 4},      {4, "cardiovascular", 771, 1146, 6}};
    const auto &images = navigatorViewImages();
    QCOMPARE(int(images.size()), rows.size());
    int total = 0;
    QSet<QString> terms;
    for (int page = 0; page < rows.size(); ++page) {
        const NavigatorViewImage &image = *images[size_t(page)];
        const Row &row = rows[page];
        QCOMPARE(image.id(), row.id);
        QCOMPARE(image.name(), QString::fromLatin1(row.name));
        // Only the file name is lower-cased: "Muscular" is looked for as muscular.png.
        QCOMPARE(image.image(), QStringLiteral("assets/navigator_images/") + QString::fromLatin1(row.name).toLower()
                                    + QStringLiteral(".png"));
        QCOMPARE(image.size(), QSizeF(row.w, row.h));
        QCOMPARE(int(image.points().size()), row.spots);
        // The shipped picture has the declared size.
        QImageReader reader(QStringLiteral(QUILLION_SOURCE_DIR "/") + image.image());
        // Hot spots are in picture pixels, so a picture replaced by one of another size would
        // shift them all; this comparison catches it.
        QCOMPARE(reader.size(), QSize(row.w, row.h));
        for (const NavigatorViewImagePoint &spot : image.points()) {
            QCOMPARE(spot.id().has_value(), row.id == 0); // only the overview turns pages
            if (spot.id())
                QVERIFY(navigatorPageOf(*spot.id()).has_value());
            terms << spot.searchTerm();
        }
        total += row.spots;
    }
    QCOMPARE(total, 87);
    // The corrected spellings are the ones searched.
    for (const char *t : {"Gallbladder", "Calf", "Bronchi", "Larynx", "Cerebellum", "Superficial Peroneal Nerve",
                          "Muscular Branches"})
        QVERIFY2(terms.contains(QString::fromLatin1(t)), t);
    // The ninth and last spot of the overview leads to id 4, which navigatorPageOf turns into page
    // 9. overviewHotSpotSearchesTurnsAndOpensSideBar follows the same path by tapping.
    QCOMPARE(NavigatorViewImage::daVinci().points()[8].searchTerm(), QStringLiteral("Cardiovascular System"));
    QCOMPARE(NavigatorViewImage::daVinci().points()[8].id(), std::optional<int>(4));
    QCOMPARE(navigatorPageOf(4), std::optional<int>(9));
    QCOMPARE(navigatorPageOf(42), std::nullopt);
    // 34 characters are the class name (23) and "(points: [O" (11), so the check stops before any
    // coordinate.
    QCOMPARE(NavigatorViewImage::immune().points()[0].toString().left(34),
             QStringLiteral("NavigatorViewImagePoint(points: [O"));
}

void TestNavigator::hotSpotsLieInsideTheirPictures()
{
    for (const NavigatorViewImage *image : navigatorViewImages()) {
        for (const NavigatorViewImagePoint &spot : image->points()) {
            QCOMPARE(spot.coordinates().size(), size_t(8));
            for (const QPointF &p : spot.points()) {
                // Points on the border count as inside, hence <= against width and height.
                QVERIFY2(p.x() >= 0 && p.y() >= 0 && p.x() <= image->size().width() && p.y() <= image->size().height(),
                         qPrintable(image->name() + QLatin1Char(' ') + spot.toString()));
            }
        }
    }
}

void TestNavigator::titles()
{
    Shown s;
    QCOMPARE(s.current()->title(), nullptr); // the overview has none
    const QStringList expected = {QString(), "Digestive System", "Muscular System", "Skeletal System", "Nervous System",
                                  "Respiratory System", "Reproductive System", "Urinary System", "Immune System",
                                  "Cardiovascular System"};
    // Starts at 1 because page 0 has no title to ask for its text; the empty first entry keeps
    // list index and page number equal.
    for (int page = 1; page < expected.size(); ++page)
        QCOMPARE(s.view.carousel()->page(page)->title()->text(), expected[page]);
}

void TestNavigator::overviewHotSpotSearchesTurnsAndOpensSideBar()
{
    Shown s;
    QVERIFY(!s.context.home->state().sideMenuOpen);
    tapTerm(s, QStringLiteral("Cardiovascular System"));
    // The term is searched even though the same tap turns the page.
    QCOMPARE(s.context.searches, QStringList({"Cardiovascular System"}));
    QCOMPARE(s.page(), 9);
    QVERIFY(s.current()->isVisible());
    QCOMPARE(s.context.home->state().navigationRailIndex, 1); // the search destination
    QVERIFY(s.context.home->state().sideMenuOpen);
}

void TestNavigator::systemHotSpotStaysOnItsPage()
{
    Shown s;
    s.view.controller().jumpToPage(9);
    tapTerm(s, QStringLiteral("Heart"));
    QCOMPARE(s.context.searches, QStringList({"Heart"}));
    // Only the overview's spots carry an id, so this tap searches and opens the side menu without
    // turning.
    QCOMPARE(s.page(), 9);
    QVERIFY(s.context.home->state().sideMenuOpen);
}

void TestNavigator::tapOutsideEveryHotSpotDoesNothing()
{
    Shown s;
    ImageMap *map = s.current()->imageMap();
    // The middle of the overview's body lies in no hot spot.
    const QPointF body(map->width() * 640.0 / 1279, map->height() * 600.0 / 965);
    // Checks the premise first: if a hot spot were moved over this place, the test would fail here
    // and not in the comparisons below.
    QVERIFY(!map->insideRegion(body).first);
    pressOn(map, body);
    QCOMPARE(s.context.searches, QStringList());
    QCOMPARE(s.page(), 0);
    QVERIFY(!s.context.home->state().sideMenuOpen);
    QCOMPARE(s.context.home->state().navigationRailIndex, 0);
}

void TestNavigator::arrowsWrapRoundBothWays()
{
    Shown s;
    s.view.controller().jumpToPage(9);
    s.view.carousel()->forwardButton()->click();
    QCOMPARE(s.page(), 0);
    // Visibility and position are final only when the slide has ended.
    QTRY_VERIFY(s.settled());
    QVERIFY(s.view.carousel()->page(0)->isVisible());
    QVERIFY(!s.view.carousel()->page(9)->isVisible());
    QCOMPARE(s.view.carousel()->page(0)->geometry().topLeft(), QPoint(0, 0));
    s.view.carousel()->backButton()->click();
    QCOMPARE(s.page(), 9);
    QTRY_VERIFY(s.settled());
    QVERIFY(s.view.carousel()->page(9)->isVisible());
    QVERIFY(!s.view.carousel()->page(0)->isVisible());
    // Buttons: 48 x 48, 10 from the edges, vertically centred over the carousel.
    const QRect back = s.view.carousel()->backButton()->geometry();
    const QRect fwd = s.view.carousel()->forwardButton()->geometry();
    QCOMPARE(back.size(), QSize(48, 48));
    QCOMPARE(back.left(), 10);
    // QRect::right() is left + width - 1, hence the extra 1: in a carousel 1280 wide the button
    // starts at 1222, right() is 1269, and 10 remain.
    QCOMPARE(s.view.carousel()->width() - fwd.right() - 1, 10);
    QCOMPARE(back.top(), (s.view.carousel()->height() - 48) / 2);
    QCOMPARE(fwd.top(), back.top());
    // Integer arithmetic: a width of 1280 gives a height of 720.
    QCOMPARE(s.view.carousel()->height(), s.view.carousel()->width() * 9 / 16);
}

void TestNavigator::tabTapBringsTheOverview()
{
    Shown s;
    s.view.controller().jumpToPage(5);
    s.context.eventBus().emitNew<NavigatorTabTappedEvent>();
    // The event reaches the view later through the bus, so the page is polled.
    QTRY_COMPARE(s.page(), 0);
    QVERIFY(s.view.carousel()->page(0)->isVisible());
    QVERIFY(!s.view.carousel()->page(5)->isVisible());
}

void TestNavigator::keyboardTurnsPagesAndTapsHotSpots()
{
    Shown s;
    s.view.setFocus();
    // The view was given the focus but the carousel must end up with it, since that is where the
    // keys are sent.
    QTRY_VERIFY(s.view.carousel()->hasFocus());
    QTest::keyClick(s.view.carousel(), Qt::Key_Right);
    QCOMPARE(s.page(), 1);
    QTest::keyClick(s.view.carousel(), Qt::Key_Left);
    QTest::keyClick(s.view.carousel(), Qt::Key_Left);
    // The first Left goes from 1 back to 0, the second wraps to 9.
    QCOMPARE(s.page(), 9);
    QTRY_VERIFY(s.settled());
    // Tab into the page's hot spots; Left and Right still turn pages from there.
    QTest::keyClick(s.view.carousel(), Qt::Key_Tab);
    ImageMap *map = s.current()->imageMap();
    QTRY_VERIFY(map->hasFocus());
    QCOMPARE(map->focusedRegion(), 0);
    for (int i = 0; i < spotIndex(s.current()->image(), QStringLiteral("Heart")); ++i)
        QTest::keyClick(map, Qt::Key_Tab);
    QTest::keyClick(map, Qt::Key_Return);
    QCOMPARE(s.context.searches, QStringList({"Heart"}));
    // Right on the last page wraps to the overview, the key having been sent to the map and not to
    // the carousel.
    QTest::keyClick(map, Qt::Key_Right);
    QCOMPARE(s.page(), 0);
}

void TestNavigator::pagesAreBuiltOnDemand()
{
    Shown s;
    for (int page = 1; page < 10; ++page)
        QVERIFY(!s.view.carousel()->isBuilt(page));
    // isBuilt is asked instead of page(), because titles() shows that page() also yields pages
    // nobody has turned to.
    s.view.carousel()->forwardButton()->click();
    QVERIFY(s.view.carousel()->isBuilt(1));
    QVERIFY(!s.view.carousel()->isBuilt(2));
}

void TestNavigator::screenshots()
{
    const QString dir = screenshotFolder();
    if (dir.isEmpty())
        QSKIP("set QUILLION_SCREENSHOTS to save the ten pages at 1280 and 500 wide");
    // Saving an image does not create missing folders.
    QDir().mkpath(dir);
    for (const QSize size : {QSize(1280, 760), QSize(500, 400)}) {
        Shown s(size);
        for (int page = 0; page < 10; ++page) {
            s.view.controller().jumpToPage(page);
            if (page == 3) {
                s.current()->imageMap()->setFocus(Qt::TabFocusReason); // the focus ring, once
                // Focus enters at the first label, so this Tab puts the ring on the second.
                QTest::keyClick(s.current()->imageMap(), Qt::Key_Tab);
            }
            QApplication::processEvents();
            QVERIFY(s.view.grab().save(QStringLiteral("%1/page%2_%3.png").arg(dir).arg(page).arg(size.width())));
        }
    }
}
