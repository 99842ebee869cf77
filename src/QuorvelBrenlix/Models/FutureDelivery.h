#pragma once

#include <functional>
#include <future>
#include <memory>
#include <utility>

#include "Foundation/Executor.h"
#include "Foundation/SerialExecutor.h"

namespace brenlix::app {

// Turns an engine's future into a posted callback: `waiter` waits for the
// result off the caller's thread, then posts `done` with it on `deliverOn`.
// Stands in until the engines deliver through callbacks themselves.
template <class T>
void deliverFuture(quorvel::SerialExecutor& waiter, std::future<T> future, quorvel::Executor& deliverOn,
                   std::function<void(T)> done) {
    auto shared = std::make_shared<std::future<T>>(std::move(future));
    waiter.submit([shared, &deliverOn, done = std::move(done)]() mutable {
        auto result = std::make_shared<T>(shared->get());
        deliverOn.post([result, done = std::move(done)] { done(std::move(*result)); });
    });
}

}  // namespace brenlix::app
