#pragma once

#include "app/registry.h"
#include "features/home/views/home_view.h"
#include "shared/services/local_db.h"
#include "test_support.h"
#include "utils/event_bus.h"

#include <QStringList>
#include <memory>

// A scratch application over a real database file with the sample topics,
// for the reader's own rows: bookmarks, notes, annotations. Snack bar texts
// are recorded in order, error ones prefixed with "error: ".
struct CollectionsApp {
    CollectionsApp();
    ~CollectionsApp();

    DbRows sql(const QString &statement, const QVariantList &arguments = {});
    int count(const QString &statement, const QVariantList &arguments = {});
    // A new registry and gateway on the same file, as after a restart.
    void restart();
    // The home screen with every feature registered and the window's
    // shortcuts, in an active window of the given size.
    HomeView &showHome(int width, int height = 800);
    void closeHome();

    TestApp app;
    std::unique_ptr<Registry> registry;
    std::unique_ptr<HomeView> home;
    QStringList snackbars;

private:
    void open();
    EventSubscription m_snackbarSubscription;
};
