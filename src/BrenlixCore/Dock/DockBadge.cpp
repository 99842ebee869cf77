#include "BrenlixCore/Dock/DockBadge.h"

namespace brenlix {

std::string_view rawValue(DockBadgeMetric metric) {
    return metric == DockBadgeMetric::memory ? "memory" : "cpu";
}

std::string_view title(DockBadgeMetric metric) {
    return metric == DockBadgeMetric::memory ? "Memory" : "CPU";
}

std::optional<DockBadgeMetric> dockBadgeMetricFromRaw(std::string_view raw) {
    for (DockBadgeMetric metric : allDockBadgeMetrics) {
        if (rawValue(metric) == raw) return metric;
    }
    return std::nullopt;
}

}  // namespace brenlix
