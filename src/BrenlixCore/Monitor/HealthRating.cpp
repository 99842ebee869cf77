/*
 * Grades a system sample by fixed thresholds, each rule working alone on its own figures, with no
 * overall grade derived from them.
 */
#include "BrenlixCore/Monitor/HealthRating.h"

namespace brenlix {
namespace {
constexpr std::uint64_t gib = 1073741824ULL;
}

HealthRating::HealthRating(const SystemStats& stats)
        : memory(Rules::memory(stats.pressure, stats.swapUsed)),
          cpu(stats.cpuLoad ? std::optional<Rating>(Rules::cpu(*stats.cpuLoad)) : std::nullopt),
          // A volume that could not be read reports 0 of 0 bytes: that is no
          // evidence of low space, so it is not graded down.
          disk(stats.diskTotal == 0 ? Rating::great : Rules::disk(stats.diskFree)),
          thermal(Rules::thermal(stats.thermal)) {}

Rating HealthRating::Rules::memory(MemoryPressure pressure, std::uint64_t swapUsed) {
    switch (pressure) {
        case MemoryPressure::normal:
            // Swap only separates great from good: at normal pressure exactly 1 GiB used is
            // already good, and at the other levels it is not looked at.
            return swapUsed < gib ? Rating::great : Rating::good;
        case MemoryPressure::warning:
            return Rating::fair;
        case MemoryPressure::critical:
            return Rating::poor;
    }
    // Reached when the value is none of the levels named above, as a cast integer could be; it
    // then gets the worst grade.
    return Rating::poor;
}

Rating HealthRating::Rules::cpu(double load) {
    // Upper bounds are exclusive: 39.9 is great, 40 is good and 90 is poor.
    if (load < 40) return Rating::great;
    if (load < 70) return Rating::good;
    if (load < 90) return Rating::fair;
    return Rating::poor;  // also NaN, which compares false above
}

Rating HealthRating::Rules::disk(std::uint64_t free) {
    // Lower bounds are inclusive: exactly 20 GiB free is good, one byte less is fair.
    if (free >= 50 * gib) return Rating::great;
    if (free >= 20 * gib) return Rating::good;
    if (free >= 10 * gib) return Rating::fair;
    return Rating::poor;
}

Rating HealthRating::Rules::thermal(ThermalLevel level) {
    switch (level) {
        case ThermalLevel::nominal:
            return Rating::great;
        case ThermalLevel::fair:
            return Rating::good;
        case ThermalLevel::serious:
            return Rating::fair;
        case ThermalLevel::critical:
            return Rating::poor;
    }
    return Rating::poor;
}

}  // namespace brenlix
