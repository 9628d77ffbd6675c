#pragma once

#include "app/registry.h"
#include "test_support.h"

#include <QObject>
#include <memory>

using namespace quillion;

// A scratch application with its preference store opened; the database opens on request.
struct HomeFixture {
    HomeFixture();
    ~HomeFixture();
    void openDatabase();
    TestApp app;
    std::unique_ptr<Registry> registry;
};

// "[1 2*] [3*]": every tab's history with its shown entry starred.
namespace quillion::features { class HomeController; }
QString describeTabs(const HomeController &controller);
