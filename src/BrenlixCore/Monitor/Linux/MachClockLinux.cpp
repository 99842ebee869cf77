#include <unistd.h>

#include "BrenlixCore/Monitor/MachClock.h"

namespace brenlix {

const MachClock& MachClock::current() {
    static const MachClock clock = [] {
        const long ticks = ::sysconf(_SC_CLK_TCK);
        // A failed query leaves numer 0, so every conversion gives 0.
        if (ticks <= 0) return MachClock(0, 1);
        return MachClock(1000000000U, static_cast<std::uint32_t>(ticks));
    }();
    return clock;
}

}  // namespace brenlix
