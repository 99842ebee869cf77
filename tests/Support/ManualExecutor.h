#pragma once

#include <deque>
#include <functional>
#include <mutex>

#include "Foundation/Executor.h"

namespace quorvel::testing {

// Queues posted callbacks until the test runs them (posting is thread-safe,
// so worker threads may post while the test thread drains).
class ManualExecutor final : public Executor {
public:
    void post(std::function<void()> fn) override {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(fn));
    }
    // Runs callbacks, including those they post, until none is left;
    // answers how many ran.
    int runAll() {
        int ran = 0;
        for (;;) {
            std::function<void()> next;
            {
                std::lock_guard lock(mutex_);
                if (queue_.empty()) return ran;
                next = std::move(queue_.front());
                queue_.pop_front();
            }
            if (next) next();
            ++ran;
        }
    }
    std::size_t pending() const {
        std::lock_guard lock(mutex_);
        return queue_.size();
    }

private:
    mutable std::mutex mutex_;
    std::deque<std::function<void()>> queue_;
};

}  // namespace quorvel::testing
