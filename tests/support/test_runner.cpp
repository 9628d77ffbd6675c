#include "test_runner.h"
#include "utils/memory_release.h"
#include "app/ui/app.h"

#include <QApplication>
#include <QDir>
#include <QTest>
#include <QWidget>

using namespace quillion;

namespace testrunner {

bool selected(const QObject &test, int argc, char **argv)
{
    bool named = false;
    for (int i = 1; i < argc; ++i) {
        QByteArray arg(argv[i]);
        if (arg.startsWith('-')) {
            if (arg == "-o" || arg == "-maxwarnings" || arg == "-platform")
                ++i; // and its value
            continue;
        }
        named = true;
        if (const qsizetype colon = arg.indexOf(':'); colon >= 0)
            arg.truncate(colon);
        if (test.metaObject()->indexOfMethod(arg + "()") >= 0)
            return true;
    }
    return !named;
}

int run(int argc, char **argv, AppKind kind, const std::vector<TestFactory> &tests)
{
    std::unique_ptr<QCoreApplication> app;
    switch (kind) {
    case AppKind::core: app = std::make_unique<QCoreApplication>(argc, argv); break;
    case AppKind::gui: app = std::make_unique<QGuiApplication>(argc, argv); break;
    case AppKind::widgets: app = std::make_unique<QApplication>(argc, argv); break;
    }
    App::initLibraries();
    if (kind == AppKind::widgets)
        App::prepareToolkit();
    int status = 0;
    for (const TestFactory &make : tests) {
        const std::unique_ptr<QObject> test = make();
        if (!selected(*test, argc, argv))
            continue;
        // Each class gets the options and only the function names it has.
        std::vector<char *> args{argv[0]};
        bool optionValue = false;
        for (int i = 1; i < argc; ++i) {
            QByteArray arg(argv[i]);
            const bool option = arg.startsWith('-');
            if (const qsizetype colon = arg.indexOf(':'); colon >= 0)
                arg.truncate(colon);
            if (option || optionValue || test->metaObject()->indexOfMethod(arg + "()") >= 0)
                args.push_back(argv[i]);
            // Options such as -o and -maxwarnings take the next argument.
            optionValue = option && (arg == "-o" || arg == "-maxwarnings" || arg == "-eventdelay" || arg == "-keydelay"
                                     || arg == "-mousedelay" || arg == "-platform");
        }
        status |= QTest::qExec(test.get(), int(args.size()), args.data());
    }
    // Pages a test closed last may still be being freed.
    waitForBackgroundFrees();
    return status;
}
}

QString screenshotFolder() { return qEnvironmentVariable("QUILLION_SCREENSHOTS"); }

void saveScreenshot(QWidget *widget, const QString &name)
{
    const QString dir = screenshotFolder();
    if (dir.isEmpty() || !widget)
        return;
    QDir().mkpath(dir);
    widget->grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}
