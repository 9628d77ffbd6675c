/*
 * Puts a home view on a registry and waits for it to be exposed, and active if asked; a wait that
 * runs out only logs a warning, so the view is returned either way.
 */
#include "home_window.h"
#include "test_support.h"
#include "app/ui/features.h"
#include "features/hotkeys/views/global_shortcuts.h"

#include <QTest>

using namespace quillion;

std::unique_ptr<HomeView> showHomeWindow(Registry &registry, int width, int height, bool activate)
{
    registerFeatures(registry);
    auto home = std::make_unique<HomeView>(registry);
    new GlobalShortcuts(registry.actions(), home.get());
    home->resize(width, height);
    home->show();
    if (!QTest::qWaitForWindowExposed(home.get()))
        qWarning("home view not exposed");
    if (activate) {
        home->activateWindow();
        if (!QTest::qWaitForWindowActive(home.get()))
            qWarning("home view not active");
    }
    return home;
}

void closeHomeWindow(std::unique_ptr<HomeView> &home)
{
    if (!home)
        return;
    // The view goes first, so that deletions its destructor defers are run by the next line.
    home.reset();
    runDeferredDeletions();
}
