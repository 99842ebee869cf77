/*
 * Condenses a system glance into an overall level and up to three display metrics. The level
 * follows memory pressure alone and is also attached to the memory metric, so it must be set
 * first.
 */
#include "BrenlixCore/Monitor/SuiteGlance.h"

#include <cmath>

namespace brenlix {

SuiteGlance::SuiteGlance(const SystemGlance& glance) {
    switch (glance.pressure) {
        case MemoryPressure::normal:
            level = Level::ok;
            break;
        case MemoryPressure::warning:
            level = Level::notice;
            break;
        case MemoryPressure::critical:
            level = Level::alert;
            break;
    }
    // std::round rounds halves away from zero.
    if (glance.memoryTotal != 0) {
        metrics.push_back({"mem", "Memory", std::round(glance.memoryFraction() * 100), "%", level});
    }
    if (glance.cpuLoad) {
        const double load = *glance.cpuLoad;
        // Clamped to 0 through 100 after summing cores is no concern here: 100.4 gives 100 and -1
        // gives 0.
        const double value = load <= 0 ? 0 : load > 100 ? 100 : std::round(load);
        metrics.push_back({"cpu", "CPU", value, "%", Level::ok});
    }
    if (glance.diskFree != 0) {
        // Decimal gigabytes to one place: 123,456,789,012 bytes becomes 123.5.
        const double gigabytes = std::round(static_cast<double>(glance.diskFree) / 1000000000.0 * 10) / 10;
        metrics.push_back({"disk", "Free disk", gigabytes, "GB", Level::ok});
    }
}

}  // namespace brenlix
