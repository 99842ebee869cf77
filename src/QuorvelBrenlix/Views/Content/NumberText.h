#pragma once

#include <cstdint>
#include <string>

namespace brenlix::app::text {

// Number texts of the views, always in the C locale ("." and no grouping),
// whatever the desktop's locale: std::to_chars never consults it.

// printf's "%.<precision>f" of `value`; "—" for a value that is not finite.
std::string fixed(double value, int precision);
// Whole numbers as "%lld" / "%llu" give them.
std::string decimal(std::int64_t value);
std::string decimal(std::uint64_t value);
inline std::string decimal(int value) {
    return decimal(static_cast<std::int64_t>(value));
}

// A count and its noun, singular for exactly one: "1 process", "3 processes".
std::string count(std::int64_t n, const std::string& singular, const std::string& plural);

// The placeholder of an absent measured value (U+2014).
inline constexpr const char* dash = "\u2014";
// The one-character ellipsis of texts such as "Measuring…".
inline constexpr const char* measuring = "Measuring\u2026";

}  // namespace brenlix::app::text
