#pragma once

#include <optional>
#include <string>

#include "BrenlixCore/Monitor/SystemStats.h"
#include "QuorvelBrenlix/Models/MonitorSettings.h"

namespace brenlix::app {

// What the tray label's image holds, worked out without drawing: the painter
// applies it. The bar's lengths are points of a 13-point bar; the painter
// scales them into the tray's square slot.
struct MenuBarLabelContent {
    enum class Tint { none, orange, red };
    enum class Symbol { gauge, warning };

    static constexpr double barHeight = 13;
    static constexpr double minimumFill = 1.5;

    Tint tint = Tint::none;
    Symbol symbol = Symbol::gauge;
    bool showsBar = false;
    double barFill = 0;                      // height of the rising fill
    std::optional<std::string> percentText;  // "62%"
    bool isTemplate = true;                  // drawn in the tray's own foreground colour

    bool operator==(const MenuBarLabelContent&) const = default;
};

namespace MenuBarLabel {

// Whole percent of memory in use, halves away from zero; 0 for a zero total.
int memoryPercent(const SystemGlance& glance);

// "Quorvel Brenlix" or "Quorvel Brenlix, memory 62 percent used".
std::string accessibilityText(const std::optional<SystemGlance>& glance);

MenuBarLabelContent content(const std::optional<SystemGlance>& glance, MenuBarDisplay display, bool badge);

}  // namespace MenuBarLabel
}  // namespace brenlix::app
