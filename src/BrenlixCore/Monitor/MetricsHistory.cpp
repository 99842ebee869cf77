/*
 * Keeps a bounded run of chart points: a snapshot is reduced to one point, which goes in at the
 * back while the oldest leave from the front.
 */
#include "BrenlixCore/Monitor/MetricsHistory.h"

#include <algorithm>

namespace brenlix {

MetricsHistory::MetricsHistory(int capacity) : capacity_(std::max(capacity, 1)) {}

void MetricsHistory::append(HistoryPoint point) {
    points_.push_back(std::move(point));
    while (points_.size() > static_cast<std::size_t>(capacity_)) points_.pop_front();
}

void MetricsHistory::append(const MonitorSnapshot& snapshot, std::size_t topApps) {
    HistoryPoint point;
    point.date = snapshot.date;
    point.memoryUsed = snapshot.system.memoryUsed;
    point.memoryCompressed = snapshot.system.memoryCompressed;
    point.cpuLoad = snapshot.system.cpuLoad;
    point.diskReadPerSecond = snapshot.system.diskReadPerSecond;
    point.diskWritePerSecond = snapshot.system.diskWritePerSecond;
    // With topApps 5 and 3 apps, count is 3, so the index stays within the list; topApps 0 gives a
    // point without footprints.
    const std::size_t count = std::min(topApps, snapshot.apps.size());
    for (std::size_t i = 0; i < count; ++i) {
        point.appFootprints.emplace(snapshot.apps[i].id, snapshot.apps[i].footprint);  // first one wins
    }
    append(std::move(point));
}

}  // namespace brenlix
