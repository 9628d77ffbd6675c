#pragma once

#include <QList>
#include <optional>
#include <type_traits>

namespace quillion::features {

// List helpers shared by views and controllers.
struct MyList {
    template <class T>
    static std::optional<T> maybeElementAt(const QList<T> &list, qsizetype i)
    {
        if (i < 0 || i >= list.size())
            return std::nullopt;
        return list.at(i);
    }

    // f(index, element) for every element, in order.
    template <class T, class F>
    static auto indexedMap(const QList<T> &list, F &&f)
    {
        using R = std::decay_t<std::invoke_result_t<F, int, const T &>>;
        QList<R> out;
        out.reserve(list.size());
        for (qsizetype i = 0; i < list.size(); ++i)
            out.append(f(int(i), list.at(i)));
        return out;
    }
};

} // namespace quillion::features

namespace quillion {
using namespace features;
}
