/*
 * Gives the display name of a dock badge metric.
 */
#include "BrenlixCore/Dock/DockBadge.h"

namespace brenlix {

std::string_view title(DockBadgeMetric metric) {
    return metric == DockBadgeMetric::memory ? "Memory" : "CPU";
}

}  // namespace brenlix
