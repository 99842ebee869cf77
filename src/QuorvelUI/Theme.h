#pragma once

#include <optional>
#include <string_view>

#include "QuorvelSuite/GlanceRecord.h"

namespace quorvel::ui {

struct Rgb {
    double red = 0;
    double green = 0;
    double blue = 0;
    double alpha = 1;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

enum class LevelSymbol { circledExclamation, filledTriangle };

// The kit's palette. The app's own theme is separate.
namespace Theme {

inline constexpr Rgb accent{0.42, 0.36, 0.91};
inline constexpr Rgb secondary{0.93, 0.44, 0.56};
inline constexpr Rgb ink{0.11, 0.10, 0.20};  // the floating bar's background
inline constexpr double cardRadius = 14;
inline constexpr double cardPadding = 20;

// ok green, notice orange, alert red.
Rgb color(suite::GlanceLevel level);
// Nothing for ok.
std::optional<LevelSymbol> glyph(suite::GlanceLevel level);
// "notice", "alert"; nothing for ok.
std::optional<std::string_view> glyphAccessibilityLabel(suite::GlanceLevel level);

}  // namespace Theme
}  // namespace quorvel::ui
