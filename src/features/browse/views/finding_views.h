#pragma once

class FindingContext;
class HomePlugins;

// The browse tree, search and index in the home screen's side bar.
void registerFindingViews(FindingContext &context, HomePlugins &plugins);
