#pragma once

#include <optional>
#include <string>
#include <vector>

#include "BrenlixCore/Monitor/HealthRating.h"
#include "BrenlixCore/Monitor/MetricsHistory.h"
#include "BrenlixCore/Monitor/MonitorSnapshot.h"
#include "QuorvelBrenlix/Views/Content/Palette.h"
#include "QuorvelBrenlix/Views/Content/PieceContent.h"

namespace brenlix::app {

// What the expanded floating monitor shows, worked out from the model's
// snapshot and history for the chosen metric; the window only draws it.

struct FloatingIconButton {
    std::string control;  // what a press does: "collapse", "options", "close"
    std::string symbol;
    std::string help;
    bool operator==(const FloatingIconButton&) const = default;
};

struct FloatingTile {
    AppMetric metric = AppMetric::memory;
    std::string control;  // "tile-memory", "tile-cpu", "tile-disk"
    std::string title;
    std::string value;
    std::string subtitle;
    bool selected = false;  // outlined in the accent colour
    bool operator==(const FloatingTile&) const = default;
};

struct FloatingChartPoint {
    WallTime date{};
    double value = 0;
    bool operator==(const FloatingChartPoint&) const = default;
};

struct FloatingChart {
    std::vector<FloatingChartPoint> points;  // oldest first
    double maximum = 0;                      // 0 without points
    double top = 0.1;                        // the value scale runs from 0 to here
    std::string label;                       // "max 12.3 GB"
    bool operator==(const FloatingChart&) const = default;
};

struct FloatingAppRow {
    AppGroup app;  // for its icon
    AppRowContent row;
    bool operator==(const FloatingAppRow&) const = default;
};

struct FloatingChip {
    std::string title;
    std::optional<Rating> rating;  // absent: not measured (no CPU load)
    Rgb color;                     // the rating's colour, gray when absent
    std::string tooltip;           // "Memory: Great", or the title alone
    bool operator==(const FloatingChip&) const = default;
};

struct FloatingFooterButton {
    std::string control;  // the window it opens: "dashboard", "cleanup"
    std::string title;
    std::string symbol;
    bool prominent = false;
    bool operator==(const FloatingFooterButton&) const = default;
};

struct FloatingTableContent {
    std::string title = "Quorvel Brenlix";
    std::string subtitle;  // "Measuring…" before the first snapshot
    Rgb dot;               // the memory-pressure colour, gray before the first snapshot
    std::vector<FloatingIconButton> buttons;
    // Before the first snapshot a busy indicator stands in for tiles, chart,
    // apps and chips, which are then empty.
    bool measuring = true;
    std::vector<FloatingTile> tiles;
    FloatingChart chart;
    std::vector<FloatingAppRow> apps;  // at most five, largest first
    double maxValue = 0;               // the first app's value: every bar is scaled against it
    std::vector<FloatingChip> chips;
    std::vector<FloatingFooterButton> footer;
    bool operator==(const FloatingTableContent&) const = default;
};

FloatingTableContent floatingTableContent(const std::optional<MonitorSnapshot>& snapshot, const MetricsHistory& history,
                                          AppMetric metric);

// The chart of one metric over the history.
FloatingChart floatingChart(const MetricsHistory& history, AppMetric metric);

// The four health chips of a sample.
std::vector<FloatingChip> floatingChips(const HealthRating& health);

}  // namespace brenlix::app
