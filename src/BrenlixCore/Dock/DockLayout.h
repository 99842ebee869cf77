#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "BrenlixCore/Dock/DockBadge.h"
#include "BrenlixCore/Dock/DockBadgeSettings.h"
#include "BrenlixCore/Dock/DockItem.h"
#include "BrenlixCore/Floating/Geometry.h"
#include "BrenlixCore/Monitor/AppGroup.h"

namespace brenlix {

// Which dock icons get a badge, and where the dock is.
namespace DockLayout {

// Desktop (top-left origin, y down) to screen coordinates (bottom-left origin, y up).
Rect cocoaFrame(const Rect& axFrame, double primaryScreenHeight);

// True when more than half of the icons lie wholly on some screen.
bool isDockVisible(const std::vector<Rect>& iconFrames, const std::vector<Rect>& screenFrames);

// Badges in dock order for the items whose bundle path belongs to one of `apps`
// (largest first; the first app wins a shared path).
std::vector<DockBadge> badges(const std::vector<DockItem>& items, const std::vector<AppGroup>& apps,
                              DockBadgeMetric metric, const DockBadgeSettings& settings, double primaryScreenHeight);

// "." and ".." resolved, repeated and trailing slashes removed; links are not followed.
std::string normalized(std::string_view path);

// "1.5 GB" from 1 GiB up, else "300 MB" (binary units, C locale).
std::string compactMemory(std::uint64_t bytes);

}  // namespace DockLayout
}  // namespace brenlix
