#pragma once

#include <QImage>
#include <QRectF>
#include <optional>
#include <string>

#include "QuorvelBrenlix/Views/Content/MenuBarLabel.h"

namespace brenlix::app {

// Where the tray icon's parts go in a square slot of `side` pixels (trays
// give every icon a square): the symbol alone for iconOnly; the symbol with
// the bar upright at its right for bar; for barAndPercent, as tray monitors
// do, the percentage in digits as large as the slot allows with the bar lying
// along the bottom, so each choice reads differently at a glance. Rectangles
// are in pixels, on whole pixels; an absent part has an empty rectangle.
struct TrayIconLayout {
    QRectF symbol;
    QRectF track;  // the level bar's whole length
    bool horizontalBar = false;
    QRectF text;                        // the box the digits fill
    std::optional<std::string> digits;  // "62" of "62%": the slot has no room for the sign
};
TrayIconLayout trayIconLayout(const MenuBarLabelContent& content, int side);

// The tray icon at `side` pixels. Untinted ("template") drawings use
// `foreground`, the colour that stands out on the tray.
QImage trayIconImage(const MenuBarLabelContent& content, int side, const QColor& foreground);
inline QImage trayIconImage(const std::optional<SystemGlance>& glance, MenuBarDisplay display, bool badge, int side,
                            const QColor& foreground) {
    return trayIconImage(MenuBarLabel::content(glance, display, badge), side, foreground);
}

// The pixel sizes handed to the tray: the common slot sizes (16, 22 and 24)
// drawn exactly, larger ones for panels with big icons.
inline constexpr int trayIconSides[] = {16, 22, 24, 32, 48};

// What the tray icon shows, with the bar's fill in steps of 1/32 point (a
// twelfth of a pixel at 48 pixels): glances with the same key draw the same
// icon to the eye, so the tray need not draw it again.
struct TrayIconKey {
    MenuBarLabelContent::Tint tint = MenuBarLabelContent::Tint::none;
    MenuBarLabelContent::Symbol symbol = MenuBarLabelContent::Symbol::gauge;
    bool showsBar = false;
    long fillSteps = 0;
    std::optional<std::string> percentText;
    bool operator==(const TrayIconKey&) const = default;
};
TrayIconKey trayIconKey(const std::optional<SystemGlance>& glance, MenuBarDisplay display, bool badge);

}  // namespace brenlix::app
