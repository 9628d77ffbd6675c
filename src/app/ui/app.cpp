#include "app/ui/app.h"
#include "app/platform.h"
#include "app/ui/root_window.h"
#include "shared/services/local_db.h"
#include "shared/services/local_storage.h"
#include "utils/assets.h"
#include "utils/exception.h"
#include "utils/logger.h"
#include "utils/theme.h"

#include <QApplication>
#include <libxml/parser.h>
#include <QCoro/QCoroTimer>
#include <QStyleFactory>
#include <QTimer>
#include <chrono>

namespace quillion::app {

namespace {

// Uncaught failures from slots and event handlers are logged; the app goes on.
class QuillionApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject *receiver, QEvent *event) override
    {
        try {
            return QApplication::notify(receiver, event);
        } catch (...) {
            logError(QStringLiteral("Error on zone"), std::current_exception());
            return false;
        }
    }
};

void toolkitMessageHandler(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtCriticalMsg || type == QtFatalMsg)
        logError(QStringLiteral("Toolkit error"), message);
}

QCoro::Task<void> preloadPrintAssets(AssetLoader &assets)
{
    assets.loadString(QStringLiteral("assets/template.html"));
    assets.loadString(QStringLiteral("assets/css.css"));
    co_return;
}

} // namespace

void App::prepareToolkit()
{
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    AppTheme::loadFonts();
    QApplication::setPalette(AppTheme::palette());
    qApp->setStyleSheet(AppTheme::styleSheet());
    QApplication::setApplicationName(QStringLiteral("Quillion"));
    QApplication::setApplicationDisplayName(QStringLiteral("Quillion"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/assets/logo_64.png")));
}

QCoro::Task<std::unique_ptr<Registry>> App::init(QPointer<RootWindow> root, Registry::Options options)
{
    auto registry = std::make_unique<Registry>(std::move(options));
    PlatformUtils &platform = registry->platformUtils();
    try {
        co_await platform.init();
        if (root)
            root->showSplash();
        co_await QCoro::sleepFor(std::chrono::seconds(1));
        co_await registry->localStorage().init();
        logInfo(QStringLiteral("----LocalStorage Init----"));
        co_await registry->localDb().init();
        logInfo(QStringLiteral("----LocalDb Init----"));
        co_await preloadPrintAssets(registry->assets());
        platform.doIfPlatform<void>([](PlatformUtils &) {});
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        if (isProgrammingError(failure))
            throw;
        platform.doIfPlatform<void>([](PlatformUtils &) {});
        throw AppInitializationException(AppException(describeException(failure)));
    }
    co_return registry;
}

QCoro::Task<void> App::start(QPointer<RootWindow> root, Registry::Options options, std::unique_ptr<Registry> &out)
{
    try {
        out = co_await init(root, std::move(options));
        Registry::setInstance(out.get());
        if (root)
            root->mountApp(*out);
    } catch (const AppInitializationException &e) {
        if (root)
            root->showInitError(e);
        logError(QStringLiteral("Error on zone"), std::current_exception());
    } catch (...) {
        logError(QStringLiteral("Error on zone"), std::current_exception());
    }
}

void App::initLibraries()
{
    // libxml2 sets up its global tables on first use; do it here, on the main
    // thread, before any worker parses a body.
    xmlInitParser();
}

void App::shutdown(std::unique_ptr<Registry> &registry)
{
    // Controllers the views let go of are deleted while the services they use
    // still exist; then the registry ends the database worker's jobs and goes.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    Registry::setInstance(nullptr);
    registry.reset();
}

int App::run(int argc, char **argv)
{
    AppLogger::init();
    QuillionApplication app(argc, argv);
    initLibraries();
    qInstallMessageHandler(toolkitMessageHandler);
    prepareToolkit();

    // Declared before the window: its views hold references into the
    // registry, so the window must go first.
    std::unique_ptr<Registry> registry;
    int code = 0;
    {
        RootWindow window;
        window.show();
        QTimer::singleShot(0, &window, [&] { start(&window, {}, registry); });
        code = app.exec();
    }
    shutdown(registry);
    return code;
}

} // namespace quillion::app
