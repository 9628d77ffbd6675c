#pragma once

#include "app/registry.h"
#include "features/home/views/home_view.h"

#include <memory>

// The home screen of a registry with every feature registered and the window's
// shortcuts installed, as the root window mounts it; shown at the given size.
std::unique_ptr<quillion::HomeView> showHomeWindow(quillion::Registry &registry, int width, int height, bool activate);
// Closes it and lets its deferred deletions run.
void closeHomeWindow(std::unique_ptr<quillion::HomeView> &home);
