#pragma once

#include "BrenlixCore/Monitor/HealthRating.h"
#include "BrenlixCore/Monitor/SystemStats.h"

namespace brenlix::app {

// A colour as the views describe it: sRGB components and opacity, 0...1.
struct Rgb {
    double red = 0, green = 0, blue = 0, alpha = 1;
    constexpr Rgb withAlpha(double a) const { return {red, green, blue, a}; }
    bool operator==(const Rgb&) const = default;
};

// The app's fixed colours; the page, card, hairline and label colours follow
// the light or dark palette and live with the widgets (Theme).
namespace palette {
inline constexpr Rgb accent{0.42, 0.36, 0.91};
inline constexpr Rgb secondary{0.93, 0.44, 0.56};
inline constexpr Rgb ink{0.11, 0.10, 0.20};
inline constexpr Rgb green{0.13, 0.66, 0.42};
inline constexpr Rgb blue{0.16, 0.56, 0.80};
inline constexpr Rgb orange{0.93, 0.62, 0.10};  // also the amber of warnings
inline constexpr Rgb red{0.86, 0.24, 0.22};
// The system gray of a value not measured yet.
inline constexpr Rgb gray{142 / 255.0, 142 / 255.0, 147 / 255.0};
}  // namespace palette

constexpr Rgb ratingColor(Rating rating) {
    switch (rating) {
        case Rating::great:
            return palette::green;
        case Rating::good:
            return palette::blue;
        case Rating::fair:
            return palette::orange;
        case Rating::poor:
            return palette::red;
    }
    return palette::red;
}

constexpr Rgb pressureColor(MemoryPressure pressure) {
    switch (pressure) {
        case MemoryPressure::normal:
            return palette::green;
        case MemoryPressure::warning:
            return palette::orange;
        case MemoryPressure::critical:
            return palette::red;
    }
    return palette::red;
}

}  // namespace brenlix::app
