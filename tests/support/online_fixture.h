#pragma once

#include "app/registry.h"
#include "features/home/views/home_view.h"
#include "test_support.h"
#include "utils/event_bus.h"

#include <QStringList>
#include <functional>
#include <memory>

// A scratch application for the online features: the sample content, the
// shipped language list and licence texts among its assets, a fixed device
// identity, and whatever `configure` sets (the servers' addresses, the
// translation key). Snack bars are recorded in order, error ones prefixed
// with "error: "; overlays are counted.
struct OnlineApp {
    using Configure = std::function<void(Registry::Options &)>;
    explicit OnlineApp(Configure configure = {});
    ~OnlineApp();

    // A new registry on the same files, as after a restart.
    void restart();
    // The home screen with every feature registered, in a window of this size.
    HomeView &showHome(int width, int height = 800);
    void closeHome();

    TestApp app;
    Configure configure;
    std::unique_ptr<Registry> registry;
    std::unique_ptr<HomeView> home;
    QStringList snackbars;
    int overlaysShown = 0;
    int overlaysHidden = 0;

private:
    void open();
    EventSubscription m_navigation;
};
