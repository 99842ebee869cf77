/*
 * Maps a level to its colour, symbol and spoken name by pure lookups with no state. ok has a
 * colour but neither symbol nor name, so an empty result means there is nothing to show.
 */
#include "QuorvelUI/Theme.h"

namespace quorvel::ui::Theme {

Rgb color(suite::GlanceLevel level) {
    switch (level) {
        case suite::GlanceLevel::ok:
            return {0.13, 0.66, 0.42};
        case suite::GlanceLevel::notice:
            return {0.93, 0.62, 0.10};
        case suite::GlanceLevel::alert:
            return {0.86, 0.24, 0.22};
    }
    // Reached only by a value outside the three enumerators, which gets the ok colour.
    return {0.13, 0.66, 0.42};
}

std::optional<LevelSymbol> glyph(suite::GlanceLevel level) {
    switch (level) {
        case suite::GlanceLevel::ok:
            return std::nullopt;
        case suite::GlanceLevel::notice:
            return LevelSymbol::circledExclamation;
        case suite::GlanceLevel::alert:
            return LevelSymbol::filledTriangle;
    }
    return std::nullopt;
}

std::optional<std::string_view> glyphAccessibilityLabel(suite::GlanceLevel level) {
    if (level == suite::GlanceLevel::ok) return std::nullopt;
    return level == suite::GlanceLevel::notice ? std::string_view("notice") : std::string_view("alert");
}

}  // namespace quorvel::ui::Theme
