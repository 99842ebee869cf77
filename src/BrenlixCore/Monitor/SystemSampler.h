#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "BrenlixCore/Monitor/SystemProbe.h"
#include "BrenlixCore/Monitor/SystemStats.h"

namespace brenlix {

// Reads the machine-wide figures. Keeps three baselines: CPU ticks for
// sample(), CPU ticks for glance() and disk totals for sample(), so the two
// loops measure over their own intervals. Not thread-safe: its one owner
// calls it one operation at a time.
class SystemSampler final {
public:
    SystemSampler();  // the running machine
    explicit SystemSampler(std::shared_ptr<const SystemProbe> probe);

    SystemStats sample();
    SystemGlance glance();

    struct MemoryFigures {
        std::uint64_t total = 0;
        std::uint64_t used = 0;
        std::uint64_t compressed = 0;
        std::uint64_t wired = 0;
        std::uint64_t swapUsed = 0;
        bool operator==(const MemoryFigures&) const = default;
    };

    // The rules, apart from the reading.
    static MemoryFigures memoryFigures(const std::optional<SystemProbe::Memory>& memory, std::uint64_t zramCompressed);
    static MemoryPressure pressure(const std::optional<SystemProbe::MemoryStall>& stall,
                                   const std::optional<SystemProbe::Memory>& memory);
    static ThermalLevel thermal(const std::vector<SystemProbe::ThermalZone>& zones);
    static std::optional<double> gpuUtilization(const std::vector<double>& busyPercents);
    // Busy share since `previous`, which becomes `current` when it was read.
    static std::optional<double> cpuLoad(std::optional<SystemProbe::CPUTicks>& previous,
                                         const std::optional<SystemProbe::CPUTicks>& current);

private:
    struct DiskBaseline {
        std::uint64_t read = 0;
        std::uint64_t written = 0;
        std::uint64_t time = 0;  // monotonic nanoseconds
    };

    void diskRates(SystemStats& stats);

    std::shared_ptr<const SystemProbe> probe_;
    std::optional<SystemProbe::CPUTicks> previousCPUTicks_;
    std::optional<SystemProbe::CPUTicks> previousGlanceCPUTicks_;
    std::optional<DiskBaseline> previousDisk_;
};

}  // namespace brenlix
