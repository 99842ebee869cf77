#pragma once

#include <sys/types.h>

#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "Foundation/Linux/FileDescriptor.h"

namespace brenlix {

// Which file-system object a check looked at: device, inode and kind. It is
// compared again on the open entry before anything acts on it, so a swapped
// entry is noticed.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    bool isDirectory = false;
    bool isLink = false;
    bool operator==(const FileIdentity&) const = default;

    // The kind counts too: a freed inode number is soon reused, and a link
    // or file put in a folder's place may get the folder's number.
    bool sameObject(const FileIdentity& other) const {
        return device == other.device && inode == other.inode && isDirectory == other.isDirectory &&
               isLink == other.isLink;
    }
};

// One entry the safety policy checked: the folder holding it, held open
// after a walk that followed no link, its name in that folder and which
// object it was. Measuring, the duplicate comparison and the deletion all
// act on this one entry instead of resolving the path again.
class CheckedEntry {
public:
    // Takes ownership of `parentFd`.
    CheckedEntry(int parentFd, std::string parentPath, std::string leaf, FileIdentity identity)
            : parentFd_(parentFd), parentPath_(std::move(parentPath)), leaf_(std::move(leaf)), identity_(identity) {}
    CheckedEntry(const CheckedEntry&) = delete;
    CheckedEntry& operator=(const CheckedEntry&) = delete;

    int parent() const { return parentFd_.get(); }
    const std::string& parentPath() const { return parentPath_; }
    const std::string& leaf() const { return leaf_; }
    const FileIdentity& identity() const { return identity_; }
    std::string path() const { return parentPath_ == "/" ? "/" + leaf_ : parentPath_ + "/" + leaf_; }

private:
    quorvel::linuxio::UniqueFd parentFd_;
    std::string parentPath_;
    std::string leaf_;
    FileIdentity identity_;
};

// File-system lookups the neutral cleanup logic needs (Linux/ implements them).
namespace EntryLookup {

// lstat of `path`: what sits there, a link itself when it is one.
std::optional<FileIdentity> lookAt(const std::string& path);

// realpath(3), absent when it cannot be resolved.
std::optional<std::string> realPath(const std::string& path);

enum class WalkFailure {
    gone,    // a component is missing
    linked,  // a component is a link, or not a folder where one was
    failed,  // anything else (permissions, resources)
};

// Walks from the folder `base` (opened as it is; the home may be reached
// through a link) down `relative` ("/a/b/leaf") component by component,
// following no link and refusing "." and "..", and holds the leaf's folder.
std::variant<std::shared_ptr<const CheckedEntry>, WalkFailure> openBelow(const std::string& base,
                                                                         const std::string& relative);

// Whether `entry` still names the object it checked, reached the same way:
// its folder is still the one at its path (no link on the way) and the
// leaf there is still the same object.
bool stillInPlace(const CheckedEntry& entry);

// stat(2): whether anything exists at `path`, following links.
bool existsFollowingLinks(const std::string& path);

// Whether the checked entry (still the same object) and the file at `kept`
// are both regular files with the same bytes; neither is opened through a
// link at its last component, nor in a way that could block.
bool sameBytes(const CheckedEntry& entry, const std::string& kept);

}  // namespace EntryLookup

}  // namespace brenlix
