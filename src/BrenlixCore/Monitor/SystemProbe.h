#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "BrenlixCore/Cleanup/DiskSpace.h"

namespace brenlix {

// Raw machine figures as the operating system reports them, before any rule
// is applied. No call throws: what cannot be read is absent or empty.
class SystemProbe {
public:
    // Lines of the kernel's memory report, in bytes; a missing or malformed
    // line is absent.
    struct Memory {
        std::optional<std::uint64_t> total{};
        std::optional<std::uint64_t> available{};
        std::optional<std::uint64_t> unevictable{};
        std::optional<std::uint64_t> slabUnreclaimable{};
        std::optional<std::uint64_t> kernelStack{};
        std::optional<std::uint64_t> pageTables{};
        std::optional<std::uint64_t> zswap{};
        std::optional<std::uint64_t> swapTotal{};
        std::optional<std::uint64_t> swapFree{};
        bool operator==(const Memory&) const = default;
    };

    // Aggregate CPU time of all processors, in clock ticks.
    struct CPUTicks {
        std::uint64_t busy = 0;
        std::uint64_t total = 0;
        bool operator==(const CPUTicks&) const = default;
    };

    // Pressure-stall shares of the last ten seconds, percent.
    struct MemoryStall {
        double someAvg10 = 0;
        std::optional<double> fullAvg10{};
        bool operator==(const MemoryStall&) const = default;
    };

    struct TripPoint {
        std::string type;              // "passive", "active", "hot", "critical"
        std::int64_t temperature = 0;  // millidegrees Celsius
        bool operator==(const TripPoint&) const = default;
    };

    struct ThermalZone {
        std::int64_t temperature = 0;  // millidegrees Celsius
        std::vector<TripPoint> trips;
        bool operator==(const ThermalZone&) const = default;
    };

    // Byte totals moved by all real disks since boot.
    struct BlockBytes {
        std::uint64_t read = 0;
        std::uint64_t written = 0;
        bool operator==(const BlockBytes&) const = default;
    };

    virtual ~SystemProbe() = default;

    virtual std::optional<Memory> memory() const = 0;
    // Compressed bytes held by all zram devices; 0 without any.
    virtual std::uint64_t zramCompressedBytes() const = 0;
    virtual std::optional<CPUTicks> cpuTicks() const = 0;
    // Absent where the kernel has no pressure-stall information.
    virtual std::optional<MemoryStall> memoryStall() const = 0;
    // Zones whose temperature can be read.
    virtual std::vector<ThermalZone> thermalZones() const = 0;
    // One figure per graphics device whose driver reports one.
    virtual std::vector<double> gpuBusyPercents() const = 0;
    // Absent when no real disk has readable statistics.
    virtual std::optional<BlockBytes> blockStorageBytes() const = 0;
    virtual std::optional<DiskSpace::Volume> dataVolume() const = 0;
    // A clock that never goes back, for rates.
    virtual std::uint64_t monotonicNanoseconds() const = 0;
};

// The probe of the running machine.
std::shared_ptr<const SystemProbe> makeSystemProbe();

}  // namespace brenlix
