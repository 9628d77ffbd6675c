/*
 * Carries the outcome of an asynchronous computation as one value: each factory builds one state,
 * and refreshing() derives a flagged copy. The state decides which other fields are meaningful, so
 * callers check it before they take the value or the error.
 */
#pragma once

#include "utils/exception.h"

#include <QString>
#include <exception>
#include <optional>

namespace quillion::utils {

// Loading, data or error; a value being recomputed keeps its previous result
// (isRefreshing tells that a newer one is on its way).
template <class T>
class AsyncValue {
public:
    enum class State { loading, data, error };

    static AsyncValue loading() { return AsyncValue(); }
    static AsyncValue data(T value)
    {
        AsyncValue v;
        v.m_state = State::data;
        v.m_value = std::move(value);
        return v;
    }
    static AsyncValue error(std::exception_ptr e)
    {
        AsyncValue v;
        v.m_state = State::error;
        // Described before the move below, after which e may no longer hold the failure.
        v.m_errorText = describeException(e);
        v.m_error = std::move(e);
        return v;
    }

    State state() const { return m_state; }
    bool isLoading() const { return m_state == State::loading; }
    bool hasData() const { return m_state == State::data; }
    bool hasError() const { return m_state == State::error; }
    bool isRefreshing() const { return m_refreshing; }
    // Unchecked dereference: calling this without data is undefined behaviour, while valueOrNull()
    // tolerates the other states.
    const T &value() const { return *m_value; }
    std::optional<T> valueOrNull() const { return m_state == State::data ? m_value : std::nullopt; }
    std::exception_ptr error() const { return m_error; }
    const QString &errorText() const { return m_errorText; }

    AsyncValue refreshing() const
    {
        AsyncValue v = *this;
        // A loading value has no earlier result to show, so its copy stays unflagged.
        v.m_refreshing = m_state != State::loading;
        return v;
    }

private:
    State m_state = State::loading;
    std::optional<T> m_value;
    std::exception_ptr m_error;
    QString m_errorText;
    bool m_refreshing = false;
};

} // namespace quillion::utils

namespace quillion {
using namespace utils;
}
