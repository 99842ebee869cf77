#pragma once

#include <functional>

namespace quorvel {

// Where a result is delivered: the UI's main thread, a worker, or at once.
// post() is thread-safe and runs callbacks in the order they were posted.
class Executor {
public:
    virtual ~Executor() = default;
    virtual void post(std::function<void()> fn) = 0;
};

// Runs each callback at once, on the posting thread (headless use, tests).
class InlineExecutor final : public Executor {
public:
    void post(std::function<void()> fn) override {
        if (fn) fn();
    }
};

}  // namespace quorvel
