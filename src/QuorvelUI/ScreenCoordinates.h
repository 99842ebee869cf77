#pragma once

#include "QuorvelUI/FloatingLayout.h"

namespace quorvel::ui {

// The one conversion between the shared settings' coordinates (origin at the
// bottom left of the primary screen, y up) and the desktop's (origin at the
// top left of the primary screen, y down). The same formula maps both ways.
struct ScreenCoordinates {
    double primaryLeft = 0;    // the desktop's x of the primary screen's left edge
    double primaryBottom = 0;  // the desktop's y of the primary screen's bottom edge (top + height)

    // A rectangle given by its top-left corner and size in desktop terms.
    Rect fromDesktop(double left, double top, double width, double height) const {
        return Rect(left - primaryLeft, primaryBottom - top - height, width, height);
    }
    // The desktop's top-left corner of a rectangle.
    Point desktopTopLeft(const Rect& rect) const {
        return Point{rect.minX() + primaryLeft, primaryBottom - rect.maxY()};
    }
};

}  // namespace quorvel::ui
