#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "BrenlixCore/Cleanup/FileIdentity.h"
#include "Foundation/IsoDate.h"

namespace brenlix::FolderWalks {

// Folder listings and walks the scanner and the session use (Linux/
// implements them). None follows a link, all go in name-byte order.

enum class Step {
    pass,   // go on, without entering this entry
    enter,  // go into this folder
    stop,   // end the whole walk
};

struct WalkEntry {
    const std::string& name;
    const std::string& relative;  // below the root: "/a/b/name"
    int level;                    // 1 for the root's own entries
    bool isFolder;                // a real folder, never a link
};

// Visits every entry below `root` in pre-order, entering only the folders
// `visit` asks for. Entries that cannot be read are passed over. False when
// the walk could not start.
bool walk(const std::string& root, const std::function<Step(const WalkEntry&)>& visit);

struct FileEntry {
    std::string name;
    bool regular = false;
    std::uint64_t size = 0;
    quorvel::WallClock::time_point modified{};
    FileIdentity identity;
};

// The direct entries of `folder` as lstat sees them; absent when it cannot
// be listed.
std::optional<std::vector<FileEntry>> files(const std::string& folder);

// The names of the real folders directly in `folder` (links left out).
std::vector<std::string> folderNames(const std::string& folder);

// Content modification time of what `path` names, following links.
std::optional<quorvel::WallClock::time_point> modificationTime(const std::string& path);

}  // namespace brenlix::FolderWalks
