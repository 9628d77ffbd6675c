/*
 * Checks what a user sees of loading overlays, snack bars and dialogs, and how these share one
 * window. A controller or the test itself posts events on an EventBus, NavigationEventListener
 * turns them into widgets above a Page, and the test looks at those widgets, at single pixels and
 * at the keyboard focus. Dialogs do not use the bus; they are pushed straight onto the page.
 * Events and animations take effect after the call, so a new state is polled for, and a check that
 * nothing happened comes after deliverPendingEvents, waitForAnimations or processEvents.
 */
#include <memory>
#include "shared/widgets/adaptive_navigator.h"
#include "shared/widgets/app_loading_indicator.h"
#include "shared/widgets/app_snackbar_view.h"
#include "shared/widgets/elided_label.h"
#include "shared/widgets/loading_overlay.h"
#include "shared/widgets/loading_progress.h"
#include "shared/widgets/navigation_event_listener.h"
#include "shell_widgets_tests.h"
#include "test_support.h"
#include "utils/navigation.h"
#include "utils/theme.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QSignalSpy>
#include <QElapsedTimer>
#include <QTest>
#include <QVBoxLayout>
#include <stdexcept>

using namespace quillion;

namespace {

class FakeUpdatesController : public NavigationController {
public:
    explicit FakeUpdatesController(EventBus &bus) : NavigationController(&bus) {}

protected:
    // The name goes into the log line in front of the operation, as in
    // "UpdatesController.downloadUpdates", which one test looks for.
    QString controllerName() const override { return QStringLiteral("UpdatesController"); }
};

// A root window with a bit of page content to cover.
struct Page {
    // The other widgets are children of root and go with it. Tests declare the Page before the
    // listener that is given its root, so the root is still there when the listener is destroyed.
    explicit Page(QSize size = {1000, 700})
    {
        root.resize(size);
        auto *layout = new QVBoxLayout(&root);
        layout->setContentsMargins(24, 24, 24, 24);
        auto *heading = new QLabel(QStringLiteral("Vitamin C"), &root);
        heading->setFont(AppTheme::font(TextStyle::headlineSmall));
        layout->addWidget(heading);
        auto *body = new QLabel(QStringLiteral("Ascorbic acid is an essential nutrient found in citrus fruit, "
                                               "berries and green vegetables."),
                                &root);
        body->setWordWrap(true);
        layout->addWidget(body);
        edit = new QLineEdit(&root);
        layout->addWidget(edit);
        button = new QPushButton(QStringLiteral("Save"), &root);
        button->setProperty("kind", "filled");
        layout->addWidget(button, 0, Qt::AlignLeft);
        layout->addStretch();
        root.show();
        root.activateWindow();
        // The focus starts on the line edit, which lets tests check that it comes back here after
        // an overlay or a dialog.
        edit->setFocus();
    }
    QWidget root;
    QLineEdit *edit;
    QPushButton *button;
};

// The point is in the coordinates of w. grab() draws the children as well, so an overlay on top is
// part of the picture; image and widget coordinates agree at a device pixel ratio of 1.
QColor pixelAt(QWidget *w, QPoint p) { return w->grab().toImage().pixelColor(p); }

// Compares red, green and blue one by one and ignores alpha. With the default of 3, a red of 100
// matches 103 but not 104.
bool near(const QColor &a, const QColor &b, int tolerance = 3)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance;
}

// Finds the widgets themselves at any depth, which is a different question from the listener's own
// loadingCount().
QList<LoadingOverlay *> overlaysOf(QWidget *root) { return root->findChildren<LoadingOverlay *>(); }

} // namespace

class TestFeedback : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void runAsyncShowsProgressThenErrorSnackbar();
    void runAsyncLogsOtherFailuresWithoutSnackbar();
    void runAsyncWithoutLoading();
    void successSnackbarIsGreenAndTheNextWaitsItsTurn();
    void snackbarLeavesAfterFourSeconds();
    void overlayCannotBeClosedByUser();
    void percentText_data();
    void percentText();
    void longMessageKeepsTwoLines();
    void dialogBoxInWideWindowFullInNarrow();
    void dialogClosesByEscapeBarrierOrResult();
    void dialogKeepsTabFocusInside();
    void overlaysStackInLayerOrder();
};

// Leads one operation through its states with two gates: an overlay without a figure, then 50%
// with a message, then a failure that ends in a snack bar.
void TestFeedback::runAsyncShowsProgressThenErrorSnackbar()
{
    Page page;
    EventBus bus;
    NavigationEventListener listener(&page.root, bus);
    FakeUpdatesController controller(bus);
    // The operation holds these by reference, so they have to live until the task has finished.
    Gate started, finish;
    auto task = controller.runAsync(
        [&started, &finish](LoadingProgressState &state) -> QCoro::Task<void> {
            co_await qCoro(&started, &Gate::opened);
            state.setProgress(0.5);
            state.setMessage(QStringLiteral("Applying updates..."));
            co_await qCoro(&finish, &Gate::opened);
            throw AppException(QStringLiteral("No such table"));
        },
        QStringLiteral("downloadUpdates"));

    QTRY_COMPARE(listener.loadingCount(), 1);
    LoadingOverlay *overlay = listener.topLoadingOverlay();
    QCOMPARE(overlay->geometry(), page.root.rect());
    QCOMPARE(overlay->progress()->shownMessage(), QStringLiteral("Please wait"));
    // No progress has been reported yet, and that shows as no figure at all, not as 0%.
    QCOMPARE(overlay->progress()->shownPercent(), QString());

    // Opened only now that the overlay is up and the operation has started; a signal sent while
    // nobody waits would be lost.
    started.open();
    QTRY_COMPARE(overlay->progress()->shownPercent(), QStringLiteral("50%"));
    QCOMPARE(overlay->progress()->shownMessage(), QStringLiteral("Applying updates..."));
    // What a person sees: the label over the ring and the message beside it.
    auto *percentLabel = overlay->progress()->ring()->findChild<QLabel *>();
    // The checks above ask the progress widget for its state, while this one looks at the label
    // that is really drawn.
    QVERIFY(percentLabel && percentLabel->isVisible());
    QCOMPARE(percentLabel->text(), QStringLiteral("50%"));
    QTRY_COMPARE(overlay->progress()->messageLabel()->visibleLines(overlay->progress()->messageLabel()->width()),
                 QStringList{QStringLiteral("Applying updates...")});
    const QRect card = overlay->progress()->geometry();
    QVERIFY(card.width() <= LoadingProgress::maxWidth && card.height() <= LoadingProgress::maxHeight);
    QCOMPARE(card.center(), overlay->rect().center());
    // The tolerance of 40 allows for a barrier that lets some of the page through.
    QVERIFY(near(pixelAt(&page.root, {5, 5}), QColor(0, 0, 0), 40)); // the dark barrier
    saveShot(&page.root, QStringLiteral("loading_overlay_progress"));

    finish.open();
    bool raised = false;
    // The snack bar does not swallow the failure: whoever awaits the task must get the same
    // exception, so its message is compared here as well.
    try {
        waitTask(std::move(task));
    } catch (const AppException &e) {
        raised = e.message() == QStringLiteral("No such table");
    }
    QVERIFY2(raised, "runAsync re-raises the AppException");

    QTRY_VERIFY(listener.currentSnackbar());
    AppSnackbarView *bar = listener.currentSnackbar();
    QCOMPARE(bar->text(), QStringLiteral("No such table"));
    QCOMPARE(bar->type(), AppSnackbarType::error);
    QCOMPARE(bar->backgroundColor(), AppTheme::scheme().error);
    QTRY_VERIFY(overlaysOf(&page.root).isEmpty());
    QCOMPARE(listener.loadingCount(), 0);
    // barRect() is relative to the snack bar widget, so its position is added to get page
    // coordinates for pixelAt().
    const QRect barRect = bar->barRect().translated(bar->pos());
    // Six pixels in from the left edge the background shows, not the text. It is polled because
    // the bar may still be fading in.
    QTRY_VERIFY(near(pixelAt(&page.root, {barRect.left() + 6, barRect.center().y()}), AppTheme::scheme().error));
    QCOMPARE(QApplication::focusWidget(), page.edit); // focus is back on the page
    saveShot(&page.root, QStringLiteral("snackbar_error"));
}

// An exception that is not an AppException is logged and passed on to the caller, but its text is
// not shown to the user. The overlay still goes and the final callback still runs.
void TestFeedback::runAsyncLogsOtherFailuresWithoutSnackbar()
{
    Page page;
    EventBus bus;
    NavigationEventListener listener(&page.root, bus);
    FakeUpdatesController controller(bus);
    LogCapture log;
    bool finallyRan = false;
    auto task = controller.runAsync(
        [](LoadingProgressState &) -> QCoro::Task<void> {
            // The short sleep suspends the operation, so it fails later from the event loop and
            // not within the call to runAsync.
            co_await QCoro::sleepFor(std::chrono::milliseconds(10));
            throw std::logic_error("index out of range");
        },
        QStringLiteral("downloadUpdates"), true, [&finallyRan] { finallyRan = true; });
    QTRY_COMPARE(listener.loadingCount(), 1);
    QVERIFY_THROWS_EXCEPTION(std::logic_error, waitTask(std::move(task)));
    QVERIFY(finallyRan);
    QVERIFY2(log.contains(QStringLiteral("Error while executing UpdatesController.downloadUpdates")),
             qPrintable(log.lines.join(QLatin1Char('\n'))));
    QTRY_VERIFY(overlaysOf(&page.root).isEmpty());
    // A snack bar would come through the bus. Its absence means something only once the waiting
    // events have been delivered.
    QVERIFY(deliverPendingEvents(bus));
    QVERIFY(!listener.currentSnackbar());
    QVERIFY(page.root.findChildren<AppSnackbarView *>().isEmpty());
}

void TestFeedback::runAsyncWithoutLoading()
{
    Page page;
    EventBus bus;
    NavigationEventListener listener(&page.root, bus);
    FakeUpdatesController controller(bus);
    // The last argument turns the overlay off. The events are delivered before the checks below,
    // so an overlay that was merely late would be found.
    waitTask(controller.runAsync([](LoadingProgressState &) -> QCoro::Task<void> { co_return; },
                                 QStringLiteral("addNote"), false));
    QVERIFY(deliverPendingEvents(bus));
    QVERIFY(overlaysOf(&page.root).isEmpty());
    QVERIFY(!listener.currentSnackbar());
}

void TestFeedback::successSnackbarIsGreenAndTheNextWaitsItsTurn()
{
    Page page;
    EventBus bus;
    NavigationEventListener listener(&page.root, bus);
    FakeUpdatesController controller(bus);
    controller.showSnackbar(QStringLiteral("Topic has been Added to Bookmarks"));
    QTRY_VERIFY(listener.currentSnackbar());
    AppSnackbarView *first = listener.currentSnackbar();
    QCOMPARE(first->type(), AppSnackbarType::success);
    QCOMPARE(first->backgroundColor(), QColor(0x4C, 0xAF, 0x50));
    QCOMPARE(AppSnackbarView::textColor(), QColor(Qt::white));

    // Floating at the bottom centre, 400 wide.
    const QRect bar = first->barRect().translated(first->pos());
    QCOMPARE(bar.width(), 400);
    // One pixel is allowed because the centre of an even width lies between two pixels.
    QVERIFY(std::abs(bar.center().x() - page.root.rect().center().x()) <= 1);
    // QRect::bottom() is the last row inside the rectangle. In the 700 high page the last row is
    // 699, so a bar ending there would have a margin of 0.
    QCOMPARE(page.root.height() - 1 - bar.bottom(), AppSnackbarView::bottomMargin);
    QTRY_VERIFY(near(pixelAt(&page.root, {bar.left() + 6, bar.center().y()}), QColor(0x4C, 0xAF, 0x50)));
    saveShot(&page.root, QStringLiteral("snackbar_success"));

    // A second one waits its turn: the first keeps its full time on screen.
    const QPointer<AppSnackbarView> old = first;
    controller.showErrorSnackbar(QStringLiteral("No such table"));
    controller.showSnackbar(QStringLiteral("Topic has been Removed from Bookmarks"));
    // The two waiting messages are counted without the one on screen.
    QTRY_COMPARE(listener.pendingSnackbars(), 2);
    QCOMPARE(listener.currentSnackbar(), old.data());
    QVERIFY(!old->isClosing());
    // Waiting messages have no widget yet, so the page holds a single bar.
    QCOMPARE(page.root.findChildren<AppSnackbarView *>().size(), 1);
    // Each comes up, in order, once the one before has gone.
    old->dismiss();
    QTRY_VERIFY(!old);
    QTRY_VERIFY(listener.currentSnackbar());
    const QPointer<AppSnackbarView> second = listener.currentSnackbar();
    QCOMPARE(second->text(), QStringLiteral("No such table"));
    QCOMPARE(second->type(), AppSnackbarType::error);
    QCOMPARE(listener.pendingSnackbars(), 1);
    QCOMPARE(page.root.findChildren<AppSnackbarView *>().size(), 1);
    second->dismiss();
    // Both halves are needed: between two bars there may be none at all, and before that the
    // current one may still be the second.
    QTRY_VERIFY(listener.currentSnackbar() && listener.currentSnackbar() != second);
    QCOMPARE(listener.currentSnackbar()->text(), QStringLiteral("Topic has been Removed from Bookmarks"));
    QCOMPARE(listener.pendingSnackbars(), 0);

    // The bar follows the window's size.
    page.root.resize(600, 500);
    // Read right after the resize without polling, so the bar has to move together with the
    // window. The new centre is 300, half of 600.
    const QRect moved = listener.currentSnackbar()->barRect().translated(listener.currentSnackbar()->pos());
    QCOMPARE(page.root.height() - 1 - moved.bottom(), AppSnackbarView::bottomMargin);
    QVERIFY(std::abs(moved.center().x() - 300) <= 1);
}

void TestFeedback::snackbarLeavesAfterFourSeconds()
{
    Page page;
    EventBus bus;
    NavigationEventListener listener(&page.root, bus);
    FakeUpdatesController controller(bus);
    // Timed from before the bar exists: it cannot start closing sooner than
    // four seconds after this (a coarse timer may fire up to 5 % early); a slow
    // machine only makes it later.
    QElapsedTimer shown;
    shown.start();
    controller.showSnackbar(QStringLiteral("Message sent successfully. We will get back to you very soon"));
    QTRY_VERIFY(listener.currentSnackbar());
    const QPointer<AppSnackbarView> bar = listener.currentSnackbar();
    // The bar may close and be deleted between two polls, so a null pointer counts as closed too.
    QTRY_VERIFY_WITH_TIMEOUT(!bar || bar->isClosing(), 20000);
    // Five per cent of 4000 ms is 200 ms, which makes 3800 ms the earliest time allowed.
    QVERIFY(shown.elapsed() >= 3800);
    QTRY_VERIFY_WITH_TIMEOUT(!bar, 5000);
}

void TestFeedback::overlayCannotBeClosedByUser()
{
    Page page;
    // Without an active window there is no focus widget and shortcuts do not fire, so the later
    // checks would say nothing about the overlay.
    QVERIFY(QTest::qWaitForWindowActive(&page.root));
    page.edit->setFocus();
    QCOMPARE(QApplication::focusWidget(), page.edit);
    EventBus bus;
    NavigationEventListener listener(&page.root, bus);
    int clicks = 0, shortcuts = 0;
    QObject::connect(page.button, &QPushButton::clicked, [&clicks] { ++clicks; });
    auto *shortcut = new QShortcut(QKeySequence(QStringLiteral("Ctrl+S")), &page.root);
    QObject::connect(shortcut, &QShortcut::activated, [&shortcuts] { ++shortcuts; });

    // A null state means that no progress will be reported: the overlay shows its standard message
    // and a spinning ring.
    bus.emitNew<ShowLoadingEvent>(nullptr);
    QTRY_COMPARE(listener.loadingCount(), 1);
    LoadingOverlay *overlay = listener.topLoadingOverlay();
    QCOMPARE(overlay->progress()->shownMessage(), QStringLiteral("Please wait"));
    QCOMPARE(overlay->progress()->shownPercent(), QString());
    QVERIFY(overlay->progress()->ring()->isSpinning());
    // The overlay takes the focus, which keeps typed keys away from the page below it.
    QCOMPARE(QApplication::focusWidget(), overlay);
    settleForScreenshot(LoadingOverlay::fadeMs + 50);
    saveShot(&page.root, QStringLiteral("loading_overlay_plain"));

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("abc"));
    // Tab must not lead back to the page; the focus is checked further down, after the clicks.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    // Clicks land on the overlay wherever they are: barrier, card, the button below.
    const QPoint buttonCentre = page.button->geometry().center();
    QCOMPARE(page.root.childAt(buttonCentre), overlay);
    // The overlay fills the page from its top left corner, so the button's position in the page is
    // also right within the overlay.
    QTest::mouseClick(page.root.childAt(buttonCentre), Qt::LeftButton, {}, buttonCentre);
    QTest::mouseClick(overlay, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseClick(overlay, Qt::LeftButton, {}, overlay->progress()->geometry().center());
    // Input is handled as it comes; what it would post runs on this turn.
    QCoreApplication::processEvents();

    QCOMPARE(listener.loadingCount(), 1);
    QVERIFY(overlay->isVisible() && !overlay->isClosing());
    QCOMPARE(clicks, 0);
    QCOMPARE(shortcuts, 0);
    QCOMPARE(page.edit->text(), QString());
    QCOMPARE(QApplication::focusWidget(), overlay);

    // Several shows stack; one hide removes them all.
    bus.emitNew<ShowLoadingEvent>(nullptr);
    bus.emitNew<ShowLoadingEvent>(std::make_shared<LoadingProgressState>());
    QTRY_COMPARE(listener.loadingCount(), 3);
    // The widgets are counted too, so each show has an overlay of its own instead of sharing the
    // first.
    QCOMPARE(overlaysOf(&page.root).size(), 3);
    bus.emitNew<HideLoadingEvent>();
    QTRY_VERIFY(overlaysOf(&page.root).isEmpty());
    QCOMPARE(listener.loadingCount(), 0);
    QCOMPARE(QApplication::focusWidget(), page.edit);

    // The page takes input again.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
    // The same key and the same click now count as 1, which shows that the zeros above were due to
    // the overlay and not to a dead shortcut or button.
    QCOMPARE(shortcuts, 1);
    QTest::mouseClick(page.button, Qt::LeftButton);
    QCOMPARE(clicks, 1);
}

void TestFeedback::percentText_data()
{
    QTest::addColumn<double>("progress");
    QTest::addColumn<QString>("text");
    QTest::newRow("0") << 0.0 << "0%";
    QTest::newRow("half") << 0.5 << "50%";
    // 0.999 times 100 is 99.9 and the fraction is dropped, so "100%" does not appear before the
    // work is done.
    QTest::newRow("truncated, not rounded") << 0.999 << "99%";
    QTest::newRow("0.123") << 0.123 << "12%";
    QTest::newRow("1") << 1.0 << "100%";
}

void TestFeedback::percentText()
{
    QFETCH(double, progress);
    QFETCH(QString, text);
    QCOMPARE(LoadingProgress::percentText(progress), text);
    // No value gives no text, unlike 0.0, which gives "0%".
    QCOMPARE(LoadingProgress::percentText(std::nullopt), QString());
}

void TestFeedback::longMessageKeepsTwoLines()
{
    Page page;
    auto state = std::make_shared<LoadingProgressState>();
    state->setProgress(0.25);
    state->setMessage(QStringLiteral("Downloading the latest corrections to topics, references and the alphabetical "
                                     "index; this can take a while on a slow connection"));
    // Built without a listener, so nothing but this test or the page will remove it.
    auto *overlay = new LoadingOverlay(&page.root, state);
    waitForAnimations(); // the card's growth to its size
    ElidedLabel *label = overlay->progress()->messageLabel();
    const QStringList lines = label->visibleLines(label->width());
    QCOMPARE(lines.size(), 2);
    // Character 0x2026 is the ellipsis: the text is cut at the end of the second line and the cut
    // is visible.
    QVERIFY(lines.last().endsWith(QChar(0x2026)));
    QCOMPARE(overlay->progress()->size(), QSize(LoadingProgress::maxWidth, 96));
    saveShot(&page.root, QStringLiteral("loading_overlay_long"));

    // The card shrinks with a shorter message.
    state->setMessage(QStringLiteral("Done"));
    // Changing the state is enough to update the open overlay; the width is polled because the
    // card shrinks gradually.
    QTRY_VERIFY(overlay->progress()->width() < 200);
    delete overlay;
}

void TestFeedback::dialogBoxInWideWindowFullInNarrow()
{
    Page page({1280, 800});
    auto *content = new QLabel(QStringLiteral("Quillion User Manual"));
    content->setAlignment(Qt::AlignCenter);
    content->setFont(AppTheme::font(TextStyle::titleLarge));
    // The content is passed without a parent and becomes part of the dialog, which in turn is a
    // child of the page and not a window of its own.
    AdaptiveDialog *dialog = AdaptiveNavigator::push(&page.root, content);
    QCOMPARE(dialog->parentWidget(), &page.root);
    QVERIFY(!dialog->isWindow());
    QVERIFY(!dialog->isFullWindow());
    // The 800 by 600 box is centred: (1280 - 800) / 2 = 240 and (800 - 600) / 2 = 100.
    QCOMPARE(dialog->box()->geometry(), QRect(240, 100, 800, 600));
    QCOMPARE(content->size(), QSize(800, 600));
    QCOMPARE(AdaptiveDialog::of(content), dialog);
    // Barrier: the page darkened by half once the fade is over; the box in the surface colour.
    const QColor page0 = AppTheme::palette().color(QPalette::Window);
    // Half of the page's red value is expected, for example 125 for 250, give or take 3 for
    // rounding.
    QTRY_VERIFY(std::abs(pixelAt(&page.root, {5, 5}).red() - page0.red() / 2) <= 3);
    // This point lies 20 pixels inside the box's top left corner at (240, 100).
    QVERIFY(near(pixelAt(&page.root, {260, 120}), AdaptiveDialog::surfaceColor()));
    saveShot(&page.root, QStringLiteral("dialog_wide"));

    page.root.resize(700, 500); // smaller than the box plus its margins
    // When the box no longer fits, it shrinks to the window less 40 at each side and 24 above and
    // below: 700 - 80 = 620 and 500 - 48 = 452.
    QCOMPARE(dialog->box()->geometry(), QRect(40, 24, 620, 452));

    page.root.resize(480, 800);
    // The open dialog changes its layout on the resize alone, without being pushed again.
    QVERIFY(dialog->isFullWindow());
    QCOMPARE(dialog->geometry(), page.root.rect());
    QCOMPARE(dialog->box()->geometry(), QRect(0, 0, 480, 800));
    QCOMPARE(content->size(), QSize(480, 800));
    saveShot(&page.root, QStringLiteral("dialog_narrow"));

    page.root.resize(501, 800); // just past "MOBILE"
    QVERIFY(!dialog->isFullWindow());
    dialog->dismiss();
    QTRY_VERIFY(page.root.findChildren<AdaptiveDialog *>().isEmpty());

    // A dialog opened in a narrow window has to fill it from the start, not only after a resize.
    Page narrow({480, 800});
    AdaptiveDialog *full = AdaptiveNavigator::push(&narrow.root, new QLabel(QStringLiteral("x")));
    QCOMPARE(full->box()->geometry(), narrow.root.rect());
}

void TestFeedback::dialogClosesByEscapeBarrierOrResult()
{
    Page page({1280, 800});
    QVERIFY(QTest::qWaitForWindowActive(&page.root));
    page.edit->setFocus();

    auto *form = new QWidget;
    auto *field = new QLineEdit(form);
    (new QVBoxLayout(form))->addWidget(field);
    QPointer<AdaptiveDialog> dialog = AdaptiveNavigator::push(&page.root, form);
    // Pushing the dialog moves the focus into its content at once.
    QCOMPARE(QApplication::focusWidget(), field);
    QSignalSpy finished(dialog.data(), &AdaptiveDialog::finished);
    // Asked for while the dialog is alive; the task can still be awaited after the dialog has been
    // deleted.
    auto pending = dialog->result();
    QTest::keyClick(field, Qt::Key_Escape);
    QCOMPARE(finished.size(), 1);
    // An invalid QVariant stands for closing without a result. The signal and the awaiting caller
    // must agree on it.
    QVERIFY(!finished.first().first().isValid());
    QVERIFY(!waitTask(std::move(pending)).isValid());
    QTRY_VERIFY(!dialog);
    QCOMPARE(QApplication::focusWidget(), page.edit);

    // A click inside the box keeps it; one on the barrier closes it.
    dialog = AdaptiveNavigator::push(&page.root, new QLabel(QStringLiteral("Reference")));
    // (640, 400) is the centre of the window and so inside the box, whereas x = 100 further down
    // is left of the box, which starts at 240.
    QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(640, 400));
    waitForAnimations(); // a closing dialog would fade out meanwhile, and go
    QVERIFY(dialog && !dialog->isClosing());
    QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(100, 400));
    QTRY_VERIFY(!dialog);

    // A result given by the content reaches a caller awaiting it, after the dialog is gone.
    dialog = AdaptiveNavigator::push(&page.root, new QLabel(QStringLiteral("Pick")));
    pending = dialog->result();
    dialog->dismiss(42);
    QTRY_VERIFY(!dialog);
    QCOMPARE(waitTask(std::move(pending)).toInt(), 42);

    // Destroyed without a result: awaiting callers still hear the end.
    dialog = AdaptiveNavigator::push(&page.root, new QLabel(QStringLiteral("Gone")));
    pending = dialog->result();
    delete dialog.data();
    // Deleting the dialog skips dismiss(), yet the task must still end, or a caller would wait for
    // ever.
    QVERIFY(!waitTask(std::move(pending)).isValid());
}

void TestFeedback::dialogKeepsTabFocusInside()
{
    Page page({1280, 800});
    QVERIFY(QTest::qWaitForWindowActive(&page.root));
    auto *form = new QWidget;
    auto *layout = new QVBoxLayout(form);
    auto *a = new QLineEdit(form);
    auto *b = new QLineEdit(form);
    layout->addWidget(a);
    layout->addWidget(b);
    AdaptiveDialog *dialog = AdaptiveNavigator::push(&page.root, form);
    QCOMPARE(QApplication::focusWidget(), a);
    // Five presses over two fields go round more than once, so both ends of the chain are passed.
    for (int i = 0; i < 5; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QVERIFY(dialog->isAncestorOf(QApplication::focusWidget()));
    }
    a->setFocus();
    QTest::keyClick(a, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), b);
    QTest::keyClick(b, Qt::Key_Tab); // wraps round instead of leaving for the page
    QCOMPARE(QApplication::focusWidget(), a);
    // Going backwards from the first field must wrap as well, to the last one.
    QTest::keyClick(a, Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget(), b);
}

// From bottom to top the order is page content, dialog, snack bar, loading overlay, whichever was
// created first. childAt() returns the topmost child at a point, so it shows which one lies above.
void TestFeedback::overlaysStackInLayerOrder()
{
    Page page({1280, 800});
    EventBus bus;
    NavigationEventListener listener(&page.root, bus);
    FakeUpdatesController controller(bus);
    controller.showSnackbar(QStringLiteral("Saved"));
    QTRY_VERIFY(listener.currentSnackbar());
    AppSnackbarView *bar = listener.currentSnackbar();
    AdaptiveDialog *dialog = AdaptiveNavigator::push(&page.root, new QLabel(QStringLiteral("Manual")));
    const QPoint onBar = bar->geometry().center();
    // The dialog came later, yet the snack bar stays above it.
    QCOMPARE(page.root.childAt(onBar), bar);
    // A page widget added later stays below both.
    auto *late = new QLabel(QStringLiteral("late"), &page.root);
    // Covers the whole page, so wherever it came out on top childAt() would return it.
    late->setGeometry(page.root.rect());
    late->show();
    // Polled, because the layers may be put back in order only after the new widget has been
    // shown.
    QTRY_COMPARE(page.root.childAt(onBar), bar);
    // childAt() goes down to the innermost widget, so the hit may be the dialog's content or the
    // bare box.
    QVERIFY(dialog->isAncestorOf(page.root.childAt({640, 400})) || page.root.childAt({640, 400}) == dialog->box());

    bus.emitNew<ShowLoadingEvent>(nullptr);
    QTRY_COMPARE(listener.loadingCount(), 1);
    QCOMPARE(page.root.childAt(onBar), listener.topLoadingOverlay());
}

std::unique_ptr<QObject> makeFeedbackTests()
{
    return std::make_unique<TestFeedback>();
}

#include "tst_feedback.moc"
