/*
 * Provides the registry's handlers for opening the manual and for quitting, both acting on the
 * window found when the key is pressed.
 */
#include "features/hotkeys/views/window_actions.h"
#include "features/home/home_plugins.h"
#include "features/hotkeys/action_registry.h"
#include "features/user_manual/views/user_manual_view.h"
#include "shared/widgets/adaptive_navigator.h"

#include <QApplication>
#include <QWidget>

namespace quillion::features {

namespace {
// The window the keys were pressed in: the active one, else the first shown.
QWidget *keyWindow()
{
    if (QWidget *active = QApplication::activeWindow())
        return active;
    // No window is active while another application has the focus. With nothing visible either,
    // the result is null, which both handlers check.
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (top->isVisible() && !top->parentWidget())
            return top;
    }
    return nullptr;
}
} // namespace

void registerWindowActions(const QString &assetsRoot, const HomePlugins &home, ActionRegistry &actions)
{
    // The path is copied but home is held by pointer, so it must outlive the handler; its menu
    // items are read at each opening.
    actions.provide(NamedIntent::OpenUserManualIntent, [assetsRoot, h = &home] {
        QWidget *window = keyWindow();
        if (window && !window->findChild<UserManualView *>())
            AdaptiveNavigator::push(window, new UserManualView(assetsRoot, h->menuItems()));
    });
    actions.provide(NamedIntent::QuitIntent, [] {
        if (QWidget *window = keyWindow())
            window->close();
    });
}

} // namespace quillion::features
