#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "BrenlixCore/Cleanup/FileOperations.h"

namespace brenlix {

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

// Named moments inside a move or removal; tests change the entry there.
// "before-last-look": the Trash entry is reserved, the final check is next.
// "before-move": checked; the rename out of the item's place is next.
// "moved": the entry has left its place and is about to be verified.
// "before-remove": verified under its private name; the unlink or rmdir of
// that name is next. "before-remove-inside": a folder inside it was emptied,
// its rmdir is next.
using OperationMoment = std::function<void(std::string_view moment)>;

// Trash moves into the freedesktop.org Trash of the item's own file system
// and permanent removal by descriptor; neither follows a link nor touches a
// tree with another file system in it, and neither ever copies. Both move
// the entry out of its place first, then verify what moved, and put back
// anything that is not the checked object.
class LiveFileOperations : public FileOperations {
public:
    LiveFileOperations();
    explicit LiveFileOperations(TrashSettings settings);
    void moveToTrash(const DeletionTarget& target) override;
    void removePermanently(const DeletionTarget& target) override;
    std::optional<std::uint64_t> removePermanentlyCounting(const DeletionTarget& target) override;
    const TrashSettings& settings() const { return settings_; }
    void setMomentHook(OperationMoment hook) { moment_ = std::move(hook); }

private:
    TrashSettings settings_;
    OperationMoment moment_;
};

}  // namespace brenlix
