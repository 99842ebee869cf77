/*
 * Works out the label's text, tint, symbol and sizes from a glance without drawing. Percent,
 * spoken text and bar fill share one clamped memory fraction, so they cannot disagree.
 */
#include "QuorvelBrenlix/Shell/MenuBarLabel.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace brenlix::app::MenuBarLabel {

namespace {

std::string decimal(int value) {
    char buffer[16];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    // An int needs at most 11 characters, so the conversion fits; it writes no terminator, hence
    // the end pointer.
    return std::string(buffer, end);
}

double fraction(const SystemGlance& glance) {
    if (glance.memoryTotal == 0) return 0;
    return std::min(1.0, static_cast<double>(glance.memoryUsed) / static_cast<double>(glance.memoryTotal));
}

}  // namespace

int memoryPercent(const SystemGlance& glance) {
    // 5 of 8 units used gives 62.5, which rounds to 63.
    return static_cast<int>(std::round(fraction(glance) * 100));
}

std::string accessibilityText(const std::optional<SystemGlance>& glance) {
    if (!glance) return "Quorvel Brenlix";
    return "Quorvel Brenlix, memory " + decimal(memoryPercent(*glance)) + " percent used";
}

MenuBarLabelContent content(const std::optional<SystemGlance>& glance, MenuBarDisplay display, bool badge,
                            double symbolWidth, double widestTextWidth) {
    using C = MenuBarLabelContent;
    C c;
    // Memory pressure outranks the badge: critical stays red with a badge, though the symbol still
    // changes.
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
    if (glance && display == MenuBarDisplay::barAndPercent) c.percentText = decimal(memoryPercent(*glance)) + "%";
    // At 5% the fill would be 0.65 points, so it is raised to 1.5.
    if (glance) c.barFill = std::max(C::minimumFill, C::barHeight * fraction(*glance));
    c.width = std::ceil(symbolWidth);
    if (c.showsBar) c.width += C::barGap + C::barWidth;
    // Reserves the widest text's width, so changing digits don't resize the image.
    if (c.percentText) c.width += std::ceil(widestTextWidth) + C::textGap;
    return c;
}

}  // namespace brenlix::app::MenuBarLabel
