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

}  // namespace brenlix::app
