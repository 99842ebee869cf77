/*
 * Backs the shared clock with the system's wall, monotonic and boot-time readings, handing each
 * caller the same instance.
 */
#include <time.h>

#include "Foundation/Clock.h"

namespace quorvel {
namespace {

std::chrono::nanoseconds read(clockid_t id) {
    timespec ts{};
    clock_gettime(id, &ts);
    return std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec);
}

class SystemClock final : public Clock {
public:
    std::chrono::system_clock::time_point wallNow() const override { return std::chrono::system_clock::now(); }
    std::chrono::nanoseconds monotonicNow() const override { return read(CLOCK_MONOTONIC); }
    // Unlike the monotonic reading, this one keeps counting while the machine is suspended.
    std::chrono::nanoseconds bootNow() const override { return read(CLOCK_BOOTTIME); }
};

}  // namespace

Clock& systemClock() {
    static SystemClock clock;
    return clock;
}

}  // namespace quorvel
