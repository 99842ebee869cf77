#include "BrenlixCore/Monitor/SystemStats.h"

#include <algorithm>

namespace brenlix {

std::string_view rawValue(MemoryPressure pressure) {
    switch (pressure) {
        case MemoryPressure::normal: return "normal";
        case MemoryPressure::warning: return "warning";
        case MemoryPressure::critical: return "critical";
    }
    return "normal";
}

std::string_view rawValue(ThermalLevel level) {
    switch (level) {
        case ThermalLevel::nominal: return "nominal";
        case ThermalLevel::fair: return "fair";
        case ThermalLevel::serious: return "serious";
        case ThermalLevel::critical: return "critical";
    }
    return "nominal";
}

std::optional<MemoryPressure> memoryPressureFromRaw(std::string_view raw) {
    for (auto pressure : {MemoryPressure::normal, MemoryPressure::warning, MemoryPressure::critical}) {
        if (rawValue(pressure) == raw) return pressure;
    }
    return std::nullopt;
}

std::optional<ThermalLevel> thermalLevelFromRaw(std::string_view raw) {
    for (auto level : {ThermalLevel::nominal, ThermalLevel::fair, ThermalLevel::serious,
                       ThermalLevel::critical}) {
        if (rawValue(level) == raw) return level;
    }
    return std::nullopt;
}

double SystemGlance::memoryFraction() const {
    if (memoryTotal == 0) return 0;
    return std::min(static_cast<double>(memoryUsed) / static_cast<double>(memoryTotal), 1.0);
}

}  // namespace brenlix
