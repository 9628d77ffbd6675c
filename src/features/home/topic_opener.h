#pragma once

#include <functional>
#include <utility>

namespace quillion::features {
class HomeContext;

// How list rows bind their two gestures: the builder gets two actions, the
// first opening the topic on a new tab, the second opening it in place; the
// row decides which gesture runs which. The actions reach the home controller
// when they run, so they act on the one the home screen shows.
class TopicOpener {
public:
    using Action = std::function<void()>;

    TopicOpener(HomeContext &context, int topicId) : m_context(context), topicId(topicId) {}

    template <class Builder>
    auto operator()(Builder &&builder) const
    {
        return std::forward<Builder>(builder)(openOnNewTab(), open());
    }

    Action openOnNewTab() const;
    Action open() const;

private:
    HomeContext &m_context;

public:
    const int topicId;
};

} // namespace quillion::features

namespace quillion {
using namespace features;
}
