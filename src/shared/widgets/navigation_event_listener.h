#pragma once

#include "utils/navigation_events.h"
#include "utils/event_bus.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>

namespace quillion::shared {
class AppSnackbarView;
class LoadingOverlay;

// Turns NavigationEvents from the bus into feedback over the root window:
// showLoading stacks a loading overlay, hideLoading removes all of them, and
// snack bars queue: each is shown for its own time, the next once the one on
// screen has gone. Lives as long as root (its parent); the subscription ends
// with it.
class NavigationEventListener : public QObject {
    Q_OBJECT
public:
    NavigationEventListener(QWidget *root, EventBus &bus);

    QWidget *root() const { return m_root; }
    int loadingCount() const;
    LoadingOverlay *topLoadingOverlay() const;
    AppSnackbarView *currentSnackbar() const { return m_snackbar; }
    int pendingSnackbars() const { return int(m_pending.size()); }

    void showLoading(std::shared_ptr<LoadingProgressState> state);
    void hideLoading();
    void showSnackbar(const AppSnackbar &snackbar);

private:
    void handle(const NavigationEvent &event);
    void showNextSnackbar();

    QPointer<QWidget> m_root;
    QList<QPointer<LoadingOverlay>> m_loading;
    QPointer<AppSnackbarView> m_snackbar;
    QList<AppSnackbar> m_pending;
    EventSubscription m_subscription;
};

} // namespace quillion::shared

namespace quillion {
using namespace shared;
}
