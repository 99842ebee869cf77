#pragma once

#include <chrono>

namespace quorvel {

// The three times the program needs: wall time for records and reports,
// monotonic time for rates and ages, and boot time, which keeps counting
// while the machine sleeps (a jump against monotonic time means a wake).
class Clock {
public:
    virtual ~Clock() = default;
    virtual std::chrono::system_clock::time_point wallNow() const = 0;
    virtual std::chrono::nanoseconds monotonicNow() const = 0;
    virtual std::chrono::nanoseconds bootNow() const = 0;
};

// The live clock of this machine.
Clock& systemClock();

}  // namespace quorvel
