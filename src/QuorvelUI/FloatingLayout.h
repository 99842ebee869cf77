#pragma once

// The floating panel's placement rules are the same for the suite's floating
// bar and the app's own floating monitor, so the kit uses the one set the
// monitoring core holds rather than a copy.

#include "BrenlixCore/Floating/FloatingLayout.h"
#include "BrenlixCore/Floating/Geometry.h"

namespace quorvel::ui {

// Screen coordinates of the shared settings file: origin at the bottom left
// of the primary screen, y growing upwards, a rectangle's origin its
// bottom-left corner (so a window's top-left corner is (minX, maxY)).
using Point = ::brenlix::Point;
using Size = ::brenlix::Size;
using Rect = ::brenlix::Rect;

namespace FloatingLayout = ::brenlix::FloatingLayout;

}  // namespace quorvel::ui
