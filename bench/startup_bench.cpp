// Launch to home screen, first start (seed copy) and second start, with the
// real seed database. Prints milliseconds; the one-second splash is included.
#include "app/ui/app.h"
#include "app/ui/root_window.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

using namespace quillion;

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    App::prepareToolkit();
    QTemporaryDir dir;
    const QString assets = QStringLiteral(QUILLION_SOURCE_DIR);
    Registry::Options options;
    options.databasePath = dir.path() + QStringLiteral("/QLN/radon0.12");
    options.settingsPath = dir.path() + QStringLiteral("/settings.ini");
    options.assetsRoot = assets;

    for (const char *label : {"first start (copies the seed)", "second start"}) {
        RootWindow window;
        window.resize(1280, 800);
        window.show();
        std::unique_ptr<Registry> registry;
        QElapsedTimer clock;
        clock.start();
        bool done = false;
        QObject::connect(&window, &RootWindow::rootChanged, [&](QWidget *root) {
            if (!qobject_cast<SplashView *>(root))
                done = true;
        });
        App::start(&window, options, registry);
        while (!done)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        const qint64 toHome = clock.elapsed();
        QCoreApplication::processEvents();
        std::printf("%-32s %5lld ms to the home screen (splash 1000 ms included)\n", label, toHome);
        registry.reset();
    }
    return 0;
}
