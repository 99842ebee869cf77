#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>

#include "BrenlixCore/Monitor/MonitorSnapshot.h"

namespace brenlix {

// One point of the live charts.
struct HistoryPoint {
    WallTime date{};
    std::uint64_t memoryUsed = 0;
    std::uint64_t memoryCompressed = 0;
    std::optional<double> cpuLoad;  // 0...100
    std::optional<double> diskReadPerSecond;
    std::optional<double> diskWritePerSecond;
    std::map<std::string, std::uint64_t> appFootprints;  // app id -> footprint

    WallTime id() const { return date; }

    bool operator==(const HistoryPoint&) const = default;
};

// The most recent points, oldest first, never more than the capacity.
class MetricsHistory {
public:
    static constexpr int defaultCapacity = 150;  // five minutes at the 2-second rate

    // A capacity below 1 is raised to 1.
    explicit MetricsHistory(int capacity = defaultCapacity);

    int capacity() const { return capacity_; }
    const std::deque<HistoryPoint>& points() const { return points_; }

    // Drops the oldest points beyond the capacity.
    void append(HistoryPoint point);
    // A point from the snapshot's system figures and the footprints of its
    // first `topApps` apps (the largest; a repeated id keeps its first footprint).
    void append(const MonitorSnapshot& snapshot, std::size_t topApps);

    bool operator==(const MetricsHistory&) const = default;

private:
    int capacity_;
    std::deque<HistoryPoint> points_;
};

}  // namespace brenlix
