#pragma once

#include <chrono>
#include <optional>

namespace quorvel::ui {

// Notices a sleep without a session manager to say so: boot time keeps
// counting while the machine sleeps and monotonic time does not, so the gap
// between them grows by the time slept.
class WakeDetector {
public:
    explicit WakeDetector(std::chrono::nanoseconds threshold = std::chrono::seconds(2)) : threshold_(threshold) {}
    // True when the gap grew by more than the threshold since the last call.
    bool observe(std::chrono::nanoseconds monotonic, std::chrono::nanoseconds boot) {
        const auto gap = boot - monotonic;
        const bool woke = last_ && gap - *last_ > threshold_;
        last_ = gap;
        return woke;
    }

private:
    std::chrono::nanoseconds threshold_;
    std::optional<std::chrono::nanoseconds> last_;
};

}  // namespace quorvel::ui
