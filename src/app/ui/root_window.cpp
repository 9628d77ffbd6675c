/*
 * Holds the program's single window and swaps full-size pages in it: splash, start-up error
 * screen, home screen. Start-up first shows the splash, then has the home screen built in the
 * stack behind it, and finally mounts it; a failure discards the prepared home and shows the error
 * page instead. Each swap goes through setRoot, which keeps one current root and disposes of the
 * one before. The error page gets its restore and retry actions as callbacks, and these begin a
 * new start on the same window.
 */
#include "app/ui/root_window.h"
#include "shared/widgets/focus_ring.h"
#include "app/registry.h"
#include "app/ui/features.h"
#include "features/home/home_plugins.h"
#include "features/hotkeys/views/global_shortcuts.h"
#include "features/user_manual/views/user_manual_view.h"
#include "shared/services/local_storage.h"
#include "utils/assets.h"
#include "utils/run_async.h"
#include "features/home/views/home_view.h"
#include "shared/widgets/app_snackbar_view.h"
#include "shared/widgets/loading_overlay.h"
#include "shared/widgets/navigation_event_listener.h"
#include "utils/exception.h"
#include "utils/theme.h"

#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace quillion::app {

namespace {
// One factory for the whole process, returned by reference so that setHomeFactory can replace it.
// While it is empty, prepareApp builds a HomeView; a factory therefore has to be set before
// prepareApp runs.
RootWindow::HomeFactory &homeFactory()
{
    static RootWindow::HomeFactory factory;
    return factory;
}

// Runs once when its posted event arrives, then goes.
class LowPriorityCall : public QObject {
public:
    LowPriorityCall(QObject *parent, std::function<void()> call) : QObject(parent), m_call(std::move(call)) {}
    bool event(QEvent *event) override
    {
        if (event->type() != QEvent::User)
            return QObject::event(event);
        // Scheduled before the call, so the object goes even if the call throws. Deletion waits
        // for the event loop, which makes it harmless while this method is still running.
        deleteLater();
        // The function is moved out before it runs, so a second User event would find nothing to
        // call.
        if (m_call)
            std::exchange(m_call, nullptr)();
        return true;
    }

private:
    std::function<void()> m_call;
};

// Scales to device pixels and then records the ratio, so the logo keeps its logical size and stays
// sharp: size 150 at ratio 2 gives at most 300 by 300 pixels, drawn as 150 by 150. A missing image
// comes back as a null pixmap.
QPixmap logoPixmap(int size, qreal dpr)
{
    QPixmap pm(QStringLiteral(":/assets/logo.png"));
    if (pm.isNull())
        return pm;
    pm = pm.scaled(QSize(size, size) * dpr, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    pm.setDevicePixelRatio(dpr);
    return pm;
}

}

void RootWindow::setHomeFactory(HomeFactory factory) { homeFactory() = std::move(factory); }

RootWindow::RootWindow(QWidget *parent) : QWidget(parent), m_stack(new QStackedLayout(this))
{
    setWindowTitle(QStringLiteral("Quillion"));
    setWindowIcon(QIcon(QStringLiteral(":/assets/logo_64.png")));
    setAutoFillBackground(true);
    AppTheme::follow(this, [this] { setPalette(AppTheme::palette()); });
    resize(1280, 800);
    setMinimumSize(360, 480);
    m_stack->setContentsMargins(0, 0, 0, 0);
    // Installed on the application rather than on this window, because a press is delivered to the
    // child widget under the mouse and a filter on the window alone would not see it.
    qApp->installEventFilter(this);
}

// Takes over the given page and deletes the previous one, so the page passed in must not be the
// current root.
void RootWindow::setRoot(QWidget *root)
{
    QWidget *old = m_root;
    m_root = root;
    // A prepared home screen is already in the stack; a splash or error page is new and is added
    // here.
    if (m_stack->indexOf(root) < 0)
        m_stack->addWidget(root);
    // Switched before the old page is removed: removing the current widget would make the stack
    // choose another page by itself.
    m_stack->setCurrentWidget(root);
    if (old) {
        m_stack->removeWidget(old);
        // Deferred because the swap can be set off by a button on the old page, whose click
        // handler is then still running. Removing a widget from the layout does not delete it.
        old->deleteLater();
    }
    Q_EMIT rootChanged(root);
}

void RootWindow::showSplash() { setRoot(new SplashView(this)); }

void RootWindow::showInitError(const AppInitializationException &error, std::function<void()> restore,
                               std::function<void()> retry)
{
    // A home screen built for a start that then failed goes with its registry.
    if (m_preparedHome) {
        m_stack->removeWidget(m_preparedHome);
        delete m_preparedHome.data();
    }
    m_preparedFor = nullptr;
    setRoot(new AppInitErrorView(error.toString(), std::move(restore), this, std::move(retry)));
}

void RootWindow::prepareApp(Registry &registry)
{
    // Makes the call from mountApp a no-op when start-up has already built the home screen for
    // this registry.
    if (m_preparedHome && m_preparedFor == &registry)
        return;
    // Feedback of controllers (overlay, snack bars) is drawn over whatever page is mounted.
    if (!m_feedback)
        m_feedback = new NavigationEventListener(this, registry.eventBus());
    // The features that fill the home screen's destinations, topic tabs and shortcuts.
    registerFeatures(registry);
    QWidget *home = homeFactory() ? homeFactory()(registry, this) : new HomeView(registry, this);
    // In the stack but not current: hidden until mountApp.
    m_stack->addWidget(home);
    m_preparedHome = home;
    m_preparedFor = &registry;
}

void RootWindow::mountApp(Registry &registry)
{
    prepareApp(registry);
    // Emptied before the swap, so a later showInitError cannot delete a home screen that is
    // already mounted.
    QWidget *home = std::exchange(m_preparedHome, nullptr);
    m_preparedFor = nullptr;
    setRoot(home);
    if (!m_shortcuts) {
        m_shortcuts = new GlobalShortcuts(registry.actions(), this);
        m_mouseButtons = new HotkeysGlobalRegister(registry.actions(), this);
        m_focusRing = new FocusRing(this);
    }
    // Once the home screen is in the window, so the manual opens over it.
    QPointer<RootWindow> self(this);
    // Captured as a bare pointer, so the registry must outlive this window; App::run declares it
    // first for that reason. The asset root and the destinations are copied.
    LocalStorage *storage = &registry.localStorage();
    const QString assetsRoot = registry.assets().root();
    const QList<MenuItem> destinations = registry.homePlugins().menuItems();
    // Posted at the low priority of the window's update request, after it:
    // the home screen is drawn before the manual is built over it.
    auto *call = new LowPriorityCall(this, [self, storage, assetsRoot, destinations] {
        if (self)
            runDetached(showUserManualOnFirstStart(QPointer<QWidget>(self.data()), *storage, assetsRoot, destinations));
    });
    // The call object is a child of the window, and Qt drops events posted to a deleted object, so
    // closing the window early cancels the manual.
    QCoreApplication::postEvent(call, new QEvent(QEvent::User), Qt::LowEventPriority);
}

// A press on anything that does not take focus itself takes the focus away
// from the focused field, as a tap on an empty area does.
bool RootWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        auto *target = qobject_cast<QWidget *>(watched);
        QWidget *focused = QApplication::focusWidget();
        // Focus stays when the pressed widget is the focused one or lies inside it, such as the
        // viewport of a text area. Both tests are needed, since isAncestorOf is false for the
        // widget itself. Presses in other windows, such as dialogs, are left alone.
        if (target && focused && target->window() == this && !(target->focusPolicy() & Qt::ClickFocus)
            && target != focused && !focused->isAncestorOf(target))
            focused->clearFocus();
    }
    // The base filter returns false, so the press still reaches its target.
    return QWidget::eventFilter(watched, event);
}

SplashView::SplashView(QWidget *parent) : QWidget(parent)
{
    setLayoutDirection(Qt::LeftToRight);
    setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(this);
    auto *logo = new QLabel(this);
    logo->setObjectName(QStringLiteral("splashLogo"));
    logo->setFixedSize(150, 150);
    logo->setAlignment(Qt::AlignCenter);
    logo->setPixmap(logoPixmap(150, devicePixelRatioF()));
    layout->addWidget(logo, 0, Qt::AlignCenter);
}

// Each button is built only when its callback is non-empty; with neither, the page shows just the
// message.
AppInitErrorView::AppInitErrorView(const QString &message, std::function<void()> restore, QWidget *parent,
                                   std::function<void()> retry)
    : QWidget(parent)
{
    setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addStretch(1);
    auto *label = new QLabel(message, this);
    label->setObjectName(QStringLiteral("initErrorMessage"));
    // Plain text keeps characters such as < in an error message or path from being read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setFont(AppTheme::font(TextStyle::bodyLarge));
    layout->addWidget(label);
    if (restore) {
        auto *failure = new QLabel(this);
        failure->setObjectName(QStringLiteral("initRestoreFailure"));
        failure->setTextFormat(Qt::PlainText);
        failure->setAlignment(Qt::AlignCenter);
        failure->setWordWrap(true);
        AppTheme::follow(failure, [failure] {
            failure->setStyleSheet(QStringLiteral("color: %1").arg(AppTheme::scheme().error.name()));
        });
        failure->hide();
        auto *button = new QPushButton(tr("Restore the original content"), this);
        button->setObjectName(QStringLiteral("restoreContent"));
        button->setProperty("kind", QStringLiteral("filled"));
        button->setCursor(Qt::PointingHandCursor);
        button->setFont(AppTheme::font(TextStyle::labelLarge));
        auto *hint = new QLabel(tr("The file above is kept under a new name; the encyclopedia is copied anew. "
                                   "Bookmarks, notes and highlights that can still be read from it are carried over."),
                                this);
        hint->setWordWrap(true);
        hint->setAlignment(Qt::AlignCenter);
        hint->setFont(AppTheme::font(TextStyle::bodyMedium));
        layout->addSpacing(16);
        layout->addWidget(button, 0, Qt::AlignHCenter);
        layout->addSpacing(8);
        layout->addWidget(hint);
        layout->addWidget(failure);
        // A click disables the button first, so a second one cannot begin another start. If
        // restore throws, the reason appears below the hint and the button works again; if it
        // returns, a new start is under way and will replace this page, so the button stays
        // disabled.
        connect(button, &QPushButton::clicked, this, [button, failure, restore] {
            try {
                button->setEnabled(false);
                restore();
            } catch (const std::exception &) {
                failure->setText(describeException(std::current_exception()));
                failure->show();
                button->setEnabled(true);
            }
        });
    }
    if (retry) {
        auto *button = new QPushButton(tr("Try again"), this);
        button->setObjectName(QStringLiteral("retryStart"));
        button->setProperty("kind", QStringLiteral("filled"));
        button->setCursor(Qt::PointingHandCursor);
        button->setFont(AppTheme::font(TextStyle::labelLarge));
        layout->addSpacing(16);
        layout->addWidget(button, 0, Qt::AlignHCenter);
        connect(button, &QPushButton::clicked, this, [button, retry] {
            // Not enabled again here: if the new start fails too, showInitError builds a fresh
            // page with its own button.
            button->setEnabled(false);
            retry();
        });
    }
    layout->addStretch(1);
}

} // namespace quillion::app
