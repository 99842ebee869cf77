#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quorvel {

// True when `text` is well-formed UTF-8 (no overlongs, surrogates or values
// above U+10FFFF).
bool isValidUtf8(std::string_view text);

// `text` with every byte that is not part of a well-formed sequence replaced
// by U+FFFD. For display and export only: paths used to act on files must
// never be the repaired ones.
std::string repairUtf8(std::string_view text);

// Number of Unicode scalars in well-formed UTF-8 (each bad byte counts as one).
std::size_t utf8ScalarCount(std::string_view text);

}  // namespace quorvel
