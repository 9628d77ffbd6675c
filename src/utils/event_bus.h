#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <typeindex>
#include <vector>

namespace quillion::utils {

class Event {
public:
    virtual ~Event() = default;
    virtual QString toString() const = 0;
};

// The name is a class name: it cannot stand in parentheses.
// NOLINTBEGIN(bugprone-macro-parentheses)
#define QUILLION_SIMPLE_EVENT(Name)                                          \
    class Name : public Event {                                              \
    public:                                                                  \
        QString toString() const override { return QStringLiteral(#Name); } \
    };
// NOLINTEND(bugprone-macro-parentheses)

using EventPtr = std::shared_ptr<const Event>;

// Handle of one subscription; it ends when the handle is cancelled or destroyed.
class EventSubscription {
public:
    EventSubscription() = default;
    explicit EventSubscription(std::shared_ptr<bool> active) : m_active(std::move(active)) {}
    EventSubscription(EventSubscription &&) noexcept = default;
    EventSubscription &operator=(EventSubscription &&other) noexcept
    {
        cancel();
        m_active = std::move(other.m_active);
        return *this;
    }
    EventSubscription(const EventSubscription &) = delete;
    EventSubscription &operator=(const EventSubscription &) = delete;
    ~EventSubscription() { cancel(); }

    void cancel()
    {
        if (m_active)
            *m_active = false;
        m_active.reset();
    }
    bool isActive() const { return m_active && *m_active; }

private:
    std::shared_ptr<bool> m_active;
};

// One application-wide broadcast of events; delivery is queued to the next
// event-loop turn, in emission order, to the subscribers present at emission.
class EventBus : public QObject {
    Q_OBJECT
public:
    explicit EventBus(QObject *parent = nullptr);

    void emitEvent(EventPtr event);
    template <class E, class... Args>
    void emitNew(Args &&...args) { emitEvent(std::make_shared<E>(std::forward<Args>(args)...)); }

    // Every event that is a T or derives from T.
    template <class T>
    [[nodiscard]] EventSubscription on(std::function<void(const T &)> handler)
    {
        return subscribe([handler = std::move(handler)](const Event &e) {
            if (auto *t = dynamic_cast<const T *>(&e))
                handler(*t);
        });
    }

    // Events whose exact class is one of types; derived classes do not match.
    [[nodiscard]] EventSubscription onAll(std::function<void(const Event &)> handler,
                                          std::vector<std::type_index> types);

private:
    struct Subscriber {
        std::shared_ptr<bool> active;
        std::function<void(const Event &)> handler;
    };
    EventSubscription subscribe(std::function<void(const Event &)> handler);
    void deliver(const EventPtr &event, const std::vector<Subscriber> &targets);

    std::vector<Subscriber> m_subscribers;
    EventSubscription m_logSubscription;
};

template <class... T>
std::vector<std::type_index> eventTypes() { return {std::type_index(typeid(T))...}; }

} // namespace quillion::utils

namespace quillion {
using namespace utils;
}
