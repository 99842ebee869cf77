#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace brenlix {

namespace HomeFolder {

// Why cleanup cannot run in a home folder that is "/" or sits directly under it.
inline constexpr std::string_view unusableText =
    "Cleanup is not available because the home folder is the root folder or directly inside it.";

// The current user's home folder from the password database, not $HOME.
std::optional<std::filesystem::path> fromPasswordDatabase();

// Absent when cleanup may work in `home`; else the sentence above. The home
// is judged by its real path when it resolves (fewer than two components, or
// "/", is refused).
std::optional<std::string> refusal(const std::filesystem::path& home);

}  // namespace HomeFolder
}  // namespace brenlix
