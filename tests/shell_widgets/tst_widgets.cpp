/*
 * Drives the shared widgets with key presses, clicks and new values, then compares their text,
 * geometry, opacity and pixels. Each test builds its own widgets and shares nothing with the
 * others. Tests that type wait until their window is active, because keyboard focus depends on it.
 * Results that come through the event loop are polled with the QTRY macros, while plain
 * comparisons demand the result at once, so exchanging one for the other changes what a test
 * proves. Some tests also save screenshots at chosen states.
 */
#include <memory>
#include "utils/provider.h"
#include "shared/widgets/adaptive_row_column.h"
#include "shared/widgets/add_indicator.h"
#include "shared/widgets/app_logo.h"
#include "shared/widgets/app_text_field_input.h"
#include "shared/widgets/async_value_builder.h"
#include "shared/widgets/card_without_elevation.h"
#include "shared/widgets/dialog_wrapper.h"
#include "shared/widgets/fade_slide_transition.h"
#include "shared/widgets/gap.h"
#include "shared/widgets/run_animation.h"
#include "shared/widgets/shared_axis_switcher.h"
#include "shell_widgets_tests.h"
#include "utils/theme.h"

#include <QApplication>
#include <QFile>
#include <QCoro/QCoroSignal>
#include <QGraphicsEffect>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

using namespace quillion;

namespace {

// Two fields stacked in a window, as in a form.
struct Form {
    // Activation is merely requested here and arrives through the event loop, so a test has to
    // wait for it before it sets focus.
    Form()
    {
        window.resize(420, 260);
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(24, 24, 24, 24);
        layout->setSpacing(16);
        first = new AppTextField(QStringLiteral("Search"), &window);
        second = new AppTextField(QStringLiteral("Write a note"), &window);
        layout->addWidget(first);
        layout->addWidget(second);
        // The stretch takes up spare height, so a change in a field's height comes from the field
        // and not from the window.
        layout->addStretch();
        window.show();
        window.activateWindow();
    }
    QWidget window;
    // Both fields are children of the window and live exactly as long as the form.
    AppTextField *first;
    AppTextField *second;
};

// Serves as the data builder in the tests below. The label is returned without a parent, so the
// receiver has to take it over; {3, 1} becomes "3,1", in the given order.
QLabel *listLabel(const QList<int> &values)
{
    QStringList parts;
    for (int v : values)
        parts << QString::number(v);
    return new QLabel(parts.join(QLatin1Char(',')));
}

// Turns whatever the view shows into one string, so that a state can be checked with a single
// comparison. An indicator gives title and message joined by a bar, which leaves "Nothing to
// show|" when the message is empty. A null content fails the casts and ends up as "<other>".
QString shownText(AsyncValueView *view)
{
    if (auto *label = qobject_cast<QLabel *>(view->content()))
        return label->text();
    if (auto *indicator = qobject_cast<AppExceptionIndicator *>(view->content()))
        return indicator->title() + QLatin1Char('|') + indicator->message();
    if (qobject_cast<AppLoadingIndicator *>(view->content()))
        return QStringLiteral("<loading>");
    return QStringLiteral("<other>");
}

} // namespace

// Qt Test finds the private slots through the meta-object and runs them as tests, so a helper must
// not be added as a private slot.
class TestWidgets : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void clearButtonFollowsTextAndCallsOnClear();
    void returnMovesFocusToNextField();
    void multiLineFieldGrowsUpToMaxLines();
    void boundInputShowsValidationAndFollowsValue();
    void asyncValueBuilderStates();
    void asyncValueBuilderKeepsResultWhileProviderRefreshes();
    void sharedAxisSwitcherReplacesChild();
    void fadeSlideFollowsRunAnimation();
    void adaptiveRowColumnFollowsWindowWidth();
    void smallWidgets();
};

void TestWidgets::clearButtonFollowsTextAndCallsOnClear()
{
    Form form;
    QVERIFY(QTest::qWaitForWindowActive(&form.window));
    AppTextField *field = form.first;
    field->setClearOption(true);
    // The spies have to exist before the typing, since they record only what is emitted after they
    // connect.
    QSignalSpy changed(field, &AppTextField::changed);
    QSignalSpy cleared(field, &AppTextField::cleared);
    QVERIFY(!field->isClearButtonShown());

    field->editor()->setFocus();
    QTest::keyClicks(field->editor(), QStringLiteral("iron"));
    // One signal per key makes four for "iron", and the last one carries the whole text rather
    // than the last letter.
    QCOMPARE(changed.size(), 4);
    QCOMPARE(changed.last().first().toString(), QStringLiteral("iron"));
    QVERIFY(field->isClearButtonShown());
    QVERIFY(field->clearButton()->isVisible());
    // The button sits inside the outline, right of the text.
    QVERIFY(field->clearButton()->geometry().left() >= field->editor()->geometry().right());
    settleForScreenshot(200); // let the label float
    saveShot(&form.window, QStringLiteral("text_field_clear"));

    QTest::mouseClick(field->clearButton(), Qt::LeftButton);
    QCOMPARE(field->text(), QString());
    QCOMPARE(cleared.size(), 1);
    QVERIFY(!field->isClearButtonShown());
    QCOMPARE(changed.size(), 4); // clearing is not a user edit

    // Typing then erasing by hand hides it too.
    QTest::keyClicks(field->editor(), QStringLiteral("z"));
    QVERIFY(field->isClearButtonShown());
    QTest::keyClick(field->editor(), Qt::Key_Backspace);
    QVERIFY(!field->isClearButtonShown());
    // Still the one signal from the click: emptying the field with the keyboard does not count as
    // clearing.
    QCOMPARE(cleared.size(), 1);

    // Without the clear option there is never a button.
    QTest::keyClicks(form.second->editor(), QStringLiteral("note"));
    QVERIFY(!form.second->isClearButtonShown());
    saveShot(&form.window, QStringLiteral("text_field_plain"));
}

void TestWidgets::returnMovesFocusToNextField()
{
    Form form;
    QVERIFY(QTest::qWaitForWindowActive(&form.window));
    QSignalSpy submitted(form.first, &AppTextField::submitted);
    form.first->editor()->setFocus();
    QTest::keyClicks(form.first->editor(), QStringLiteral("iron"));
    QTest::keyClick(form.first->editor(), Qt::Key_Return);
    QCOMPARE(submitted.size(), 1);
    QCOMPARE(submitted.first().first().toString(), QStringLiteral("iron"));
    // Focus has to land on the inner editor of the second field, not on the field around it, or
    // typing would not continue there.
    QCOMPARE(QApplication::focusWidget(), form.second->editor());
    // The label of the focused empty field floats onto the outline.
    settleForScreenshot(200);
    saveShot(&form.window, QStringLiteral("text_field_focus"));
}

void TestWidgets::multiLineFieldGrowsUpToMaxLines()
{
    Form form;
    QVERIFY(QTest::qWaitForWindowActive(&form.window));
    AppTextField *note = form.second;
    note->setLines(1, 5);
    // With a range of 1 to 5 lines the editor is a plain text edit and lineEdit() is null, so code
    // that handles both kinds should go through editor().
    QVERIFY(note->plainTextEdit());
    QVERIFY(!note->lineEdit());
    // Lets pending layout work finish, so that the one-line height is a settled value to compare
    // with.
    QCoreApplication::processEvents();
    const int oneLine = note->height();
    note->setText(QStringLiteral("a\nb\nc"));
    // Read without returning to the event loop: setText() has to adjust the height before it
    // returns.
    const int threeLines = note->height();
    QVERIFY(threeLines > oneLine);
    note->setText(QStringLiteral("1\n2\n3\n4\n5"));
    const int fiveLines = note->height();
    QVERIFY(fiveLines > threeLines);
    note->setText(QStringLiteral("1\n2\n3\n4\n5\n6\n7\n8"));
    // Eight lines exceed the maximum of five, so the height stays where five lines left it.
    QCOMPARE(note->height(), fiveLines);

    // Return adds a line in a multi-line note instead of submitting.
    QSignalSpy submitted(note, &AppTextField::submitted);
    note->setText(QStringLiteral("first"));
    note->editor()->setFocus();
    // The caret must be behind "first" for the expected text; from the start, the same keys would
    // give a line break, "second" and then "first".
    note->moveCursorToEnd();
    QTest::keyClick(note->editor(), Qt::Key_Return);
    QTest::keyClicks(note->editor(), QStringLiteral("second"));
    QCOMPARE(note->text(), QStringLiteral("first\nsecond"));
    QCOMPARE(submitted.size(), 0);

    note->setLines(5, 10);
    // The text has two lines here, but the new minimum of five keeps the field at least as tall as
    // five lines were.
    QVERIFY(note->height() >= fiveLines);
    settleForScreenshot(200);
    saveShot(&form.window, QStringLiteral("text_field_multiline"));
}

void TestWidgets::boundInputShowsValidationAndFollowsValue()
{
    QWidget window;
    window.resize(420, 160);
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(24, 24, 24, 24);
    auto *field = new AppTextFieldInput(StringInput(QString(), true), QStringLiteral("Message"), &window);
    field->setHintText(QStringLiteral("Send us a message"));
    layout->addWidget(field);
    layout->addStretch();
    // The owner keeps the input and feeds every edit back.
    QObject::connect(field, &AppTextField::changed, field,
                     [field](const QString &text) { field->setInput(field->input().copyWith(text)); });
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));

    QCOMPARE(field->errorText(), QString()); // untouched: no message yet
    field->editor()->setFocus();
    QTest::keyClicks(field->editor(), QStringLiteral("a"));
    QCOMPARE(field->input().value(), QStringLiteral("a"));
    QVERIFY(!field->input().isPristine());
    QCOMPARE(field->errorText(), QString());
    // Taken while no message is shown, as the baseline for the taller field with an error.
    const int heightValid = field->height();
    // The edit travels through the changed signal into copyWith() and back through setInput(). The
    // input is now empty but no longer pristine, so the message appears, unlike in the untouched
    // field at the start.
    QTest::keyClick(field->editor(), Qt::Key_Backspace);
    QCOMPARE(field->errorText(), QStringLiteral("Message is required"));
    QVERIFY(field->height() > heightValid); // room for the message below
    settleForScreenshot(200);
    saveShot(&window, QStringLiteral("text_field_error"));
    QVERIFY(!field->validate());

    // Ignoring validation hides the message without altering the input, so switching it back
    // brings the same message up with no further edit.
    field->setIgnoreValidation(true);
    QCOMPARE(field->errorText(), QString());
    field->setIgnoreValidation(false);
    QCOMPARE(field->errorText(), QStringLiteral("Message is required"));

    // A value set by the owner reaches the text on the next turn, caret at the end.
    field->setInput(field->input().copyWith(QStringLiteral("Hello there")));
    // The field still holds the erased text, as the write is deferred. This matters because
    // setInput() is also called from the changed handler, in the middle of an edit.
    QCOMPARE(field->text(), QString());
    QTRY_COMPARE(field->text(), QStringLiteral("Hello there"));
    // "Hello there" has 11 characters, so position 11 is behind the last one.
    QCOMPARE(field->lineEdit()->cursorPosition(), 11);
    QCOMPARE(field->errorText(), QString());

    // Reset after sending: an empty value empties the field.
    field->setInput(StringInput(QString(), true));
    QTRY_COMPARE(field->text(), QString());
}

void TestWidgets::asyncValueBuilderStates()
{
    AsyncValueBuilder<QList<int>> builder(listLabel);
    QCOMPARE(shownText(&builder), QStringLiteral("<loading>"));

    builder.setValue(AsyncValue<QList<int>>::data({}));
    QCOMPARE(shownText(&builder), QStringLiteral("Nothing to show|"));

    builder.setEmptyStateTitle(QStringLiteral("No bookmarks yet"));
    // The value is set once more after the title, so the check does not depend on the title setter
    // redrawing the view.
    builder.setValue(AsyncValue<QList<int>>::data({}));
    QCOMPARE(shownText(&builder), QStringLiteral("No bookmarks yet|"));

    builder.setValue(AsyncValue<QList<int>>::data({3, 1}));
    QCOMPARE(shownText(&builder), QStringLiteral("3,1"));

    // The exception's own text becomes the message, under a general title.
    const auto failed = AsyncValue<QList<int>>::error(std::make_exception_ptr(AppException(QStringLiteral("No such table"))));
    builder.setValue(failed);
    QCOMPARE(shownText(&builder), QStringLiteral("Something went wrong|No such table"));

    // A refresh keeps the failure on screen, the very same widget.
    QWidget *shown = builder.content();
    builder.setValue(failed.refreshing());
    // Comparing pointers is stricter than comparing text: a rebuilt indicator with the same words
    // would fail here.
    QCOMPARE(builder.content(), shown);

    // Custom builders; one that returns nothing falls back to the default.
    builder.setErrorBuilder([](std::exception_ptr, const QString &text) { return new QLabel(QStringLiteral("E:") + text); });
    // Returning null means "no widget of my own", and the default that comes up still uses the
    // title set earlier.
    builder.setEmptyListBuilder([]() -> QWidget * { return nullptr; });
    builder.setLoadingBuilder([] { return new QLabel(QStringLiteral("wait")); });
    builder.setValue(failed);
    QCOMPARE(shownText(&builder), QStringLiteral("E:No such table"));
    builder.setValue(AsyncValue<QList<int>>::data({}));
    QCOMPARE(shownText(&builder), QStringLiteral("No bookmarks yet|"));
    builder.setValue(AsyncValue<QList<int>>::loading());
    QCOMPARE(shownText(&builder), QStringLiteral("wait"));

    // Data that is not a list is never "empty".
    AsyncValueBuilder<QString> text([](const QString &s) { return new QLabel(s); });
    text.setValue(AsyncValue<QString>::data(QString()));
    QCOMPARE(shownText(&text), QString());
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    // A new builder is used because the one above now has a custom error builder, and the
    // screenshot is to show the default look.
    auto *visible = new AsyncValueBuilder<QList<int>>(listLabel, &window);
    layout->addWidget(visible);
    visible->setValue(failed);
    window.resize(420, 240);
    window.show();
    saveShot(&window, QStringLiteral("async_value_error"));
}

void TestWidgets::asyncValueBuilderKeepsResultWhileProviderRefreshes()
{
    // The provider's function captures the gate and the counter by reference, so both are declared
    // before it and outlive it.
    Gate gate;
    int computed = 0;
    auto provider = std::make_shared<AsyncProvider<QList<int>>>(
        QStringLiteral("numbers"), [&gate, &computed]() -> QCoro::Task<QList<int>> {
            // Each run stops here until the signal is next emitted. An opening that happens before
            // the run waits is missed, so the order of watch(), refresh() and open() below
            // matters.
            co_await qCoro(&gate, &Gate::opened);
            // Counts finished runs, so the results 1 and 2 tell the first load from the refreshed
            // one.
            ++computed;
            co_return QList<int>{computed};
        });
    AsyncValueBuilder<QList<int>> builder(listLabel);
    builder.watch(provider);
    QCOMPARE(shownText(&builder), QStringLiteral("<loading>"));
    gate.open();
    QTRY_COMPARE(shownText(&builder), QStringLiteral("1"));

    QWidget *before = builder.content();
    // The second run is held at the gate, which keeps the refreshing state in place for the checks
    // without any timing.
    provider->refresh();
    QCOMPARE(builder.content(), before); // still the old data, no spinner
    QCOMPARE(shownText(&builder), QStringLiteral("1"));
    // The first opening released only the first run; the second needs its own.
    gate.open();
    QTRY_COMPARE(shownText(&builder), QStringLiteral("2"));
}

void TestWidgets::sharedAxisSwitcherReplacesChild()
{
    QWidget window;
    window.resize(300, 200);
    auto *switcher = new SharedAxisSwitcher(new QLabel(QStringLiteral("Browse topics")), &window);
    // The window has no layout, so the switcher has to be given its size by hand.
    switcher->setGeometry(window.rect());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // A QPointer turns null when its widget is deleted, which is how the test can see the removal
    // without touching a dangling pointer.
    QPointer<QWidget> old = switcher->child();
    QCOMPARE(old->geometry(), switcher->rect());

    auto *next = new QLabel(QStringLiteral("Search"));
    // The checks that follow run before the event loop turns again, so they see the animation at
    // its very start.
    switcher->setChild(next);
    QVERIFY(!old); // the old child goes at once; its picture plays the way out
    QCOMPARE(switcher->child(), next);
    QVERIFY(switcher->isAnimating());
    QVERIFY(next->graphicsEffect());
    QVERIFY(next->geometry().top() > 0); // starts below, slides up into place
    QTRY_VERIFY(!switcher->isAnimating());
    QCOMPARE(next->geometry(), switcher->rect());
    // The effect is there just for the transition and must be gone once the child is in place.
    QVERIFY(!next->graphicsEffect());

    auto *back = new QLabel(QStringLiteral("Browse topics"));
    switcher->setChild(back, true);
    QVERIFY(back->geometry().top() < 0); // reverse: comes from above
    QTRY_VERIFY(!switcher->isAnimating());
    QCOMPARE(back->geometry(), switcher->rect());
}

void TestWidgets::fadeSlideFollowsRunAnimation()
{
    QWidget window;
    window.resize(400, 300);
    RunAnimation run(false);
    QCOMPARE(run.value(), 0.0);
    auto *panel = new QLabel(QStringLiteral("Side menu"));
    auto *transition = new FadeSlideTransition(panel, QPointF(-0.1, 0), QPointF(0, 0), &window);
    transition->setGeometry(window.rect());
    transition->follow(&run);
    window.show();
    QCOMPARE(transition->opacity(), 0.0);
    // The start offset is a fraction of the panel's size: -0.1 of 400 is -40.
    QCOMPARE(panel->geometry().left(), -40); // a tenth of its width to the left
    QVERIFY(panel->graphicsEffect());

    run.setRun(true);
    QVERIFY(run.isAnimating());
    QTRY_COMPARE(run.value(), 1.0);
    QCOMPARE(transition->opacity(), 1.0);
    QCOMPARE(panel->geometry(), transition->rect());
    // At full opacity the effect is dropped, and it returns below when the opacity falls under 1
    // again.
    QVERIFY(!panel->graphicsEffect());

    // Halfway through the slide's 80 %: half of the way, eased.
    transition->setProgress(0.4);
    QCOMPARE(panel->geometry().left(), -20);
    // The fade ends at 0.7, so 0.4 is 0.571 of it. A cubic ease in and out gives 1 - 4 × 0.429³,
    // about 0.685; the tolerance covers rounding.
    QVERIFY(std::abs(transition->opacity() - 0.685) < 0.01);
    QVERIFY(panel->graphicsEffect());
    // Past 70 % the fade is done while the slide still runs.
    transition->setProgress(0.72);
    QCOMPARE(transition->opacity(), 1.0);
    // Asks for the offset and not the geometry: 0.72 is 0.9 of the slide, which leaves about
    // -0.0004 of the width, far less than one pixel.
    QVERIFY(transition->offset().x() < 0);

    // Turning back midway reverses from where it is.
    run.setRun(false);
    // Waits until the way back has really begun, as the value is still 1 right after
    // setRun(false).
    QTRY_VERIFY(run.value() < 1.0);
    const double midway = run.value();
    run.setRun(true);
    // Nothing runs between the two readings, so a lower value could only come from a restart.
    QVERIFY(run.value() >= midway); // no jump back to the start
    QTRY_COMPARE(run.value(), 1.0);

    RunAnimation startsAtEnd(true);
    // Built with true, the animation starts at its end and does not play from 0.
    QCOMPARE(startsAtEnd.value(), 1.0);
}

void TestWidgets::adaptiveRowColumnFollowsWindowWidth()
{
    QWidget window;
    auto *a = new QLabel(QStringLiteral("Poppins"));
    auto *b = new QLabel(QStringLiteral("Source Sans Pro"));
    auto *layout = new QVBoxLayout(&window);
    auto *adaptive = new AdaptiveRowColumn({a, b}, &window);
    layout->addWidget(adaptive);
    window.resize(1000, 300);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The window's width decides, not the widget's own, which is smaller by the layout margins.
    // That is why exactly 900 must already give a row below, the same limit as in isLargeScreen().
    QVERIFY(adaptive->isRow());
    // The mode changes at once, but the labels are moved by a later layout pass, so their
    // positions are polled.
    QTRY_VERIFY(b->geometry().left() > a->geometry().right());
    window.resize(899, 300);
    QVERIFY(!adaptive->isRow());
    QTRY_VERIFY(b->geometry().top() > a->geometry().bottom());
    window.resize(900, 300);
    QVERIFY(adaptive->isRow());
}

void TestWidgets::smallWidgets()
{
    Gap gap(16);
    QCOMPARE(gap.size(), QSize(16, 16));

    QVERIFY(QFile::exists(QStringLiteral(":/assets/logo.png"))); // works without the assets folder
    QVERIFY(!AppLogo::logoPixmap().isNull());
    AppLogo logo(150);
    QCOMPARE(logo.size(), QSize(150, 150));
    QVERIFY(logo.grab().toImage().pixelColor(75, 75).alpha() > 0);

    AppLoadingIndicator spinner;
    spinner.show();
    QCOMPARE(spinner.sizeHint(), QSize(36 + 64, 36 + 64));
    QCOMPARE(spinner.ring()->strokeWidth(), 4.0);
    QVERIFY(spinner.ring()->isSpinning());

    CardWithoutElevation card(new QLabel(QStringLiteral("card")));
    card.resize(100, 40);
    // rgb() leaves out the alpha on both sides, so only the colour is compared.
    QCOMPARE(card.grab().toImage().pixelColor(2, 2).rgb(), CardWithoutElevation::color().rgb());

    AddIndicator indicator(new QLabel(QStringLiteral("x")));
    // The widget is not in a layout, so it needs its preferred size set by hand before it is
    // drawn.
    indicator.resize(indicator.sizeHint());
    QCOMPARE(indicator.indicatorRect().width(), 56.0);
    // A shape 56 wide reaches 28 from its middle, so a point 20 to the left is still on it but
    // clear of the small "x" in the centre.
    QCOMPARE(indicator.grab().toImage().pixelColor(indicator.width() / 2 - 20, indicator.height() / 2).rgb(),
             AddIndicator::color().rgb());

    QWidget host;
    host.resize(1200, 400);
    auto *content = new QLabel(QStringLiteral("Reference"));
    auto &wrapper = *new DialogWrapper(content, &host);
    wrapper.setGeometry(host.rect());
    // A hidden widget receives its resize event when it is shown, so this has to come before the
    // widths are read.
    host.show();
    // The content is capped at 800 and centred: in 1200 it spans 200 to 999, and both centres come
    // to 599.
    QCOMPARE(content->width(), 800);
    QCOMPARE(content->geometry().center().x(), wrapper.rect().center().x());
    wrapper.resize(500, 400);
    // 500 is below the cap, so the content takes the full width.
    QCOMPARE(content->width(), 500);
}

// The caller owns the returned object and sees it as a plain QObject, so the test class needs no
// header.
std::unique_ptr<QObject> makeWidgetTests()
{
    return std::make_unique<TestWidgets>();
}

#include "tst_widgets.moc"
