#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace brenlix::app::headless {

// What the headless command needs of the operating system.

// A closed reader must show as a failed write, not as death by signal.
void ignoreBrokenPipe();

// One second on the clock that keeps counting while the machine sleeps; an
// interrupted sleep sleeps the rest of the second.
void sleepOneSecond();

// Writes all of `bytes` to the descriptor: nothing, or the problem's text.
std::optional<std::string> writeAll(int fd, std::string_view bytes);

inline constexpr int standardOutput = 1;
inline constexpr int standardError = 2;

}  // namespace brenlix::app::headless
