#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include "Foundation/RawValue.h"

namespace brenlix {

// Ordered: normal < warning < critical.
enum class MemoryPressure { normal = 0, warning = 1, critical = 2 };

// Rising severity; deliberately not compared by the program.
enum class ThermalLevel { nominal, fair, serious, critical };

}  // namespace brenlix

template <>
struct quorvel::RawValues<brenlix::MemoryPressure> {
    using E = brenlix::MemoryPressure;
    static constexpr std::array<std::pair<E, std::string_view>, 3> table{
        {{E::normal, "normal"}, {E::warning, "warning"}, {E::critical, "critical"}}};
};

template <>
struct quorvel::RawValues<brenlix::ThermalLevel> {
    using E = brenlix::ThermalLevel;
    static constexpr std::array<std::pair<E, std::string_view>, 4> table{
        {{E::nominal, "nominal"}, {E::fair, "fair"}, {E::serious, "serious"}, {E::critical, "critical"}}};
};

namespace brenlix {

using quorvel::rawValue;

inline std::optional<MemoryPressure> memoryPressureFromRaw(std::string_view raw) {
    return quorvel::fromRawValue<MemoryPressure>(raw);
}
inline std::optional<ThermalLevel> thermalLevelFromRaw(std::string_view raw) {
    return quorvel::fromRawValue<ThermalLevel>(raw);
}

// Machine figures of one full sampling pass. Byte counts are 0 when unreadable;
// rates and loads are absent when there was nothing to compare with.
struct SystemStats {
    std::uint64_t memoryTotal = 0;
    std::uint64_t memoryUsed = 0;
    std::uint64_t memoryCompressed = 0;
    std::uint64_t memoryWired = 0;
    MemoryPressure pressure = MemoryPressure::normal;
    std::uint64_t swapUsed = 0;
    std::optional<double> cpuLoad;  // 0...100
    ThermalLevel thermal = ThermalLevel::nominal;
    std::optional<double> gpuUtilization;
    std::optional<double> diskReadPerSecond;
    std::optional<double> diskWritePerSecond;
    std::uint64_t diskFree = 0;
    std::uint64_t diskTotal = 0;

    bool operator==(const SystemStats&) const = default;
};

// The light sample behind the tray label, the collapsed floating monitor and
// the suite glance.
struct SystemGlance {
    std::uint64_t memoryUsed = 0;
    std::uint64_t memoryTotal = 0;
    MemoryPressure pressure = MemoryPressure::normal;
    std::optional<double> cpuLoad;  // 0...100, on the glance's own baseline
    std::uint64_t diskFree = 0;

    // 0 when the total is 0, else used / total capped at 1.
    double memoryFraction() const;

    bool operator==(const SystemGlance&) const = default;
};

}  // namespace brenlix
