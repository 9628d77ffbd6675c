/*
 * Pairs each handler with a shared flag that its EventSubscription clears on ending. Emission
 * copies the active subscribers and queues the delivery, so handlers do not run inside the
 * emitting call. Cancelled entries stay in the list until the next subscription removes them.
 */
#include "utils/event_bus.h"
#include "utils/logger.h"

#include <QMetaObject>
#include <algorithm>

namespace quillion::utils {

EventBus::EventBus(QObject *parent) : QObject(parent)
{
    // Subscribed first, so an event is logged before other handlers see it; dropping this handle
    // would end the logging.
    m_logSubscription = on<Event>([](const Event &e) {
        logInfo(QStringLiteral("---Event arrived: ") + e.toString() + QStringLiteral("---"));
    });
}

EventSubscription EventBus::subscribe(std::function<void(const Event &)> handler)
{
    // Drop the entries of cancelled subscriptions as we go.
    m_subscribers.erase(std::remove_if(m_subscribers.begin(), m_subscribers.end(),
                                       [](const Subscriber &s) { return !*s.active; }),
                        m_subscribers.end());
    auto active = std::make_shared<bool>(true);
    m_subscribers.push_back({active, std::move(handler)});
    return EventSubscription(active);
}

EventSubscription EventBus::onAll(std::function<void(const Event &)> handler, std::vector<std::type_index> types)
{
    return subscribe([handler = std::move(handler), types = std::move(types)](const Event &e) {
        const std::type_index actual(typeid(e));
        if (std::find(types.begin(), types.end(), actual) != types.end())
            handler(e);
    });
}

void EventBus::emitEvent(EventPtr event)
{
    if (!event)
        return;
    std::vector<Subscriber> targets;
    for (const auto &s : m_subscribers)
        if (*s.active)
            targets.push_back(s);
    QMetaObject::invokeMethod(this, [this, event, targets = std::move(targets)] { deliver(event, targets); },
                              Qt::QueuedConnection);
}

void EventBus::deliver(const EventPtr &event, const std::vector<Subscriber> &targets)
{
    for (const auto &s : targets) {
        // Checked again, since an earlier handler or code run after the emission may have
        // cancelled this subscription.
        if (*s.active)
            s.handler(*event);
    }
}

} // namespace quillion::utils
