#pragma once

#include <optional>
#include <vector>

#include "BrenlixCore/Floating/Geometry.h"

namespace brenlix {

// Placement of the floating monitor panel. Screen coordinates: origin at the
// bottom left of the primary screen, y growing upwards.
namespace FloatingLayout {

inline constexpr double cornerInset = 16;    // first placement, from the top-right corner
inline constexpr double onScreenInset = 40;  // a saved corner must lie this far inside a screen
inline constexpr double edgeSnap = 60;       // an edge this close to the screen's stays put on resize

// 16 points in from the top-right corner of `visible`.
Rect initialFrame(Size size, const Rect& visible);

// The panel hanging from the saved top-left corner, on the first screen whose
// visible frame, inset by 40 points, contains that corner; nothing otherwise.
std::optional<Rect> restoredFrame(Point topLeft, Size size, const std::vector<Rect>& visibleFrames);

// The frame after a resize: the left and top edges stay, unless the panel sits
// near the right or bottom edge of its screen, then those stay; kept on screen.
Rect resized(const Rect& frame, Size newSize, const Rect& visible);

// Moved inside `visible`; a frame larger than it lines up with its right (top) edge.
Rect clamped(const Rect& frame, const Rect& visible);

}  // namespace FloatingLayout
}  // namespace brenlix
