#pragma once

class Registry;

// Plugs the browse tree, search and index into the home screen's side bar
// (destinations 0, 1 and 2).
void installFindingViews(Registry &registry);
