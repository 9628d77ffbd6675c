#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>

class QStackedLayout;

namespace quillion::utils {
class AppInitializationException;
}
namespace quillion { using namespace utils; }

namespace quillion::shared {
class NavigationEventListener;
}
namespace quillion { using namespace shared; }

namespace quillion::features {
class GlobalShortcuts;
class HotkeysGlobalRegister;
}
namespace quillion { using namespace features; }

namespace quillion::app {
class Registry;

// The one window. Holds whichever root is mounted: the splash, the start-up
// error screen, or the application with its home screen.
class RootWindow : public QWidget {
    Q_OBJECT
public:
    explicit RootWindow(QWidget *parent = nullptr);

    void showSplash();
    // restore, when given, is offered as "Restore the original content"; it
    // throws AppException with a message the screen shows when it fails.
    void showInitError(const AppInitializationException &error, std::function<void()> restore = {},
                       std::function<void()> retry = {});
    // Builds the home screen behind the page shown now (the splash), so that
    // mountApp only has to bring it to the front.
    void prepareApp(Registry &registry);
    void mountApp(Registry &registry);

    QWidget *currentRoot() const { return m_root; }

    // Replaces the home screen that mountApp shows (tests mount their own page).
    using HomeFactory = std::function<QWidget *(Registry &, QWidget *parent)>;
    static void setHomeFactory(HomeFactory factory);

Q_SIGNALS:
    void rootChanged(QWidget *root);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setRoot(QWidget *root);

    QStackedLayout *m_stack;
    QPointer<QWidget> m_root;
    QPointer<QWidget> m_preparedHome;
    Registry *m_preparedFor = nullptr;
    NavigationEventListener *m_feedback = nullptr;
    GlobalShortcuts *m_shortcuts = nullptr;
    HotkeysGlobalRegister *m_mouseButtons = nullptr;
    QWidget *m_focusRing = nullptr;
};

// Pages of the three root states.
class SplashView : public QWidget {
    Q_OBJECT
public:
    explicit SplashView(QWidget *parent = nullptr);
};

class AppInitErrorView : public QWidget {
    Q_OBJECT
public:
    explicit AppInitErrorView(const QString &message, std::function<void()> restore = {}, QWidget *parent = nullptr,
                              std::function<void()> retry = {});
};

} // namespace quillion::app

namespace quillion {
using namespace app;
}
