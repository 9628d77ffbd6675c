#include "shared/widgets/navigation_event_listener.h"

#include "shared/widgets/app_snackbar_view.h"
#include "shared/widgets/loading_overlay.h"

namespace quillion::shared {

NavigationEventListener::NavigationEventListener(QWidget *root, EventBus &bus) : QObject(root), m_root(root)
{
    m_subscription = bus.on<NavigationEvent>([this](const NavigationEvent &e) { handle(e); });
}

void NavigationEventListener::handle(const NavigationEvent &event)
{
    switch (event.kind()) {
    case NavigationEvent::Kind::hideLoading:
        hideLoading();
        break;
    case NavigationEvent::Kind::showLoading:
        showLoading(static_cast<const ShowLoadingEvent &>(event).state);
        break;
    case NavigationEvent::Kind::snackBar:
        showSnackbar(static_cast<const SnackBarEvent &>(event).snackbar);
        break;
    }
}

int NavigationEventListener::loadingCount() const
{
    int n = 0;
    for (const QPointer<LoadingOverlay> &o : m_loading)
        n += o ? 1 : 0;
    return n;
}

LoadingOverlay *NavigationEventListener::topLoadingOverlay() const
{
    for (auto it = m_loading.crbegin(); it != m_loading.crend(); ++it) {
        if (*it)
            return *it;
    }
    return nullptr;
}

void NavigationEventListener::showLoading(std::shared_ptr<LoadingProgressState> state)
{
    if (!m_root)
        return;
    // Only the top overlay shows; those below wait under it for hideLoading.
    LoadingOverlay *below = topLoadingOverlay();
    auto *overlay = new LoadingOverlay(m_root, std::move(state));
    if (below) {
        overlay->inheritPreviousFocus(below);
        below->hide();
    }
    m_loading << overlay;
}

void NavigationEventListener::hideLoading()
{
    // The top one fades out and gives the focus back; those below simply go.
    const QList<QPointer<LoadingOverlay>> overlays = std::exchange(m_loading, {});
    for (auto it = overlays.crbegin(); it != overlays.crend(); ++it) {
        if (!*it)
            continue;
        if ((*it)->isVisible())
            (*it)->fadeOutAndDelete(LoadingOverlay::fadeMs);
        else
            (*it)->deleteLater();
    }
}

void NavigationEventListener::showSnackbar(const AppSnackbar &snackbar)
{
    if (!m_root)
        return;
    m_pending << snackbar;
    if (!m_snackbar)
        showNextSnackbar();
}

void NavigationEventListener::showNextSnackbar()
{
    if (!m_root || m_pending.isEmpty())
        return;
    auto *bar = new AppSnackbarView(m_root, m_pending.takeFirst());
    m_snackbar = bar;
    // The next one comes up once this one has faded out, not over it. A
    // widget says it is destroyed while pointers to it still read non-null,
    // and is no longer a snack bar then: compare addresses only.
    const QObject *shown = bar;
    connect(bar, &QObject::destroyed, this, [this, shown](QObject *gone) {
        if (gone != shown)
            return;
        m_snackbar.clear();
        showNextSnackbar();
    });
}

} // namespace quillion::shared
