#pragma once

#include "BrenlixCore/Monitor/MonitorSnapshot.h"
#include "QuorvelBrenlix/Views/Content/PieceContent.h"

#include <optional>
#include <string>
#include <vector>

namespace brenlix::app {

struct MiniHeroContent {
    std::string value;
    std::string unit;
    std::string caption;
    bool operator==(const MiniHeroContent&) const = default;
};

struct PopoverContent {
    std::string title = "Quorvel Brenlix";
    std::optional<PressurePillContent> pill;  // only with a snapshot
    bool hasSnapshot = false;                 // else the progress placeholder
    std::vector<MiniHeroContent> heroes;      // memory, CPU, free disk
    std::optional<std::string> heavyLine;
    std::vector<AppGroup> apps;  // top 5 by the metric
    double maxValue = 0;
    std::optional<std::string> hiddenNote;
    std::string pipSymbol;
    bool pipEnabled = true;
    std::string pipTooltip;
    std::optional<std::string> suiteNote;
};

PopoverContent popoverContent(const std::optional<MonitorSnapshot>& snapshot, AppMetric metric, bool floatingVisible,
                              bool suiteActive, const std::string& hotKeyName);

// "%.0f" of a CPU load, or "—" when absent or not finite.
std::string cpuLoadText(std::optional<double> load);

}  // namespace brenlix::app
