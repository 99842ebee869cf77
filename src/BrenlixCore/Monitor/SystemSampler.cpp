/*
 * Turns the raw readings of a SystemProbe into memory, CPU, disk, thermal and graphics figures.
 * sample() makes the full pass and glance() a lighter one; both read the probe and hand the
 * results to static rules that touch no member by themselves. Loads and rates need two readings,
 * so a first pass yields none and later ones measure against the baseline kept from before. What
 * the probe cannot read ends as 0, an absent value or the lowest level, not as an error.
 */
#include "BrenlixCore/Monitor/SystemSampler.h"

#include <algorithm>
#include <utility>

namespace brenlix {
namespace {

std::uint64_t saturatingSub(std::uint64_t a, std::uint64_t b) {
    return a > b ? a - b : 0;
}

std::uint64_t saturatingAdd(std::uint64_t a, std::uint64_t b) {
    // Unsigned addition wraps, and a wrapped sum is smaller than either operand, which is how the
    // overflow is noticed.
    const std::uint64_t sum = a + b;
    return sum < a ? UINT64_MAX : sum;
}

// Rank of a trip type: 0 for types that set no level ("active" starts a fan).
int tripRank(const std::string& type) {
    // A higher rank is more severe; thermal() keeps the largest one and its switch depends on
    // these exact numbers.
    if (type == "passive") return 1;
    if (type == "hot") return 2;
    if (type == "critical") return 3;
    return 0;
}

// The kernel's marker of a trip point that is not in use.
constexpr std::int64_t invalidTripTemperature = -274000;

}  // namespace

SystemSampler::SystemSampler() : SystemSampler(makeSystemProbe()) {}

SystemSampler::SystemSampler(std::shared_ptr<const SystemProbe> probe) : probe_(std::move(probe)) {}

SystemSampler::MemoryFigures SystemSampler::memoryFigures(const std::optional<SystemProbe::Memory>& memory,
                                                          std::uint64_t zramCompressed) {
    MemoryFigures figures;
    if (!memory) {
        // An unreadable report leaves every figure at 0, zram included, so
        // compressed never exceeds a used of 0.
        return figures;
    }
    const auto& m = *memory;
    figures.total = m.total.value_or(0);
    // Used memory needs both lines and stays 0 when either is missing. An available figure above
    // the total also gives 0 instead of wrapping.
    if (m.total && m.available) {
        figures.used = saturatingSub(*m.total, *m.available);
    }
    for (const auto& part : {m.unevictable, m.slabUnreclaimable, m.kernelStack, m.pageTables}) {
        figures.wired = saturatingAdd(figures.wired, part.value_or(0));
    }
    figures.compressed = saturatingAdd(m.zswap.value_or(0), zramCompressed);
    if (m.swapTotal && m.swapFree) {
        figures.swapUsed = saturatingSub(*m.swapTotal, *m.swapFree);
    }
    return figures;
}

MemoryPressure SystemSampler::pressure(const std::optional<SystemProbe::MemoryStall>& stall,
                                       const std::optional<SystemProbe::Memory>& memory) {
    // When stall shares exist they decide alone and the memory figures are ignored. The full share
    // is tested first because critical outranks warning: full 3 with some 12 gives warning.
    if (stall) {
        if (stall->fullAvg10 && *stall->fullAvg10 >= 10) return MemoryPressure::critical;
        if (stall->someAvg10 >= 10) return MemoryPressure::warning;
        return MemoryPressure::normal;
    }
    if (!memory || !memory->total || !memory->available || *memory->total == 0) {
        return MemoryPressure::normal;
    }
    // Compared in integers: available / total below 5 % and below 10 %.
    const std::uint64_t total = *memory->total;
    const std::uint64_t available = *memory->available;
    // The remainder test makes up for the division rounding down. With a total of 1010, 5 % is
    // 50.5 and total / 20 is 50, so 50 available is critical; with 1000, 50 is exactly 5 % and
    // falls through to warning.
    if (available < total / 20 || (available == total / 20 && total % 20 != 0)) {
        return MemoryPressure::critical;
    }
    if (available < total / 10 || (available == total / 10 && total % 10 != 0)) {
        return MemoryPressure::warning;
    }
    return MemoryPressure::normal;
}

ThermalLevel SystemSampler::thermal(const std::vector<SystemProbe::ThermalZone>& zones) {
    int rank = 0;
    for (const auto& zone : zones) {
        for (const auto& trip : zone.trips) {
            // Without this skip the marker would count as reached at any real temperature.
            if (trip.temperature <= invalidTripTemperature) continue;
            // Reaching a trip exactly counts. A zone at 85000 with passive at 80000 and hot at
            // 95000 contributes rank 1.
            if (zone.temperature >= trip.temperature) {
                rank = std::max(rank, tripRank(trip.type));
            }
        }
    }
    switch (rank) {
        case 1:
            return ThermalLevel::fair;
        case 2:
            return ThermalLevel::serious;
        case 3:
            return ThermalLevel::critical;
        default:
            return ThermalLevel::nominal;
    }
}

std::optional<double> SystemSampler::gpuUtilization(const std::vector<double>& busyPercents) {
    std::optional<double> largest;
    for (double value : busyPercents) {
        if (!largest || value > *largest) largest = value;
    }
    return largest;
}

std::optional<double> SystemSampler::cpuLoad(std::optional<SystemProbe::CPUTicks>& previous,
                                             const std::optional<SystemProbe::CPUTicks>& current) {
    if (!current) {
        return std::nullopt;  // a failed read keeps the baseline
    }
    // The new reading becomes the baseline even when no load comes out below, so a count that went
    // back costs one result and the next call compares with fresh numbers.
    const auto before = std::exchange(previous, current);
    if (!before) {
        return std::nullopt;
    }
    // Signed differences: the kernel's aggregate can go back (a processor
    // taken offline takes its ticks with it), and an unsigned difference
    // would then read as an enormous load.
    const auto busy = static_cast<std::int64_t>(current->busy - before->busy);
    const auto total = static_cast<std::int64_t>(current->total - before->total);
    if (total <= 0 || busy < 0) {
        return std::nullopt;
    }
    const double load = static_cast<double>(busy) / static_cast<double>(total) * 100.0;
    return std::clamp(load, 0.0, 100.0);
}

void SystemSampler::diskRates(SystemStats& stats) {
    const auto bytes = probe_->blockStorageBytes();
    // A failed read keeps the old baseline, so the next rate averages over the longer gap.
    if (!bytes) {
        return;
    }
    const std::uint64_t now = probe_->monotonicNanoseconds();
    // If a total dropped, the unsigned subtractions would wrap, and a clock that has not moved
    // would mean dividing by zero. In both cases the rates stay absent and only the baseline is
    // renewed.
    if (previousDisk_ && now > previousDisk_->time && bytes->read >= previousDisk_->read &&
        bytes->written >= previousDisk_->written) {
        const double seconds = static_cast<double>(now - previousDisk_->time) / 1e9;
        stats.diskReadPerSecond = static_cast<double>(bytes->read - previousDisk_->read) / seconds;
        stats.diskWritePerSecond = static_cast<double>(bytes->written - previousDisk_->written) / seconds;
    }
    previousDisk_ = DiskBaseline{bytes->read, bytes->written, now};
}

SystemStats SystemSampler::sample() {
    SystemStats stats;
    const auto memory = probe_->memory();
    const auto figures = memoryFigures(memory, memory ? probe_->zramCompressedBytes() : 0);
    stats.memoryUsed = figures.used;
    stats.memoryCompressed = figures.compressed;
    stats.memoryWired = figures.wired;
    if (const auto volume = probe_->dataVolume()) {
        stats.diskFree = volume->free;
        stats.diskTotal = volume->total;
    }
    diskRates(stats);
    stats.memoryTotal = figures.total;
    stats.pressure = pressure(probe_->memoryStall(), memory);
    stats.swapUsed = figures.swapUsed;
    stats.cpuLoad = cpuLoad(previousCPUTicks_, probe_->cpuTicks());
    stats.thermal = thermal(probe_->thermalZones());
    stats.gpuUtilization = gpuUtilization(probe_->gpuBusyPercents());
    return stats;
}

SystemGlance SystemSampler::glance() {
    SystemGlance glance;
    const auto memory = probe_->memory();
    // SystemGlance has no compressed figure, so zram is not read and 0 is passed.
    const auto figures = memoryFigures(memory, 0);
    glance.memoryUsed = figures.used;
    glance.memoryTotal = figures.total;
    glance.pressure = pressure(probe_->memoryStall(), memory);
    glance.cpuLoad = cpuLoad(previousGlanceCPUTicks_, probe_->cpuTicks());
    if (const auto volume = probe_->dataVolume()) {
        glance.diskFree = volume->free;
    }
    return glance;
}

}  // namespace brenlix
