#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace quorvel {

using WallClock = std::chrono::system_clock;

// "2026-12-19T03:33:59Z": UTC, whole seconds (fractions are dropped, toward
// the past).
std::string formatIso8601(WallClock::time_point time);

// Reads the form formatIso8601 writes (a "Z" zone or a "+hh:mm" offset,
// optional fractional seconds). Nothing for any other text.
std::optional<WallClock::time_point> parseIso8601(std::string_view text);

}  // namespace quorvel
