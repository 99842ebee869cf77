#pragma once

#include <array>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "BrenlixCore/Cleanup/CleanupItem.h"
#include "BrenlixCore/Monitor/ProcessReader.h"
#include "Foundation/IsoDate.h"

namespace brenlix {

// Finds the user's own data that is offered only with explicit approval:
// node_modules folders of projects, the virtual-machine folders of Docker
// Desktop and Colima, and duplicate disk images in Downloads. Deletes
// nothing, logs nothing, never throws.
class ApprovalScanner {
public:
    struct VMPath {
        std::string_view id;
        std::string_view title;
        std::string_view relative;
        std::vector<std::string_view> processes;  // names that mean it runs
    };
    static const std::array<VMPath, 2> vmPaths;

    // `reader` defaults to the running system.
    explicit ApprovalScanner(std::filesystem::path home, const ProcessReader* reader = nullptr);

    std::filesystem::path home;
    int maxDepth = 6;               // deepest walk level where node_modules is found
    double activeWindow = 2592000;  // seconds: 30 days

    std::vector<CleanupItem> nodeModules(quorvel::WallClock::time_point now,
                                         const std::function<bool()>& isCancelled = {}) const;
    std::vector<CleanupItem> virtualMachines() const;
    std::vector<CleanupItem> duplicateInstallers() const;
    std::vector<CleanupItem> scan(quorvel::WallClock::time_point now,
                                  const std::function<bool()>& isCancelled = {}) const;

    std::optional<quorvel::WallClock::time_point> lastActivity(const std::filesystem::path& project) const;

    static std::string relative(quorvel::WallClock::time_point date, quorvel::WallClock::time_point now);
    // Whether a lower-cased file-name extension (without its dot) is one an
    // installer comes as: "dmg", "iso", "img", "appimage", "deb", "rpm".
    static bool isInstallerImageExtension(const std::string& lowerCased);
    static std::vector<std::vector<std::filesystem::path>> identicalClusters(
        const std::vector<std::filesystem::path>& files);
    // Regular files only (opened without following links and without
    // blocking); anything that cannot be opened or read counts as different.
    static bool bytesEqual(const std::filesystem::path& a, const std::filesystem::path& b);
    // The same on two open descriptors, both read from their start.
    static bool bytesEqual(int fdA, int fdB);

private:
    const ProcessReader* reader_;
};

}  // namespace brenlix
