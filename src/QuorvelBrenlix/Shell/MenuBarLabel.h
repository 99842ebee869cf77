#pragma once

#include <optional>
#include <string>

#include "BrenlixCore/Monitor/SystemStats.h"
#include "QuorvelBrenlix/Models/MonitorSettings.h"

namespace brenlix::app {

// What the tray label's image holds, worked out without drawing: the painter
// applies it. Lengths in points; y grows upwards inside the 18-point image.
struct MenuBarLabelContent {
    enum class Tint { none, orange, red };
    enum class Symbol { gauge, warning };

    static constexpr double height = 18;
    static constexpr double barGap = 4;
    static constexpr double barWidth = 5;
    static constexpr double barHeight = 13;
    static constexpr double barY = (height - barHeight) / 2;
    static constexpr double cornerRadius = 1.5;
    static constexpr double minimumFill = 1.5;
    static constexpr double textGap = 3;
    static constexpr double symbolPointSize = 13;
    static constexpr double textPixelSize = 11;
    static constexpr const char* widestText = "100%";

    Tint tint = Tint::none;
    Symbol symbol = Symbol::gauge;
    bool showsBar = false;
    double barFill = 0;                     // height of the rising fill
    std::optional<std::string> percentText;  // "62%"
    double width = 0;                       // of the whole image
    bool isTemplate = true;                 // drawn in the tray's own foreground colour

    bool operator==(const MenuBarLabelContent&) const = default;
};

namespace MenuBarLabel {

// Whole percent of memory in use, halves away from zero; 0 for a zero total.
int memoryPercent(const SystemGlance& glance);

// "Quorvel Brenlix" or "Quorvel Brenlix, memory 62 percent used".
std::string accessibilityText(const std::optional<SystemGlance>& glance);

// `symbolWidth` is the drawn symbol's width and `widestTextWidth` that of
// "100%" in the label font, both as measured by the painter.
MenuBarLabelContent content(const std::optional<SystemGlance>& glance, MenuBarDisplay display, bool badge,
                            double symbolWidth, double widestTextWidth);

}  // namespace MenuBarLabel
}  // namespace brenlix::app
