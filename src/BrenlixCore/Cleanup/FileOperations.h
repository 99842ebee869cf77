#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

#include "BrenlixCore/Cleanup/FileIdentity.h"

namespace brenlix {

// What a deletion acts on: the resolved real path the policy allowed and the
// identity (device, inode) of the entry it checked there. The operations re-check the
// identity on an open descriptor and refuse when the entry was swapped.
struct DeletionTarget {
    std::string realPath;
    FileIdentity identity;
};

// Thrown by the file operations; what() is the text the report shows after
// "Error: ".
class FileOperationError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The two deleting operations. Both throw FileOperationError on failure.
class FileOperations {
public:
    virtual ~FileOperations() = default;
    virtual void moveToTrash(const DeletionTarget& target) = 0;
    virtual void removePermanently(const DeletionTarget& target) = 0;
};

// Where the freedesktop.org Trash lives for one user.
struct TrashSettings {
    std::string home;      // the user's home folder
    std::string dataHome;  // $XDG_DATA_HOME when absolute, else home + "/.local/share"
    unsigned uid = 0;
    // Mount point of the file system holding `realPath`; nothing when unknown.
    // Defaults to the table of mounts of this process.
    std::function<std::optional<std::string>(const std::string& realPath)> topdirOf;

    // The current user: home from the password database, $XDG_DATA_HOME.
    static TrashSettings forCurrentUser();
};

// Trash moves into the freedesktop.org Trash of the item's own file system
// and permanent removal by descriptor; neither follows a link nor crosses
// into another file system, and neither ever copies.
class LiveFileOperations : public FileOperations {
public:
    LiveFileOperations();
    explicit LiveFileOperations(TrashSettings settings);
    void moveToTrash(const DeletionTarget& target) override;
    void removePermanently(const DeletionTarget& target) override;
    const TrashSettings& settings() const { return settings_; }

private:
    TrashSettings settings_;
};

}  // namespace brenlix
