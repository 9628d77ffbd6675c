#pragma once

#include "features/annotations/annotation.h"
#include "shared/models/topic.h"
#include "utils/async_value.h"

#include <QString>
#include <optional>

namespace quillion::features {

// The topic page's model. Immutable by convention: every change replaces the whole value.
struct TopicState {
    std::optional<QString> textSelection;
    AsyncValue<Topic> topic;
    // Data: the address serving the print document; error: why printing is not possible.
    AsyncValue<QString> printAvaibility;
    std::optional<Annotations> annotations;

    struct Changes {
        std::optional<std::optional<QString>> textSelection;
        std::optional<AsyncValue<Topic>> topic;
        std::optional<AsyncValue<QString>> printAvaibility;
        std::optional<std::optional<Annotations>> annotations;
    };
    TopicState copyWith(const Changes &changes) const;

    bool operator==(const TopicState &other) const;
    QString toString() const;
};

// Same state, same value (data) or same failure (error).
template <class T>
bool sameAsyncValue(const AsyncValue<T> &a, const AsyncValue<T> &b)
{
    if (a.state() != b.state())
        return false;
    if (a.hasData())
        return a.value() == b.value();
    if (a.hasError())
        return a.error() == b.error();
    return true;
}

} // namespace quillion::features

namespace quillion {
using namespace features;
}
