#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "BrenlixCore/Floating/Geometry.h"
#include "Foundation/RawValue.h"

namespace brenlix {

// The value a dock badge shows.
enum class DockBadgeMetric { memory, cpu };

}  // namespace brenlix

// "memory", "cpu"; also the metric's id.
template <>
struct quorvel::RawValues<brenlix::DockBadgeMetric> {
    using E = brenlix::DockBadgeMetric;
    static constexpr std::array<std::pair<E, std::string_view>, 2> table{{{E::memory, "memory"}, {E::cpu, "cpu"}}};
};

namespace brenlix {

using quorvel::rawValue;

inline constexpr std::span<const DockBadgeMetric> allDockBadgeMetrics = quorvel::allCases<DockBadgeMetric>();
std::string_view title(DockBadgeMetric metric);  // "Memory", "CPU"
inline std::optional<DockBadgeMetric> dockBadgeMetricFromRaw(std::string_view raw) {
    return quorvel::fromRawValue<DockBadgeMetric>(raw);
}

// One badge to draw over a dock icon.
struct DockBadge {
    std::string id;  // the app's id
    Rect iconFrame;  // screen coordinates
    std::string text;
    bool isHeavy = false;

    bool operator==(const DockBadge&) const = default;
};

}  // namespace brenlix
