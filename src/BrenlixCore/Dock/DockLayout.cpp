/*
 * Works out which dock icons get a badge, with what text and where. Icons are matched to running
 * apps by normalized bundle path, then filtered by the chosen metric's threshold. Frames are
 * flipped from a y axis growing downwards to one growing upwards.
 */
#include "BrenlixCore/Dock/DockLayout.h"

#include <charconv>
#include <map>
#include <system_error>

#include "Foundation/PathText.h"

namespace brenlix::DockLayout {
namespace {

// printf "%.<precision>f" in the C locale, whatever the process locale is.
std::string fixed(double value, int precision) {
    char buffer[400];  // the longest double in fixed notation has 309 integer digits
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, precision);
    if (result.ec != std::errc()) return "?";
    return std::string(buffer, result.ptr);
}

}  // namespace

// The old bottom edge becomes the new y: on a screen 1000 high, an icon from 900 to 950 lands at
// 50.
Rect cocoaFrame(const Rect& axFrame, double primaryScreenHeight) {
    return Rect(axFrame.minX(), primaryScreenHeight - axFrame.maxY(), axFrame.width(), axFrame.height());
}

bool isDockVisible(const std::vector<Rect>& iconFrames, const std::vector<Rect>& screenFrames) {
    if (iconFrames.empty()) return false;
    std::size_t inside = 0;
    for (const Rect& icon : iconFrames) {
        for (const Rect& screen : screenFrames) {
            if (screen.contains(icon)) {
                ++inside;
                break;
            }
        }
    }
    // Needs more than half of the icons inside a screen: 2 of 4 is not enough, 3 of 4 is.
    return inside * 2 > iconFrames.size();
}

std::vector<DockBadge> badges(const std::vector<DockItem>& items, const std::vector<AppGroup>& apps,
                              DockBadgeMetric metric, const DockBadgeSettings& settings, double primaryScreenHeight) {
    // The pointers refer into `apps`, so the map must not outlive it.
    std::map<std::string, const AppGroup*> byPath;
    for (const AppGroup& app : apps) {
        if (app.bundlePath) byPath.emplace(normalized(*app.bundlePath), &app);  // first one wins
    }
    std::vector<DockBadge> result;
    if (byPath.empty()) return result;

    for (const DockItem& item : items) {
        if (!item.bundlePath) continue;
        const auto found = byPath.find(normalized(*item.bundlePath));
        if (found == byPath.end()) continue;
        const AppGroup& app = *found->second;

        DockBadge badge;
        if (metric == DockBadgeMetric::memory) {
            if (app.footprint < settings.memoryThreshold) continue;
            badge.text = compactMemory(app.footprint);
            // footprint >= 4 * threshold, without the product overflowing for
            // large stored thresholds: for integers, f >= 4t exactly when f / 4 >= t.
            badge.isHeavy = app.footprint / 4 >= settings.memoryThreshold;
        } else {
            // Written as a negated <= so that a NaN reading or threshold fails the test and gives
            // no badge.
            if (!app.cpuPercent || !(settings.cpuThreshold <= *app.cpuPercent)) continue;
            badge.text = fixed(*app.cpuPercent, 0) + "%";
            badge.isHeavy = *app.cpuPercent >= 4 * settings.cpuThreshold;
        }
        badge.id = app.id;
        badge.iconFrame = cocoaFrame(item.axFrame, primaryScreenHeight);
        result.push_back(std::move(badge));
    }
    return result;
}

// Both sides of the lookup in badges pass through here, so they are compared in the same form.
std::string normalized(std::string_view path) {
    // The shared lexical rules; a relative path that comes to nothing is ".".
    std::string standard = quorvel::pathtext::standardized(path);
    if (standard.empty() && !path.empty()) return ".";
    return standard;
}

// Divides by binary units: 524288000 bytes give "500 MB" and 1610612736 give "1.5 GB".
std::string compactMemory(std::uint64_t bytes) {
    const double gib = static_cast<double>(bytes) / 1073741824.0;
    if (gib >= 1.0) return fixed(gib, 1) + " GB";
    return fixed(static_cast<double>(bytes) / 1048576.0, 0) + " MB";
}

}  // namespace brenlix::DockLayout
