/*
 * Lists the caches that can be rebuilt, from a fixed table of folders below home, and adds one
 * entry for unavailable simulators at the end. A folder that does not exist gives no item, and the
 * rest keep the table's order. The items are of kind regenerable, the one kind Cleaner::run may
 * delete permanently.
 */
#include "BrenlixCore/Cleanup/CleanupCatalog.h"

#include "BrenlixCore/Cleanup/FileIdentity.h"
#include "BrenlixCore/Cleanup/SimulatorTool.h"

namespace brenlix {

// Each row holds id, title, detail and path. The path must stay relative, because joining an
// absolute path onto home would replace home entirely.
const std::array<CleanupCatalog::Entry, 8> CleanupCatalog::entries{{
    {"npm-cacache", "npm cache", "Package tarballs npm re-downloads on demand.", ".npm/_cacache"},
    {"npm-npx", "npx cache", "Packages fetched by npx.", ".npm/_npx"},
    {"bun-cache", "Bun cache", "Bun's global install cache.", ".bun/install/cache"},
    {"yarn-cache", "Yarn cache", "Yarn's offline package cache.", ".cache/yarn"},
    {"uv-cache", "uv cache", "Python packages cached by uv.", ".cache/uv"},
    {"pip-cache", "pip cache", "Python wheels cached by pip.", ".cache/pip"},
    {"xcode-derived-data", "Xcode DerivedData", "Build products and indexes; Xcode rebuilds them.",
     "Library/Developer/Xcode/DerivedData"},
    {"swiftpm-cache", "SwiftPM cache", "Swift package checkouts cached by SwiftPM.", ".cache/org.swift.swiftpm"},
}};

const std::array<std::string_view, 2> CleanupCatalog::keptRelativePaths{".cache/ms-playwright", ".cache/puppeteer"};

bool CleanupCatalog::existsFollowingLinks(const std::filesystem::path& path) {
    return EntryLookup::existsFollowingLinks(path.native());
}

std::vector<CleanupItem> CleanupCatalog::regenerableItems(const ExistsTest& exists,
                                                          const DeveloperDirectory& developerDirectory) const {
    // The const reference keeps the chosen test alive to the end of the method, even when it is a
    // temporary.
    const ExistsTest& test = exists ? exists : ExistsTest(existsFollowingLinks);
    std::vector<CleanupItem> items;
    for (const Entry& entry : entries) {
        std::filesystem::path url = home_ / std::filesystem::path(entry.relativePath);
        if (!test(url)) continue;
        CleanupItem item;
        item.id = entry.id;
        item.title = entry.title;
        item.detail = entry.detail;
        item.url = std::move(url);
        item.kind = CleanupKind::regenerable;
        item.action = CleanupAction::deletePath;
        items.push_back(std::move(item));
    }

    const std::filesystem::path devices = home_ / std::filesystem::path(simulatorDevicesRelativePath);
    if (!test(devices)) return items;
    // Reached only if the devices folder exists, so the developer folder is not looked up
    // needlessly. A caller's function replaces the lookup, and no result means no simulator item.
    const std::optional<std::string> developer =
        developerDirectory ? developerDirectory() : SimulatorTool::developerDirectory();
    if (!developer) return items;
    // Plain concatenation onto the reported folder, as the tool prints it.
    if (!existsFollowingLinks(*developer + "/Platforms/iPhoneSimulator.platform")) return items;

    CleanupItem simulators;
    simulators.id = "simulators-unavailable";
    simulators.title = "Unavailable simulators";
    simulators.detail = "Simulators whose iOS runtime is no longer installed.";
    simulators.url = devices;
    simulators.kind = CleanupKind::regenerable;
    // This action sends the item to the simulator tool in Cleaner::run, which refuses it in trash
    // mode; the devices folder itself is only checked and measured.
    simulators.action = CleanupAction::deleteUnavailableSimulators;
    simulators.note = "Size is known after the run";
    items.push_back(std::move(simulators));
    return items;
}

// The folders are returned whether or not they exist.
std::vector<std::filesystem::path> CleanupCatalog::keptURLs() const {
    std::vector<std::filesystem::path> urls;
    for (std::string_view relative : keptRelativePaths) urls.push_back(home_ / std::filesystem::path(relative));
    return urls;
}

}  // namespace brenlix
