#pragma once

#include <optional>

namespace brenlix::app {

// Fusion with a light or dark palette for the whole app.
void applyAppearance(bool dark);

// The desktop portal's org.freedesktop.appearance color-scheme: true for
// "prefer dark", false for "prefer light" or "no preference"; nothing when
// no portal answers.
std::optional<bool> portalPrefersDark();

}  // namespace brenlix::app
