/*
 * Ranks and condenses a finished snapshot: a metric selects a label and a comparable number per
 * app, and topApps sorts by that number.
 */
#include "BrenlixCore/Monitor/MonitorSnapshot.h"

#include <algorithm>

namespace brenlix {

std::string_view title(AppMetric metric) {
    switch (metric) {
        case AppMetric::memory:
            return "Memory";
        case AppMetric::cpu:
            return "CPU";
        case AppMetric::disk:
            return "Disk";
    }
    return "Memory";
}

double value(AppMetric metric, const AppGroup& app) {
    switch (metric) {
        case AppMetric::memory:
            return static_cast<double>(app.footprint);
        case AppMetric::cpu:
            // A missing rate ranks as 0, so an app without one sorts with the idle apps.
            return app.cpuPercent.value_or(0);
        case AppMetric::disk:
            return app.diskReadPerSecond.value_or(0) + app.diskWritePerSecond.value_or(0);
    }
    return 0;
}

SystemGlance MonitorSnapshot::glance() const {
    return SystemGlance{system.memoryUsed, system.memoryTotal, system.pressure, system.cpuLoad, system.diskFree};
}

std::vector<AppGroup> MonitorSnapshot::topApps(AppMetric metric, std::size_t limit) const {
    // Sorts a copy, leaving the snapshot's own order alone; ties keep that order.
    std::vector<AppGroup> ranked = apps;
    std::stable_sort(ranked.begin(), ranked.end(),
                     [metric](const AppGroup& a, const AppGroup& b) { return value(metric, a) > value(metric, b); });
    // Guarded because resize would pad a shorter list with empty apps.
    if (ranked.size() > limit) ranked.resize(limit);
    return ranked;
}

}  // namespace brenlix
