#pragma once

#include "app/registry.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <memory>

namespace quillion::app {
class RootWindow;

class App {
public:
    // The entry: sets up logging, the toolkit and its error hooks, then starts
    // up inside the guarded zone and runs the event loop.
    static int run(int argc, char **argv);
    // Libraries with process-wide state, set up once on the main thread.
    static void initLibraries();
    // After the window is gone: deferred deletions first, then the registry.
    static void shutdown(std::unique_ptr<Registry> &registry);

    // Builds the registry, shows the splash for at least a second and
    // meanwhile opens the preference store and the database, preloads the
    // print assets and builds the home screen behind the splash. Fails with
    // AppInitializationException for exceptions, re-raises programming errors.
    static QCoro::Task<std::unique_ptr<Registry>> init(QPointer<RootWindow> root, Registry::Options options = {});

    // init, then mount the application or, on failure, the start-up error screen
    // (which offers to restore the shipped content when the content file is
    // what failed, and to try again when another program holds it).
    // carryOverFrom names a damaged file kept aside: the reader's rows still
    // readable there are copied into the fresh content, and a notice says how
    // many.
    static QCoro::Task<void> start(QPointer<RootWindow> root, Registry::Options options, std::unique_ptr<Registry> &out,
                                   QString carryOverFrom = {});

    // Theme, fonts, style and the handlers that keep uncaught failures logged.
    static void prepareToolkit();
};

} // namespace quillion::app

namespace quillion {
using namespace app;
}
