#pragma once

#include "utils/async_value.h"
#include "utils/event_bus.h"
#include "utils/logger.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <unordered_map>

namespace quillion::utils {

class ProviderBase : public QObject {
    Q_OBJECT
public:
    explicit ProviderBase(QString name) : m_name(std::move(name)) {}
    const QString &name() const { return m_name; }

    // Recompute whenever one of these exact event types is emitted; the
    // subscription ends with the provider.
    void listenAndRefresh(EventBus &bus, std::vector<std::type_index> types)
    {
        m_refreshSubscription = bus.onAll([this](const Event &) { refresh(); }, std::move(types));
    }
    virtual void refresh() = 0;

Q_SIGNALS:
    void changed();

private:
    QString m_name;
    EventSubscription m_refreshSubscription;
};

// The registry's one observer: failing providers are logged without code of their own.
struct LoggerObserver {
    static void providerDidFail(const QString &providerName, std::exception_ptr error)
    {
        logError(QStringLiteral("didUpdateProvider: ") + providerName, std::move(error));
    }
};

// An asynchronously computed value. Starts computing when created; a
// recomputation keeps the previous result visible until the new one arrives,
// and a result overtaken by a newer computation is dropped.
template <class T>
class AsyncProvider : public ProviderBase {
public:
    using Compute = std::function<QCoro::Task<T>()>;

    AsyncProvider(QString name, Compute compute) : ProviderBase(std::move(name)), m_compute(std::move(compute))
    {
        refresh();
    }

    const AsyncValue<T> &value() const { return m_value; }

    void refresh() override
    {
        m_value = m_value.refreshing();
        run(++m_generation);
    }

private:
    QCoro::Task<void> run(quint64 generation)
    {
        QPointer<ProviderBase> self(this);
        // The frame keeps its own copy: a lambda coroutine's captures live in
        // the lambda, which may be gone with this provider before we resume.
        const Compute compute = m_compute;
        AsyncValue<T> result;
        try {
            result = AsyncValue<T>::data(co_await compute());
        } catch (...) {
            result = AsyncValue<T>::error(std::current_exception());
        }
        if (!self || generation != m_generation)
            co_return;
        if (result.hasError())
            LoggerObserver::providerDidFail(name(), result.error());
        m_value = std::move(result);
        Q_EMIT changed();
    }

    Compute m_compute;
    AsyncValue<T> m_value;
    quint64 m_generation = 0;
};

// Auto-dispose family keyed by an int id: views that watch the same id share
// one instance, and the last one to let go disposes it.
template <class T>
class Family {
public:
    using Factory = std::function<std::shared_ptr<T>(int)>;
    explicit Family(Factory factory) : m_factory(std::move(factory)) {}

    std::shared_ptr<T> watch(int id)
    {
        if (auto it = m_cache.find(id); it != m_cache.end()) {
            if (auto live = it->second.lock())
                return live;
        }
        std::shared_ptr<T> created = m_factory(id);
        m_cache[id] = created;
        return created;
    }

    std::shared_ptr<T> peek(int id) const
    {
        auto it = m_cache.find(id);
        return it == m_cache.end() ? nullptr : it->second.lock();
    }

    std::size_t liveCount() const
    {
        std::size_t n = 0;
        for (const auto &[id, weak] : m_cache)
            n += weak.expired() ? 0 : 1;
        return n;
    }

private:
    Factory m_factory;
    std::unordered_map<int, std::weak_ptr<T>> m_cache;
};

// QObject-based values must be deleted on their thread's event loop turn, not
// in the middle of a signal they are emitting.
template <class T, class... Args>
std::shared_ptr<T> makeQObjectShared(Args &&...args)
{
    return std::shared_ptr<T>(new T(std::forward<Args>(args)...), [](T *p) { p->deleteLater(); });
}

} // namespace quillion::utils

namespace quillion {
using namespace utils;
}
