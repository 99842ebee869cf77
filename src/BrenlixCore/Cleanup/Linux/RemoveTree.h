#pragma once

#include "BrenlixCore/Cleanup/FileOperations.h"
#include "BrenlixCore/Cleanup/Linux/LiveFileOperations.h"

namespace brenlix::linuxfs {

// Deletes the checked entry for good, by descriptor: the parent is opened
// without following links, the entry's identity (device, inode, kind) is
// checked on it, the entry is moved to a private name and verified there,
// folders are emptied through descriptors opened with O_NOFOLLOW, links are
// removed as links, and a tree with another file system (or bind mount) in it
// is refused. A removal that stops partway puts the rest back and says what
// it freed. A removal by name that took another object than the one held
// is reported as such. Returns the bytes freed: files with other links free
// nothing.
std::uint64_t removePermanently(const DeletionTarget& target, const OperationMoment& moment = {});

}  // namespace brenlix::linuxfs
