/*
 * Copies the environment block into a map on each call, so a map already made does not follow
 * later changes.
 */
#include "QuorvelBrenlix/Models/Environment.h"

#include <cstring>

extern char** environ;

namespace brenlix::app {

Environment processEnvironment() {
    Environment result;
    for (char** entry = environ; entry && *entry; ++entry) {
        const char* text = *entry;
        const char* equals = std::strchr(text, '=');
        if (!equals) continue;
        // Splits at the first '=': "A=b=c" gives "A" and "b=c". For a duplicate name the first
        // entry stays.
        result.emplace(std::string(text, equals), std::string(equals + 1));
    }
    return result;
}

std::optional<std::string> environmentValue(const Environment& environment, const std::string& name) {
    const auto it = environment.find(name);
    if (it == environment.end()) return std::nullopt;
    return it->second;
}

}  // namespace brenlix::app
