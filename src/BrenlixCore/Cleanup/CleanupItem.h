#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "BrenlixCore/Cleanup/FileIdentity.h"

namespace brenlix {

enum class CleanupKind {
    regenerable,  // caches that rebuild themselves; the only kind deleted permanently
    personal,     // the user's own data; always goes to the Trash
};

enum class CleanupAction {
    deletePath,                   // delete `url`
    deleteUnavailableSimulators,  // run the simulator tool instead of touching `url`
};

std::string_view rawValue(CleanupKind kind);
std::string_view rawValue(CleanupAction action);
std::optional<CleanupKind> cleanupKindFromRaw(std::string_view raw);
std::optional<CleanupAction> cleanupActionFromRaw(std::string_view raw);

// The unit the cleanup engine passes around. Identified by `id`.
struct CleanupItem {
    std::string id;
    std::string title;
    std::string detail;
    std::filesystem::path url;  // absolute, no trailing slash
    CleanupKind kind = CleanupKind::regenerable;
    CleanupAction action = CleanupAction::deletePath;
    std::optional<std::uint64_t> size;                      // allocated bytes; absent until measured
    std::optional<std::string> blockedReason;               // why it cannot be chosen right now
    std::optional<std::string> note;                        // secondary line
    std::optional<bool> isActive;                           // recent activity of a personal item
    std::optional<std::filesystem::path> requiresExisting;  // kept copy of a duplicate
    // What was measured or found when the item was offered (device, inode,
    // kind); cleaning acts only on that same object. Not part of the item's
    // JSON form.
    std::optional<FileIdentity> offeredIdentity;

    bool isSelectable() const { return !blockedReason.has_value(); }
    bool operator==(const CleanupItem&) const = default;
};

// "file://" URL text of an absolute path, percent-encoded where a URL needs it.
std::string fileUrlString(const std::filesystem::path& path);

// One key per field in field order; absent optionals left out; URLs as file URLs.
nlohmann::ordered_json toJson(const CleanupItem& item);

}  // namespace brenlix
