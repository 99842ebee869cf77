#pragma once

#include <optional>
#include <string>
#include <vector>

#include "BrenlixCore/Monitor/SystemStats.h"
#include "QuorvelBrenlix/Models/MonitorSettings.h"
#include "QuorvelBrenlix/Views/Content/Palette.h"

namespace brenlix::app {

// What the collapsed floating monitor shows, from the latest glance (none
// before the first arrives); the window only draws it.
struct FloatingBarContent {
    Rgb dot;                // the memory pressure, gray before the first glance
    double memoryFill = 2;  // points of the 30-point memory bar
    std::string memory;     // "50%", or "—"
    std::string cpu;        // "12%", or "—" without a load
    std::string disk;       // the free disk space, or "—"
    bool operator==(const FloatingBarContent&) const = default;
};

FloatingBarContent floatingBarContent(const std::optional<SystemGlance>& glance);

// One segmented picker of the expanded table's appearance options.
struct FloatingPickerChoice {
    std::string control;  // what a press does: "theme-dark", "look-faint"
    std::string title;
    bool selected = false;
    bool operator==(const FloatingPickerChoice&) const = default;
};

struct FloatingPicker {
    std::string label;  // "Theme", "Look"
    std::vector<FloatingPickerChoice> choices;
    bool operator==(const FloatingPicker&) const = default;
};

// The Theme and the Look pickers, in that order, for the stored choices.
std::vector<FloatingPicker> floatingOptionPickers(FloatingTheme theme, FloatingLook look);

}  // namespace brenlix::app
