/*
 * Exercises ImageMap on its own, with hand-made polygons as regions. Mouse events go straight to
 * the widget through QApplication::sendEvent, which returns only after the handler has run, so
 * cursor, taps and hit results can be compared on the very next line. Regions are given in picture
 * coordinates and events in widget coordinates; resizing the map makes the two agree or differ.
 * The keyboard test shows a real window first, because moving the focus with Tab needs one.
 */
#include "tst_navigator.h"
#include "shared/widgets/image_map.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>

using quillion::shared::ImageMap;

namespace {
// Corners run round from the top left: rect(98, 38, 4, 4) covers 98 to 102 across and 38 to 42
// down.
QPainterPath rect(double x, double y, double w, double h)
{
    return ImageMap::regionFrom({{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}});
}

// button is the one that caused the event, buttons those still held after it: a press passes left
// for both, a release left and none, a move none twice.
void send(QWidget *w, QEvent::Type type, QPointF pos, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    QMouseEvent e(type, pos, w->mapToGlobal(pos), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}
void hover(QWidget *w, QPointF pos) { send(w, QEvent::MouseMove, pos, Qt::NoButton, Qt::NoButton); }
void press(QWidget *w, QPointF pos) { send(w, QEvent::MouseButtonPress, pos, Qt::LeftButton, Qt::LeftButton); }
void release(QWidget *w, QPointF pos) { send(w, QEvent::MouseButtonRelease, pos, Qt::LeftButton, Qt::NoButton); }

// The attribute is tested along with the shape because cursor() on a widget without a cursor of
// its own returns the inherited one.
bool showsHand(const QWidget &w)
{
    return w.testAttribute(Qt::WA_SetCursor) && w.cursor().shape() == Qt::PointingHandCursor;
}
}

void TestImageMap::hitTest_data()
{
    QTest::addColumn<QSize>("shown");
    QTest::addColumn<QPointF>("position");
    QTest::addColumn<int>("expected"); // -1: none

    // Picture 200 x 80: C a small box round (100,40), A (0,0)-(90,60), B (60,20)-(160,80) overlapping A.
    QTest::newRow("only A") << QSize(200, 80) << QPointF(10, 10) << 1;
    // x = 75 lies in A (0 to 90) and in B (60 to 160), so the order of the list decides: A is
    // index 1, B index 2.
    QTest::newRow("overlap of A and B goes to the first") << QSize(200, 80) << QPointF(75, 40) << 1;
    QTest::newRow("only B") << QSize(200, 80) << QPointF(140, 70) << 2;
    QTest::newRow("outside all") << QSize(200, 80) << QPointF(190, 5) << -1;
    QTest::newRow("C lies inside B and comes first") << QSize(200, 80) << QPointF(100, 40) << 0;
    QTest::newRow("half size: (50,20) is (100,40)") << QSize(100, 40) << QPointF(50, 20) << 0;
    // 96 is left of C, which starts at 98, and right of A, which ends at 90. That leaves B.
    QTest::newRow("half size: (48,20) is (96,40)") << QSize(100, 40) << QPointF(48, 20) << 2;
    QTest::newRow("half size: (50,22) is (100,44)") << QSize(100, 40) << QPointF(50, 22) << 2;
    QTest::newRow("half size: (95,5) is (190,10)") << QSize(100, 40) << QPointF(95, 5) << -1;
    // x becomes 200 * 200 / 400 = 100 and y becomes 20 * 80 / 40 = 40, the middle of C.
    QTest::newRow("per axis: 400 x 40 maps (200,20) to (100,40)") << QSize(400, 40) << QPointF(200, 20) << 0;
}

void TestImageMap::hitTest()
{
    QFETCH(QSize, shown);
    QFETCH(QPointF, position);
    QFETCH(int, expected);
    // List order is precedence: C, then A, then B. Moving an entry changes the expected indices
    // above.
    ImageMap map(QString(), QSizeF(200, 80), {rect(98, 38, 4, 4), rect(0, 0, 90, 60), rect(60, 20, 100, 60)},
                 {Qt::transparent, Qt::transparent, Qt::transparent}, nullptr);
    map.resize(shown);
    const auto [inside, index] = map.insideRegion(position);
    QCOMPARE(inside, expected >= 0);
    QCOMPARE(index.value_or(-1), expected);
}

void TestImageMap::windingRule()
{
    // A five-pointed star drawn in one stroke: its centre is wound twice, so
    // it is inside under the non-zero rule and outside under even-odd.
    QList<QPointF> star;
    for (int i = 0; i < 5; ++i) {
        // Each step turns by 144 degrees on a circle of radius 40 round (50, 50), so the stroke
        // skips a neighbour every time and crosses itself.
        const double a = -M_PI / 2 + i * 4 * M_PI / 5;
        star << QPointF(50 + 40 * std::cos(a), 50 + 40 * std::sin(a));
    }
    ImageMap map(QString(), QSizeF(100, 100), {ImageMap::regionFrom(star)}, {Qt::transparent}, nullptr);
    map.resize(100, 100);
    QCOMPARE(map.insideRegion(QPointF(50, 52)).second.value_or(-1), 0);
    QVERIFY(!map.insideRegion(QPointF(3, 3)).first);
}

void TestImageMap::noRegionsNeverTapNorHand()
{
    int taps = 0;
    // A callback is passed although there are no regions, so that a stray tap would be counted.
    ImageMap map(QString(), QSizeF(100, 100), {}, {}, [&](int) { ++taps; });
    map.resize(100, 100);
    for (const QPointF p : {QPointF(1, 1), QPointF(50, 50), QPointF(99, 99)}) {
        hover(&map, p);
        QVERIFY(!showsHand(map));
        press(&map, p);
        QVERIFY(!showsHand(map));
        release(&map, p);
    }
    QCOMPARE(taps, 0);
    QCOMPARE(map.focusPolicy(), Qt::NoFocus);
}

void TestImageMap::cursorFollowsHoverPressAndRelease()
{
    QWidget parent;
    parent.setCursor(Qt::IBeamCursor);
    // Owned by parent, whose I-beam shows through while the map has no cursor set.
    auto *map = new ImageMap(QString(), QSizeF(100, 100), {rect(10, 10, 30, 30)}, {Qt::transparent}, nullptr, &parent);
    map->resize(100, 100);
    QVERIFY(!showsHand(*map));
    hover(map, {60, 60});
    QVERIFY(!showsHand(*map));
    hover(map, {20, 20});
    QVERIFY(showsHand(*map));
    hover(map, {60, 60});
    QVERIFY(!showsHand(*map));
    QCOMPARE(map->cursor().shape(), Qt::IBeamCursor); // the inherited cursor
    press(map, {20, 20});
    QVERIFY(showsHand(*map));
    release(map, {20, 20});
    QVERIFY(!showsHand(*map)); // deferred again until the next move
    QCOMPARE(map->cursor().shape(), Qt::IBeamCursor);
    hover(map, {21, 21});
    QVERIFY(showsHand(*map));
    // The hand is still up from the hover at (21, 21); a press outside the region has to take it
    // down.
    press(map, {60, 60});
    QVERIFY(!showsHand(*map));
}

void TestImageMap::tapsAtThePress()
{
    QList<int> taps;
    ImageMap map(QString(), QSizeF(100, 100), {rect(0, 0, 50, 100), rect(50, 0, 50, 100)},
                 {Qt::transparent, Qt::transparent}, [&](int i) { taps << i; });
    map.resize(50, 50);
    press(&map, {40, 10}); // (80, 20): the second region
    QCOMPARE(taps, QList<int>({1}));
    release(&map, {40, 10});
    QCOMPARE(taps, QList<int>({1})); // the release adds nothing
    press(&map, {10, 10});
    QCOMPARE(taps, QList<int>({1, 0}));
    // Only the primary button taps.
    send(&map, QEvent::MouseButtonPress, {10, 10}, Qt::RightButton, Qt::RightButton);
    QCOMPARE(taps.size(), 2);
}

void TestImageMap::keyboardWalksAndTapsRegions()
{
    QList<int> taps;
    QWidget window;
    auto *before = new QWidget(&window);
    before->setFocusPolicy(Qt::StrongFocus);
    auto *map = new ImageMap(QString(), QSizeF(100, 100), {rect(0, 0, 10, 10), rect(20, 0, 10, 10), rect(40, 0, 10, 10)},
                             {Qt::transparent, Qt::transparent, Qt::transparent}, [&](int i) { taps << i; }, &window);
    auto *after = new QWidget(&window);
    after->setFocusPolicy(Qt::StrongFocus);
    map->setGeometry(0, 20, 100, 100);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    before->setFocus();
    QTest::keyClick(&window, Qt::Key_Tab);
    QTRY_VERIFY(map->hasFocus());
    QCOMPARE(map->focusedRegion(), 0);
    QTest::keyClick(map, Qt::Key_Tab);
    QCOMPARE(map->focusedRegion(), 1);
    QTest::keyClick(map, Qt::Key_Return);
    QTest::keyClick(map, Qt::Key_Space);
    QCOMPARE(taps, QList<int>({1, 1}));
    QTest::keyClick(map, Qt::Key_Tab);
    QCOMPARE(map->focusedRegion(), 2);
    QTest::keyClick(map, Qt::Key_Tab); // past the last region: on to the next widget
    QTRY_VERIFY(after->hasFocus());
    // Entering backwards lands on the last region, 2, just as Tab from the front landed on 0.
    QTest::keyClick(&window, Qt::Key_Backtab);
    QTRY_VERIFY(map->hasFocus());
    QCOMPARE(map->focusedRegion(), 2);
    // The ring is drawn round the focused label.
    const QImage shot = map->grab().toImage();
    QVERIFY(shot.pixelColor(45, 5).alpha() > 0 || shot.pixelColor(38, 5).alpha() > 0);
}

void TestImageMap::paintsWithUniformScaleCentred()
{
    // 100 x 100 picture shown 50 x 100: sx = 0.5 is further from 1 than sy = 1,
    // so the scale is 0.5 and the regions move down by (100 - 50) / 2.
    ImageMap map(QString(), QSizeF(100, 100), {rect(0, 0, 100, 100)}, {QColor(255, 0, 0)}, nullptr);
    // The red square shrinks to 50 x 50 and covers y 25 to 75, so the samples at 10 and 90 fall in
    // the margins.
    map.resize(50, 100);
    QImage shot(map.size(), QImage::Format_ARGB32);
    shot.fill(Qt::white);
    // DrawChildren without DrawWindowBackground keeps the white fill, so white marks what the map
    // did not paint.
    map.render(&shot, QPoint(), QRegion(), QWidget::DrawChildren);
    QCOMPARE(shot.pixelColor(25, 10), QColor(Qt::white));
    QCOMPARE(shot.pixelColor(25, 50), QColor(255, 0, 0));
    QCOMPARE(shot.pixelColor(25, 90), QColor(Qt::white));
    // The other way round: 100 x 50 keeps sy = 0.5 and centres across.
    map.resize(100, 50);
    // Now the square covers x 25 to 75, which puts x = 10 in the left margin.
    QImage wide(map.size(), QImage::Format_ARGB32);
    wide.fill(Qt::white);
    map.render(&wide, QPoint(), QRegion(), QWidget::DrawChildren);
    QCOMPARE(wide.pixelColor(10, 25), QColor(Qt::white));
    QCOMPARE(wide.pixelColor(50, 25), QColor(255, 0, 0));
}
