#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <utility>

#include "Foundation/Scheduler.h"
#include "Support/ManualClock.h"

namespace quorvel::testing {

// Timers in virtual time. advance(dt) runs every callback that falls due
// within dt, in deadline order (ties in the order they were scheduled), with
// now() set to each one's deadline while it runs; callbacks may schedule or
// cancel others. When given a ManualClock, it moves that clock along.
class ManualScheduler final : public Scheduler {
public:
    explicit ManualScheduler(ManualClock* clock = nullptr) : clock_(clock) {}

    TimerHandle after(std::chrono::nanoseconds delay, std::function<void()> fn) override {
        if (delay < std::chrono::nanoseconds::zero()) delay = std::chrono::nanoseconds::zero();
        const TimerHandle handle = ++lastHandle_;
        timers_.emplace(Key{now_ + delay, handle}, std::move(fn));
        return handle;
    }
    void cancel(TimerHandle handle) override {
        for (auto it = timers_.begin(); it != timers_.end(); ++it)
            if (it->first.handle == handle) {
                timers_.erase(it);
                return;
            }
    }

    void advance(std::chrono::nanoseconds dt) {
        const auto end = now_ + dt;
        while (!timers_.empty() && timers_.begin()->first.deadline <= end) {
            auto node = timers_.extract(timers_.begin());
            moveTo(node.key().deadline);
            node.mapped()();
        }
        moveTo(end);
    }
    // Runs callbacks already due at the current time (a zero delay).
    void runDue() { advance(std::chrono::nanoseconds::zero()); }

    std::chrono::nanoseconds now() const { return now_; }
    std::size_t pending() const { return timers_.size(); }
    // The delay until the next timer, if any.
    std::optional<std::chrono::nanoseconds> nextDelay() const {
        if (timers_.empty()) return std::nullopt;
        return timers_.begin()->first.deadline - now_;
    }

private:
    struct Key {
        std::chrono::nanoseconds deadline;
        TimerHandle handle;
        bool operator<(const Key& other) const {
            return deadline != other.deadline ? deadline < other.deadline : handle < other.handle;
        }
    };
    void moveTo(std::chrono::nanoseconds t) {
        if (t <= now_) return;
        if (clock_) clock_->advance(t - now_);
        now_ = t;
    }

    ManualClock* clock_;
    std::chrono::nanoseconds now_{0};
    TimerHandle lastHandle_ = 0;
    std::map<Key, std::function<void()>> timers_;
};

}  // namespace quorvel::testing
