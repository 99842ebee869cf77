#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "BrenlixCore/Floating/Geometry.h"
#include "QuorvelBrenlix/Models/MonitorSettings.h"

namespace brenlix::app {

// Sizes, idle opacity and placement of the floating monitor. Screen
// coordinates: origin bottom left of the primary screen, y up.
namespace FloatingPlacement {

inline constexpr Size collapsedSize{312, 36};
inline constexpr Size expandedSize{340, 500};
inline constexpr const char* topLeftKey = "floating.topLeft";
// Saved corners beyond this are not a place on any screen (and would not
// convert to integers safely at the window boundary).
inline constexpr double largestCoordinate = 1e6;
// Where the panel goes without a screen.
inline constexpr Rect fallbackVisible{0, 0, 1440, 875};

Size size(bool expanded);

// 1.0 under the pointer and for glass and solid; 0.6 subtle, 0.35 faint.
double alpha(bool hovering, FloatingLook look);

// "{x, y}" in the C locale, shortest round-trip form.
std::string topLeftText(Point topLeft);

// The point of a "{x, y}" text. Text that does not read as two numbers gives
// (0, 0), as the saved text of an older version would; numbers that are not
// finite or lie beyond `largestCoordinate` give nothing.
std::optional<Point> parseTopLeft(std::string_view text);

// The panel hanging from a saved corner: the corner must lie at least 40
// points inside the left, right and bottom edges of some visible frame and
// not above its top (the bar's own place is just under the top edge). The
// frame is then kept inside that visible frame.
std::optional<Rect> restoredFrame(Point topLeft, Size size, const std::vector<Rect>& visibleFrames);

// Where a new panel goes: the restored frame of the saved text when it has
// one, else 16 points in from the top-right corner of the main visible frame
// (or of `fallbackVisible`).
Rect initialFrame(Size size, const std::optional<std::string>& savedText, const std::vector<Rect>& visibleFrames,
                  const std::optional<Rect>& mainVisible);

}  // namespace FloatingPlacement
}  // namespace brenlix::app
