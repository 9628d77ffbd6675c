#include "test_runner.h"
#include "utils/memory_release.h"
#include "app/ui/app.h"

#include <QApplication>
#include <QDir>
#include <QTest>
#include <QWidget>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <execinfo.h>
#include <typeinfo>
#include <unistd.h>

using namespace quillion;

namespace {

void writeError(const char *text) { [[maybe_unused]] const ssize_t n = ::write(STDERR_FILENO, text, strlen(text)); }

// One stack trace, then the default action ends the process. Qt Test's own
// handler is turned off (-nocrashhandler): it starts a debugger for the trace
// and, once the signal comes back, does it again until CTest's time-out.
void onFatalSignal(int signal)
{
    writeError("\nFatal signal ");
    writeError(strsignal(signal));
    writeError(" in the test; stack:\n");
    void *frames[128];
    backtrace_symbols_fd(frames, backtrace(frames, 128), STDERR_FILENO);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

// An exception no test caught ends the executable with its message, not a
// debugger loop.
[[noreturn]] void onTerminate()
{
    if (const std::exception_ptr error = std::current_exception()) {
        try {
            std::rethrow_exception(error);
        } catch (const std::exception &e) {
            std::fprintf(stderr, "\nUncaught %s: %s\n", typeid(e).name(), e.what());
        } catch (...) {
            std::fprintf(stderr, "\nUncaught exception of an unknown type\n");
        }
    }
    std::fflush(stderr);
    onFatalSignal(SIGABRT);
    std::_Exit(134);
}

void installCrashHandler()
{
    std::set_terminate(onTerminate);
#ifndef QUILLION_SANITIZED
    // The sanitizers print their own report for these.
    for (const int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
        std::signal(signal, onFatalSignal);
#endif
}

} // namespace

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
    installCrashHandler();
    int status = 0;
    for (const TestFactory &make : tests) {
        const std::unique_ptr<QObject> test = make();
        if (!selected(*test, argc, argv))
            continue;
        // Each class gets the options and only the function names it has.
        static char noCrashHandler[] = "-nocrashhandler";
        std::vector<char *> args{argv[0], noCrashHandler};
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
