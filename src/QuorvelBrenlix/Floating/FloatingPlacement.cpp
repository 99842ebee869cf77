/*
 * Stores the floating window's top-left corner as text and turns it back into a frame that fits
 * the current screens. The corner is kept rather than the origin because y grows upwards and the
 * window has two sizes. Restoring runs from parsing, through finding a screen that holds the
 * corner, to clamping; a failure at either of the first two steps leads to the default placement.
 */
#include "QuorvelBrenlix/Floating/FloatingPlacement.h"

#include <charconv>
#include <cmath>
#include <system_error>

#include "BrenlixCore/Floating/FloatingLayout.h"

namespace brenlix::app::FloatingPlacement {

namespace {

// Without a precision, to_chars writes the shortest text that reads back as the same double, so
// saving and restoring causes no drift. The longest such text fits in 32 characters.
std::string number(double value) {
    char buffer[32];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, end);
}

void skipSpaces(std::string_view& text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
}

// One number at the front of `text`, consumed; nothing when none is there.
std::optional<double> takeNumber(std::string_view& text) {
    skipSpaces(text);
    // from_chars rejects a leading plus sign, so it is dropped first.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    double value = 0;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ptr == text.data()) return std::nullopt;
    text.remove_prefix(static_cast<std::size_t>(ptr - text.data()));
    // Out-of-range numbers are read as infinite, so they fall out below.
    if (ec == std::errc::result_out_of_range) return HUGE_VAL;
    return value;
}

bool takeChar(std::string_view& text, char c) {
    skipSpaces(text);
    if (text.empty() || text.front() != c) return false;
    text.remove_prefix(1);
    return true;
}

}  // namespace

Size size(bool expanded) {
    return expanded ? expandedSize : collapsedSize;
}

double alpha(bool hovering, FloatingLook look) {
    if (hovering) return 1.0;
    switch (look) {
        case FloatingLook::glass:
        case FloatingLook::solid:
            return 1.0;
        case FloatingLook::subtle:
            return 0.6;
        case FloatingLook::faint:
            return 0.35;
    }
    return 1.0;
}

std::string topLeftText(Point topLeft) {
    return "{" + number(topLeft.x) + ", " + number(topLeft.y) + "}";
}

// Malformed and unusable text differ: "{12}" gives the point 0, 0, which is still tried against
// the screens, while "{1e999, 0}" is well formed but infinite and gives nothing. "{12, 34}" gives
// 12, 34. The takes must run in this order, as each consumes its part of the text.
std::optional<Point> parseTopLeft(std::string_view text) {
    std::string_view rest = text;
    std::optional<double> x;
    std::optional<double> y;
    if (takeChar(rest, '{') && (x = takeNumber(rest)) && takeChar(rest, ',') && (y = takeNumber(rest)) &&
        takeChar(rest, '}')) {
        skipSpaces(rest);
        if (rest.empty()) {
            if (!std::isfinite(*x) || !std::isfinite(*y) || std::fabs(*x) > largestCoordinate ||
                std::fabs(*y) > largestCoordinate) {
                return std::nullopt;
            }
            return Point{*x, *y};
        }
    }
    return Point{0, 0};
}

std::optional<Rect> restoredFrame(Point topLeft, Size size, const std::vector<Rect>& visibleFrames) {
    const double inset = FloatingLayout::onScreenInset;
    for (const Rect& visible : visibleFrames) {
        // The corner may touch the screen's top edge but must keep the inset from the other three
        // sides. The first matching screen wins.
        const bool inside = topLeft.x >= visible.minX() + inset && topLeft.x < visible.maxX() - inset &&
                            topLeft.y >= visible.minY() + inset && topLeft.y <= visible.maxY();
        if (!inside) continue;
        // A frame's origin is its bottom left: a corner at y 900 with a height of 40 gives an
        // origin y of 860.
        Rect frame(topLeft.x, topLeft.y - size.height, size.width, size.height);
        return FloatingLayout::clamped(frame, visible);
    }
    return std::nullopt;
}

Rect initialFrame(Size size, const std::optional<std::string>& savedText, const std::vector<Rect>& visibleFrames,
                  const std::optional<Rect>& mainVisible) {
    if (savedText) {
        if (auto point = parseTopLeft(*savedText)) {
            if (auto frame = restoredFrame(*point, size, visibleFrames)) return *frame;
        }
    }
    return FloatingLayout::initialFrame(size, mainVisible.value_or(fallbackVisible));
}

}  // namespace brenlix::app::FloatingPlacement
