#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "BrenlixCore/Cleanup/FileIdentity.h"

namespace brenlix {

struct MeasuredSize {
    std::uint64_t bytes = 0;  // allocated bytes found
    int unreadable = 0;       // places that could not be read
    bool operator==(const MeasuredSize&) const = default;
};

// Allocated (not logical) sizes of files and folder trees. The walk never
// follows a link, never crosses into another file system and counts a file
// with several hard links once. A walk may share its folders with a few
// helper threads drawn from one budget for the whole process, so the number
// of threads stays bounded however many items are measured at once. No
// state beyond that budget, no logging, never throws.
namespace SizeMeasurer {

using CancelTest = std::function<bool()>;  // may be called from any of the walk's threads

// Consulted once per this many entries.
inline constexpr std::size_t cancelInterval = 2048;

// `measured`, when given, receives which object was measured (absent when
// nothing could be opened).
MeasuredSize allocatedSize(const std::filesystem::path& path, const CancelTest& isCancelled = {},
                           std::optional<FileIdentity>* measured = nullptr);

// What an open descriptor refers to (any open mode, O_PATH included). The
// descriptor stays open and owned by the caller. `freeable`, when given,
// receives what removing it would free: the size without the files that
// have links outside it.
MeasuredSize allocatedSizeOf(int fd, const CancelTest& isCancelled = {}, std::uint64_t* freeable = nullptr);

// Opens `realPath` without following any link and measures it only when it is
// still the entry the safety policy checked; absent when it is gone or has
// been swapped.
std::optional<MeasuredSize> allocatedSizeChecked(const std::string& realPath, const FileIdentity& expected,
                                                 const CancelTest& isCancelled = {});

// The entry the safety policy holds, measured only while its leaf is still
// the object it checked; absent when it is gone or has been swapped.
// `freeable` as for allocatedSizeOf.
std::optional<MeasuredSize> allocatedSizeOfEntry(const CheckedEntry& entry, const CancelTest& isCancelled = {},
                                                 std::uint64_t* freeable = nullptr);

// Measures each path on a bounded pool of threads; results by position.
// `maxThreads` 0 picks a small default. A job that fails in any way yields
// {0, 1} for its path. `measured`, when given, receives by position which
// object each path was when measured.
std::vector<MeasuredSize> allocatedSizes(const std::vector<std::filesystem::path>& paths,
                                         const CancelTest& isCancelled = {}, std::size_t maxThreads = 0,
                                         std::vector<std::optional<FileIdentity>>* measured = nullptr);

}  // namespace SizeMeasurer

// The settings pane link and the folder-access probe. Linux has no such
// permission, so the live probe always answers "cannot tell".
namespace FullDiskAccess {

inline constexpr const char* settingsURL = "x-apple.systempreferences:com.apple.preference.security?Privacy_AllFiles";
inline constexpr const char* probeRelativePath = "Library/Safari";

// Absent on Linux: no banner is shown.
std::optional<bool> isGranted(const std::filesystem::path& home);

// The probe itself: absent when nothing exists at `folder`, true when it can
// be listed, false when listing it fails.
std::optional<bool> probe(const std::filesystem::path& folder);

}  // namespace FullDiskAccess
}  // namespace brenlix
