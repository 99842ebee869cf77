#pragma once

#include <chrono>

#include "Foundation/Clock.h"

namespace quorvel::testing {

// A clock the test sets. advance() moves all three times; the setters move
// one, to model a wall-clock step or a sleep (boot time jumping ahead).
class ManualClock final : public Clock {
public:
    std::chrono::system_clock::time_point wallNow() const override { return wall_; }
    std::chrono::nanoseconds monotonicNow() const override { return monotonic_; }
    std::chrono::nanoseconds bootNow() const override { return boot_; }

    void advance(std::chrono::nanoseconds dt) {
        wall_ += std::chrono::duration_cast<std::chrono::system_clock::duration>(dt);
        monotonic_ += dt;
        boot_ += dt;
    }
    void setWall(std::chrono::system_clock::time_point t) { wall_ = t; }
    void setWallSeconds(double secondsSince1970) {
        wall_ = std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::duration<double>(secondsSince1970)));
    }
    void setMonotonic(std::chrono::nanoseconds t) { monotonic_ = t; }
    void setBoot(std::chrono::nanoseconds t) { boot_ = t; }

private:
    // A fixed, recognisable start: 2026-01-01T00:00:00Z.
    std::chrono::system_clock::time_point wall_{std::chrono::seconds(1767225600)};
    std::chrono::nanoseconds monotonic_{std::chrono::seconds(1000)};
    std::chrono::nanoseconds boot_{std::chrono::seconds(1000)};
};

}  // namespace quorvel::testing
