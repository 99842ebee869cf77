#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

namespace quorvel {

using TimerHandle = std::uint64_t;  // 0 names no timer

// One-shot timers on the thread that owns the scheduler (the main thread in
// the app). Cancelling a timer that fired or never existed does nothing.
class Scheduler {
public:
    virtual ~Scheduler() = default;
    virtual TimerHandle after(std::chrono::nanoseconds delay, std::function<void()> fn) = 0;
    virtual void cancel(TimerHandle handle) = 0;
};

}  // namespace quorvel
