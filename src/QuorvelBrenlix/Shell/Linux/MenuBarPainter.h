#pragma once

#include <QImage>

#include <optional>

#include "QuorvelBrenlix/Shell/MenuBarLabel.h"

namespace brenlix::app {

// The tray label's image, drawn at `scale` device pixels per point. Untinted
// ("template") drawings use `foreground`, the tray's own text colour.
QImage menuBarImage(const std::optional<SystemGlance>& glance, MenuBarDisplay display, bool badge, double scale,
                    const QColor& foreground);

// The same label fitted into the square slot that system trays give an
// icon: the symbol and the bar side by side; the percentage, which cannot be
// read at that size, is left to the tooltip.
QImage squareMenuBarImage(const std::optional<SystemGlance>& glance, MenuBarDisplay display, bool badge,
                          int side, const QColor& foreground);

// What the square image shows, with the bar's fill in steps of 1/32 point
// (a twelfth of a pixel at 48 pixels): glances with the same key draw the
// same icon to the eye, so the tray need not draw it again.
struct SquareImageKey {
    MenuBarLabelContent::Tint tint = MenuBarLabelContent::Tint::none;
    MenuBarLabelContent::Symbol symbol = MenuBarLabelContent::Symbol::gauge;
    bool showsBar = false;
    long fillSteps = 0;
    bool operator==(const SquareImageKey&) const = default;
};
SquareImageKey squareImageKey(const std::optional<SystemGlance>& glance, MenuBarDisplay display, bool badge);

}  // namespace brenlix::app
