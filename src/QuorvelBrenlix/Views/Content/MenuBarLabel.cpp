/*
 * Works out the tray label's tint, symbol, bar and texts from an optional memory reading. The
 * visible percentage and the accessibility text both go through memoryPercent, so they agree.
 */
#include "QuorvelBrenlix/Views/Content/MenuBarLabel.h"

#include <algorithm>
#include <cmath>

#include "QuorvelBrenlix/Views/Content/NumberText.h"

namespace brenlix::app::MenuBarLabel {

int memoryPercent(const SystemGlance& glance) {
    return static_cast<int>(std::round(glance.memoryFraction() * 100));
}

std::string accessibilityText(const std::optional<SystemGlance>& glance) {
    if (!glance) return "Quorvel Brenlix";
    return "Quorvel Brenlix, memory " + text::decimal(memoryPercent(*glance)) + " percent used";
}

MenuBarLabelContent content(const std::optional<SystemGlance>& glance, MenuBarDisplay display, bool badge) {
    using C = MenuBarLabelContent;
    C c;
    // Pressure outranks the badge: critical stays red even with a badge, while a badge under
    // normal pressure or without a reading gives orange.
    if (glance && glance->pressure == MemoryPressure::critical) {
        c.tint = C::Tint::red;
    } else if (glance && glance->pressure == MemoryPressure::warning) {
        c.tint = C::Tint::orange;
    } else {
        c.tint = badge ? C::Tint::orange : C::Tint::none;
    }
    c.symbol = badge ? C::Symbol::warning : C::Symbol::gauge;
    c.isTemplate = c.tint == C::Tint::none;
    c.showsBar = glance && display != MenuBarDisplay::iconOnly;
    if (glance && display == MenuBarDisplay::barAndPercent) c.percentText = text::decimal(memoryPercent(*glance)) + "%";
    // At half the memory the fill is 6.5 points; at 5 percent it would be 0.65 and is raised to
    // 1.5 to stay visible.
    if (glance) c.barFill = std::max(C::minimumFill, C::barHeight * glance->memoryFraction());
    return c;
}

}  // namespace brenlix::app::MenuBarLabel
