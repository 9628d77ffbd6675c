#include "test_runner.h"
#include "test_support.h"
#include <memory>
#include "shared/widgets/adaptive_navigator.h"
#include "shared/widgets/app_snackbar_view.h"
#include "shared/widgets/loading_overlay.h"
#include "shared/widgets/loading_progress.h"
#include "shell_widgets_tests.h"
#include "utils/theme.h"

#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QProcess>
#include <QScreen>
#include <QScrollArea>
#include <QTest>
#include <QVBoxLayout>

using namespace quillion;

// What a person sees is the window's backing store as flushed to the screen,
// which grab() bypasses: it renders the widgets afresh. These tests read the
// screen back (QScreen::grabWindow) and compare.

namespace {

const QColor contentColor(0x1E, 0x58, 0x9A);

QImage screenOf(QWidget *w) { return w->screen()->grabWindow(w->winId()).toImage(); }

bool near(const QColor &a, const QColor &b, int tolerance = 3)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance;
}

QColor over(const QColor &top, const QColor &below)
{
    const double a = top.alphaF();
    return QColor::fromRgbF(top.redF() * a + below.redF() * (1 - a), top.greenF() * a + below.greenF() * (1 - a),
                            top.blueF() * a + below.blueF() * (1 - a));
}

QString describe(const QColor &seen, const QColor &expected)
{
    return QStringLiteral("saw %1, expected %2").arg(seen.name(), expected.name());
}

// Pixels where the screen and a fresh rendering of the window disagree.
int differingPixels(QWidget *w)
{
    const QImage screen = screenOf(w).convertToFormat(QImage::Format_RGB32);
    const QImage rendered = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
    if (screen.size() != rendered.size())
        return -1;
    int n = 0;
    for (int y = 0; y < screen.height(); ++y) {
        for (int x = 0; x < screen.width(); ++x)
            n += near(screen.pixelColor(x, y), rendered.pixelColor(x, y)) ? 0 : 1;
    }
    return n;
}

void saveScreen(QWidget *w, const QString &name)
{
    const QString dir = screenshotFolder();
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    screenOf(w).save(dir + QLatin1Char('/') + name + QLatin1Char('_') + QGuiApplication::platformName()
                     + QStringLiteral(".png"));
}

// Paints all of itself in one colour; Qt counts such a widget as opaque.
class Swatch : public QWidget {
public:
    Swatch() { setAttribute(Qt::WA_OpaquePaintEvent); }

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), contentColor); }
};

// Opaque content in a scroll area, as the user manual's.
QWidget *opaqueContent()
{
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(new Swatch);
    return scroll;
}

// Small enough for a default Xvfb screen (640 × 480).
struct Window {
    Window()
    {
        root.setAutoFillBackground(true);
        root.resize(640, 480);
        auto *layout = new QVBoxLayout(&root);
        layout->setContentsMargins(24, 24, 24, 24);
        for (int i = 0; i < 12; ++i) {
            auto *line = new QLabel(QStringLiteral("Ascorbic acid is found in citrus fruit, berries and greens."));
            line->setWordWrap(true);
            layout->addWidget(line);
        }
        layout->addStretch();
        root.show();
    }
    QColor page() const { return root.palette().color(QPalette::Window); }
    QWidget root;
};

void checkOverlaysPaint()
{
    if (QGuiApplication::primaryScreen()->depth() < 24)
        QSKIP("the screen has fewer than 24 bits per pixel: colours cannot be compared");
    Window w;
    QVERIFY(QTest::qWaitForWindowExposed(&w.root));
    const QPoint margin(5, 5);
    QTRY_VERIFY(near(screenOf(&w.root).pixelColor(margin), w.page()));

    // The dialog: content in a rounded box over the barrier, after the fade.
    QPointer<AdaptiveDialog> dialog = AdaptiveNavigator::push(&w.root, opaqueContent());
    const QRect box = dialog->box()->geometry();
    QCOMPARE(box, QRect(40, 24, 560, 432));
    // Below the page's text, inside the box.
    const QPoint low(box.center().x(), box.bottom() - 8);
    // The fade starts from the page as it was.
    QVERIFY(near(w.root.grab().toImage().pixelColor(low), w.page()));
    waitForAnimations(); // the fade
    QColor seen;
    QTRY_VERIFY2_WITH_TIMEOUT(near(seen = screenOf(&w.root).pixelColor(box.center()), contentColor),
                              qPrintable(describe(seen, contentColor)), 10000);
    const QColor barrier = over(AdaptiveDialog::barrierColor(), w.page());
    seen = screenOf(&w.root).pixelColor(margin);
    QVERIFY2(near(seen, barrier), qPrintable(describe(seen, barrier)));
    // Rounded: the box's corner pixel shows the barrier side, the next ones in the content.
    seen = screenOf(&w.root).pixelColor(box.topLeft());
    QVERIFY2(!near(seen, contentColor, 40) && !near(seen, AdaptiveDialog::surfaceColor(), 40),
             qPrintable(seen.name()));
    QVERIFY(near(screenOf(&w.root).pixelColor(box.topLeft() + QPoint(8, 8)), contentColor));
    QCOMPARE(differingPixels(&w.root), 0);
    saveScreen(&w.root, QStringLiteral("dialog_box"));

    // In a narrow window it fills the window like a page.
    w.root.resize(480, 480);
    QTRY_VERIFY(dialog->isFullWindow());
    QTRY_VERIFY(near(screenOf(&w.root).pixelColor(margin), contentColor));
    QTRY_COMPARE(differingPixels(&w.root), 0);
    saveScreen(&w.root, QStringLiteral("dialog_full"));
    w.root.resize(640, 480);

    // Closing fades it out and leaves the page as it was.
    dialog->dismiss();
    QVERIFY(near(w.root.grab().toImage().pixelColor(low), contentColor));
    QTRY_VERIFY(!dialog);
    QTRY_VERIFY(near(screenOf(&w.root).pixelColor(low), w.page()));
    QTRY_COMPARE(differingPixels(&w.root), 0);

    // The loading overlay: the card over the dark barrier.
    QPointer<LoadingOverlay> loading = new LoadingOverlay(&w.root, nullptr);
    waitForAnimations();
    const QRect card = loading->progress()->geometry();
    const QPoint inCard(card.left() + LoadingProgress::padding / 2, card.center().y());
    QTRY_VERIFY2_WITH_TIMEOUT(near(seen = screenOf(&w.root).pixelColor(inCard), LoadingProgress::cardColor()),
                              qPrintable(describe(seen, LoadingProgress::cardColor())), 10000);
    const QColor dark = over(LoadingOverlay::barrierColor(), w.page());
    seen = screenOf(&w.root).pixelColor(margin);
    QVERIFY2(near(seen, dark), qPrintable(describe(seen, dark)));
    saveScreen(&w.root, QStringLiteral("loading"));
    loading->fadeOutAndDelete(LoadingOverlay::fadeMs);
    QTRY_VERIFY(!loading);

    // A snack bar.
    auto *bar = new AppSnackbarView(&w.root, AppSnackbar::textBar(QStringLiteral("Saved")));
    waitForAnimations();
    const QPoint inBar = bar->mapTo(&w.root, QPoint(bar->barRect().left() + 4, bar->barRect().center().y()));
    const QColor green = AppSnackbarView::colorFor(AppSnackbarType::success);
    QTRY_VERIFY2_WITH_TIMEOUT(near(seen = screenOf(&w.root).pixelColor(inBar), green),
                              qPrintable(describe(seen, green)), 10000);
    QTRY_COMPARE(differingPixels(&w.root), 0);
    saveScreen(&w.root, QStringLiteral("snackbar"));
}

} // namespace

class TestWindowPainting : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void overlaysPaintInBackingStore();
    void overlaysPaintInX11Window();
};

// On the platform the suite runs on (offscreen under CTest, which keeps a
// backing store too).
void TestWindowPainting::overlaysPaintInBackingStore() { checkOverlaysPaint(); }

void TestWindowPainting::overlaysPaintInX11Window()
{
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        checkOverlaysPaint();
        return;
    }
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        QSKIP("no X display (DISPLAY is not set): run under xvfb-run to check painting in a real X11 window");
    // Run this function again in a child process on the xcb platform.
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("overlaysPaintInX11Window")});
    QVERIFY(child.waitForFinished(60000));
    const QString output = QString::fromLocal8Bit(child.readAll());
    if (output.contains(QLatin1String("could not connect to display")))
        QSKIP("DISPLAY is set but no X server answers on it");
    if (output.contains(QLatin1String("SKIP   : TestWindowPainting::overlaysPaintInX11Window()"))) {
        const QString reason = output.section(QLatin1String("SKIP   : "), 1).section(u'\n', 0, 0);
        QSKIP(qPrintable(QStringLiteral("on xcb: ") + reason));
    }
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, qPrintable(output));
    QVERIFY2(output.contains(QLatin1String("PASS   : TestWindowPainting::overlaysPaintInX11Window()")),
             qPrintable(output));
}

std::unique_ptr<QObject> makeWindowPaintingTests()
{
    return std::make_unique<TestWindowPainting>();
}

#include "tst_window_painting.moc"
