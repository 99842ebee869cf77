#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "BrenlixCore/Monitor/AppGroup.h"
#include "BrenlixCore/Monitor/SystemStats.h"

namespace brenlix {

using WallTime = std::chrono::system_clock::time_point;

struct HeavyProcess {
    std::int32_t pid = 0;
    std::string name;
    std::uint64_t footprint = 0;
    std::int32_t parentPID = 0;
    std::optional<std::string> parentName;

    bool operator==(const HeavyProcess&) const = default;
};

// The key by which apps are ranked.
enum class AppMetric { memory, cpu, disk };

}  // namespace brenlix

template <>
struct quorvel::RawValues<brenlix::AppMetric> {
    using E = brenlix::AppMetric;
    static constexpr std::array<std::pair<E, std::string_view>, 3> table{
        {{E::memory, "memory"}, {E::cpu, "cpu"}, {E::disk, "disk"}}};
};

namespace brenlix {

inline constexpr std::span<const AppMetric> allAppMetrics = quorvel::allCases<AppMetric>();
// The identifier is the raw value: "memory", "cpu", "disk".
inline std::string_view id(AppMetric metric) {
    return quorvel::rawValue(metric);
}
inline std::optional<AppMetric> appMetricFromId(std::string_view raw) {
    return quorvel::fromRawValue<AppMetric>(raw);
}
std::string_view title(AppMetric metric);  // "Memory", "CPU", "Disk"
double value(AppMetric metric, const AppGroup& app);

// One full sample of the machine.
struct MonitorSnapshot {
    static constexpr std::uint64_t heavyProcessThreshold = 8589934592ULL;  // 8 GiB; heavy is strictly above

    WallTime date{};
    std::vector<AppGroup> apps;  // largest footprint first
    SystemStats system;
    std::int64_t hiddenProcessCount = 0;
    std::int64_t readableProcessCount = 0;
    std::vector<HeavyProcess> heavyProcesses;  // largest first

    SystemGlance glance() const;
    std::vector<AppGroup> topApps(AppMetric metric, std::size_t limit) const;

    bool operator==(const MonitorSnapshot&) const = default;
};

}  // namespace brenlix
