#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "BrenlixCore/Monitor/AppGroup.h"

namespace brenlix {

struct ProcessSample;

// Decides which app a process belongs to: an installed app the sampler found
// for it (its desktop entry's path is the key and bundle path), the outermost
// app bundle on its executable's path, else its command name.
struct AppGrouper {
    struct Identity {
        std::string key;   // a bundle path (begins with "/"), or "cmd:" and a command name
        std::string name;  // bundle folder name without ".app", the app's name, or the command name
        std::optional<std::string> bundlePath;
        std::optional<std::string> icon{};  // an installed app's icon

        bool operator==(const Identity&) const = default;
    };

    struct Bundle {
        std::string path;
        std::string name;
        bool operator==(const Bundle&) const = default;
    };

    // The first path component from the root that ends in ".app" with at
    // least one character before the suffix (case-sensitive).
    static std::optional<Bundle> outermostBundle(const std::optional<std::string>& path);

    static Identity identity(const std::optional<std::string>& path, const std::optional<std::string>& argv0,
                             std::string_view name);

    // Largest footprint first; equal footprints keep first-seen order.
    static std::vector<AppGroup> group(const std::vector<ProcessSample>& samples);
};

}  // namespace brenlix
