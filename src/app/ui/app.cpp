#include "app/ui/app.h"
#include "app/platform.h"
#include "app/reader_rows.h"
#include "app/single_instance.h"
#include "app/ui/root_window.h"
#include "shared/services/local_db.h"
#include "shared/services/local_db_sqflite_impl.h"
#include "shared/services/local_storage.h"
#include "utils/assets.h"
#include "utils/exception.h"
#include "utils/logger.h"
#include "utils/memory_release.h"
#include "utils/navigation_events.h"
#include "utils/run_async.h"
#include "utils/theme.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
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
            // What the event dispatcher lets through is the platform's uncaught error.
            logError(QStringLiteral("Error from platform"), std::current_exception());
            return false;
        }
    }
};

void toolkitMessageHandler(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    logToolkitMessage(type, message);
}

constexpr std::chrono::milliseconds splashTime{1000};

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
    // Read the desktop's palette before the program's own replaces it.
    AppTheme::platformPrefersDark();
    QApplication::setPalette(AppTheme::palette());
    qApp->setStyleSheet(AppTheme::styleSheet());
    // setDark sets the palette; the widget style sheet follows here, before
    // any window rebuilds its own colours.
    static bool following = false;
    if (!following) {
        following = true;
        QObject::connect(&AppTheme::notifier(), &ThemeNotifier::changed, qApp,
                         [] { qApp->setStyleSheet(AppTheme::styleSheet()); });
    }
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
        // The splash shows for one second; the store and the database are
        // prepared meanwhile, so the home screen follows right after it.
        QElapsedTimer splash;
        splash.start();
        co_await registry->localStorage().init();
        logInfo(QStringLiteral("----LocalStorage Init----"));
        co_await registry->localDb().init();
        logInfo(QStringLiteral("----LocalDb Init----"));
        co_await preloadPrintAssets(registry->assets());
        // The home screen is built behind the splash; at the end of the
        // second it only has to be shown.
        if (root)
            root->prepareApp(*registry);
        if (const qint64 left = splashTime.count() - splash.elapsed(); left > 0) {
            // Precise: a coarse timer may end up to 5 % early.
            QTimer rest;
            rest.setTimerType(Qt::PreciseTimer);
            rest.setSingleShot(true);
            rest.start(std::chrono::milliseconds(left));
            co_await rest;
        }
        platform.doIfPlatform<void>([](PlatformUtils &) {});
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        if (isProgrammingError(failure))
            throw;
        platform.doIfPlatform<void>([](PlatformUtils &) {});
        QString restorable;
        bool retryable = false;
        try {
            std::rethrow_exception(failure);
        } catch (const ContentFileInvalid &invalid) {
            restorable = invalid.path();
        } catch (const ContentFileInUse &) {
            retryable = true;
        } catch (...) {
        }
        throw AppInitializationException(AppException(describeException(failure)), restorable, retryable);
    }
    co_return registry;
}

QCoro::Task<void> App::start(QPointer<RootWindow> root, Registry::Options options, std::unique_ptr<Registry> &out,
                             QString carryOverFrom)
{
    try {
        out = co_await init(root, options);
        QStringList notices;
        if (!carryOverFrom.isEmpty()) {
            // The reader's rows that the damaged file still gives up go into the fresh copy.
            auto carried = std::make_shared<CarriedRows>();
            try {
                QCoro::Task<void> carrying = out->localDb().transaction([carried, carryOverFrom](LocalDbExecutor &executor) {
                    if (auto *sqlite = dynamic_cast<SqliteExecutor *>(&executor))
                        *carried = carryOverReaderRows(sqlite->connection(), carryOverFrom);
                });
                co_await std::move(carrying);
            } catch (...) {
                logError(QStringLiteral("The reader's rows could not be carried over"), std::current_exception());
                *carried = CarriedRows{0, 0, 0, false};
            }
            notices << QCoreApplication::translate("App", "The original content was restored. The damaged file was kept as %1")
                           .arg(QDir::toNativeSeparators(carryOverFrom))
                    << carriedRowsNotice(*carried);
        }
        if (out->localDb().isReadOnly())
            notices << QCoreApplication::translate("App", "The content file cannot be written to, so bookmarks, notes and marks cannot be saved.");
        if (root)
            root->mountApp(*out);
        if (!notices.isEmpty())
            out->eventBus().emitNew<SnackBarEvent>(AppSnackbar::textBar(notices.join(QLatin1Char('\n'))));
    } catch (const AppInitializationException &e) {
        if (root) {
            std::unique_ptr<Registry> *slot = &out;
            std::function<void()> restore;
            std::function<void()> retry;
            if (!e.restorableContentPath().isEmpty()) {
                restore = [root, options, slot, path = e.restorableContentPath()] {
                    // Throws with a plain message when the file cannot be moved;
                    // the error screen shows it and keeps the button.
                    const QString kept = LocalDbSqfliteImpl::moveAside(path);
                    logInfo(QStringLiteral("Damaged content file kept as ") + kept);
                    runDetached(start(root, options, *slot, kept));
                };
            }
            if (e.retryable())
                retry = [root, options, slot] { runDetached(start(root, options, *slot)); };
            root->showInitError(e, std::move(restore), std::move(retry));
        }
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
    registry.reset();
    // Pages closed last may still be being freed: done before the toolkit
    // they draw with goes.
    waitForBackgroundFrees();
}

int App::run(int argc, char **argv)
{
    AppLogger::init();
    QuillionApplication app(argc, argv);
    initLibraries();
    qInstallMessageHandler(toolkitMessageHandler);
    prepareToolkit();
    // Before anything touches the content file: a second start hands over to
    // the running reader instead of racing it on the first-start copy.
    SingleInstance instance(QFileInfo(LocalDbSqfliteImpl::defaultDatabasePath()).absolutePath());
    const bool exitWhenReady = QCoreApplication::arguments().contains(QStringLiteral("--exit-when-ready"));
    if (!instance.claim()) {
        if (!instance.failure().isEmpty()) {
            logError(QStringLiteral("Start-up failed"), instance.failure());
            if (!exitWhenReady)
                QMessageBox::critical(nullptr, QApplication::applicationDisplayName(), instance.failure());
            return 1;
        }
        instance.activateRunning();
        return 0;
    }

    // Declared before the window: its views hold references into the
    // registry, so the window must go first.
    std::unique_ptr<Registry> registry;
    int code = 0;
    {
        RootWindow window;
        window.show();
        QObject::connect(&instance, &SingleInstance::activationRequested, &window, [&window] {
            if (window.isMinimized())
                window.showNormal();
            window.raise();
            window.activateWindow();
        });
        // --exit-when-ready: start, then leave with 0 once the home screen is
        // up or 1 on the start-up error screen (checks an installed copy).
        QTimer::singleShot(0, &window, [&window, &registry, exitWhenReady] {
            runDetached([&window, &registry, exitWhenReady]() -> QCoro::Task<void> {
                // Named first: GCC 12 destroys temporaries of a co_await expression twice.
                Registry::Options options;
                QCoro::Task<void> starting = start(&window, options, registry);
                co_await std::move(starting);
                if (exitWhenReady) {
                    const bool ready = registry != nullptr;
                    if (!ready)
                        logError(QStringLiteral("Start-up failed"), QStringLiteral("the start-up error screen is shown"));
                    QCoreApplication::exit(ready ? 0 : 1);
                }
            });
        });
        code = app.exec();
    }
    shutdown(registry);
    return code;
}

} // namespace quillion::app
