#pragma once

#include "BrenlixCore/Floating/Geometry.h"

#include <optional>
#include <string>
#include <string_view>

namespace brenlix {

// The value a dock badge shows.
enum class DockBadgeMetric { memory, cpu };

inline constexpr DockBadgeMetric allDockBadgeMetrics[] = {DockBadgeMetric::memory, DockBadgeMetric::cpu};
std::string_view rawValue(DockBadgeMetric metric);  // "memory", "cpu"; also the metric's id
std::string_view title(DockBadgeMetric metric);     // "Memory", "CPU"
std::optional<DockBadgeMetric> dockBadgeMetricFromRaw(std::string_view raw);

// One badge to draw over a dock icon.
struct DockBadge {
    std::string id;  // the app's id
    Rect iconFrame;  // screen coordinates
    std::string text;
    bool isHeavy = false;

    bool operator==(const DockBadge&) const = default;
};

}  // namespace brenlix
