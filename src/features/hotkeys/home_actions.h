#pragma once

class ActionRegistry;
class HomeContext;

// The tab and history intents act on the home controller the screen shows.
void registerHomeActions(HomeContext &context, ActionRegistry &actions);
