#pragma once

#include <QFuture>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <exception>
#include <functional>
#include <type_traits>
#include <utility>

namespace quillion::utils {

// What a job on a worker thread produced: its value or its failure.
// Exceptions thrown inside QtConcurrent::run arrive wrapped, so jobs carry
// their own failure back and the awaiting side re-raises it as it was.
template <class R>
struct WorkerOutcome {
    R value{};
    std::exception_ptr failure;

    R take()
    {
        if (failure)
            std::rethrow_exception(failure);
        return std::move(value);
    }
};

template <>
struct WorkerOutcome<void> {
    std::exception_ptr failure;
    void take()
    {
        if (failure)
            std::rethrow_exception(failure);
    }
};

// Starts work on pool (null: the global pool). Await the returned future
// (name it first: GCC 12 destroys temporaries of a co_await expression twice),
// then call take() on the outcome.
template <class Work, class R = std::invoke_result_t<Work>>
QFuture<WorkerOutcome<R>> submitToWorker(QThreadPool *pool, Work work)
{
    auto job = [work = std::move(work)]() mutable {
        WorkerOutcome<R> outcome;
        try {
            if constexpr (std::is_void_v<R>)
                work();
            else
                outcome.value = work();
        } catch (...) {
            outcome.failure = std::current_exception();
        }
        return outcome;
    };
    return pool ? QtConcurrent::run(pool, std::move(job)) : QtConcurrent::run(std::move(job));
}

} // namespace quillion::utils

namespace quillion {
using namespace utils;
}
