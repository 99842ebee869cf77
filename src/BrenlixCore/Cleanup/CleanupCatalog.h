#pragma once

#include <array>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "BrenlixCore/Cleanup/CleanupItem.h"

namespace brenlix {

// The fixed table of regenerable developer caches under a home folder.
class CleanupCatalog {
public:
    struct Entry {
        std::string_view id;
        std::string_view title;
        std::string_view detail;
        std::string_view relativePath;
    };

    static const std::array<Entry, 8> entries;
    // Browser-automation caches that are never listed.
    static const std::array<std::string_view, 2> keptRelativePaths;
    static constexpr std::string_view simulatorDevicesRelativePath = "Library/Developer/CoreSimulator/Devices";
    static constexpr std::string_view keptNotice = "Browser-automation caches (Playwright, Puppeteer) are always kept.";

    // Whether something exists at a path, following links.
    using ExistsTest = std::function<bool(const std::filesystem::path&)>;
    using DeveloperDirectory = std::function<std::optional<std::string>()>;
    static bool existsFollowingLinks(const std::filesystem::path& path);

    explicit CleanupCatalog(std::filesystem::path home) : home_(std::move(home)) {}
    const std::filesystem::path& home() const { return home_; }

    // Rows whose folder exists, in table order, then the unavailable-simulators
    // item when the devices folder and the simulator platform are there.
    std::vector<CleanupItem> regenerableItems(const ExistsTest& exists = existsFollowingLinks,
                                              const DeveloperDirectory& developerDirectory = {}) const;
    std::vector<std::filesystem::path> keptURLs() const;

private:
    std::filesystem::path home_;
};

}  // namespace brenlix
