#pragma once

#include <QString>
#include <map>

namespace quillion::utils {

// Plug-in points keyed by Key: each is filled with a value, or marked pending
// with a text saying what will be there; filling one clears its pending mark
// and the other way round.
template <class Key, class Value>
class PluginSlots {
public:
    void provide(Key key, Value value)
    {
        m_pending.erase(key);
        m_values[key] = std::move(value);
    }
    void markPending(Key key, QString whatWillBeThere)
    {
        m_values.erase(key);
        m_pending[key] = std::move(whatWillBeThere);
    }
    // The value, or an empty one when none was provided.
    Value value(Key key) const
    {
        const auto it = m_values.find(key);
        return it == m_values.end() ? Value() : it->second;
    }
    bool has(Key key) const { return m_values.count(key) > 0; }
    bool isPending(Key key) const { return m_pending.count(key) > 0; }
    bool isFilled(Key key) const { return has(key) || isPending(key); }
    QString pendingText(Key key) const
    {
        const auto it = m_pending.find(key);
        return it == m_pending.end() ? QString() : it->second;
    }

private:
    std::map<Key, Value> m_values;
    std::map<Key, QString> m_pending;
};

} // namespace quillion::utils

namespace quillion {
using namespace utils;
}
