#pragma once

#include <cstdint>

namespace brenlix {

// Converts the CPU-time counters of the process reader into nanoseconds:
// ticks × numer ÷ denom. On Linux the tick is the kernel's clock tick
// (numer 1000000000, denom CLK_TCK).
struct MachClock {
    std::uint64_t numer = 1;
    std::uint64_t denom = 1;  // never 0

    MachClock(std::uint32_t numer, std::uint32_t denom) : numer(numer), denom(denom == 0 ? 1 : denom) {}

    // The clock of the running machine, made once.
    static const MachClock& current();

    // Integer arithmetic that cannot overflow for realistic tick counts; the
    // fraction of a nanosecond is dropped.
    std::uint64_t nanoseconds(std::uint64_t ticks) const {
        const std::uint64_t q = ticks / denom;
        const std::uint64_t r = ticks - q * denom;
        return q * numer + (r * numer) / denom;
    }

    bool operator==(const MachClock&) const = default;
};

}  // namespace brenlix
