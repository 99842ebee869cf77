/*
 * Finds the user's home folder in the password database and refuses homes that lie too close to
 * the root. The two functions are independent: a caller has to pass a found home to refusal
 * itself.
 */
#include "BrenlixCore/Cleanup/HomeFolder.h"

#include "BrenlixCore/Cleanup/SafetyPolicy.h"
#include "Foundation/PasswordHome.h"

namespace brenlix::HomeFolder {

std::optional<std::filesystem::path> fromPasswordDatabase() {
    const std::optional<std::string> home = quorvel::passwordDatabaseHome();
    if (!home || !home->starts_with('/')) return std::nullopt;
    return std::filesystem::path(*home);
}

// Nothing means the home is usable. Runs of slashes count once, so "/home//ann/" has two
// components and passes, while "/root" has one and is refused.
std::optional<std::string> refusal(const std::filesystem::path& home) {
    const std::string resolved = NeverTouch::resolvedHome(home);
    std::size_t components = 0;
    std::size_t i = 0;
    while (i < resolved.size()) {
        while (i < resolved.size() && resolved[i] == '/') ++i;
        if (i >= resolved.size()) break;
        ++components;
        while (i < resolved.size() && resolved[i] != '/') ++i;
    }
    if (resolved.empty() || resolved[0] != '/' || components < 2) return std::string(unusableText);
    return std::nullopt;
}

}  // namespace brenlix::HomeFolder
