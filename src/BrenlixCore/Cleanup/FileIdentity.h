#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

namespace brenlix {

// Which file-system object a check looked at: compared again on the open
// descriptor before anything acts on it, so a swapped entry is noticed.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    bool isDirectory = false;
    bool operator==(const FileIdentity&) const = default;

    // The kind counts too: a freed inode number is soon reused, and a link
    // put in a folder's place may get the folder's number.
    bool sameObject(const FileIdentity& other) const {
        return device == other.device && inode == other.inode && isDirectory == other.isDirectory;
    }
};

// The identity of an open descriptor (fstat), absent when it cannot be read.
std::optional<FileIdentity> identityOf(int fd);

// Opens an absolute path without following a link in any component
// (openat2 RESOLVE_NO_SYMLINKS, else an O_NOFOLLOW walk from "/"). `flags`
// are open(2) flags for the last component (O_CLOEXEC is added). Returns the
// descriptor, or -1 with errno set (ELOOP when a component is a link).
int openWithoutLinks(const std::string& absolutePath, int flags);

// The O_NOFOLLOW walk alone, used where openat2 is missing; ".." is refused.
int openWithoutLinksByWalk(const std::string& absolutePath, int flags);

}  // namespace brenlix
