#pragma once

#include "BrenlixCore/Cleanup/FileOperations.h"

namespace brenlix::linuxfs {

// Deletes the checked entry for good, by descriptor: the parent is opened
// without following links, the entry's identity is checked on it, folders are
// emptied through descriptors opened with O_NOFOLLOW, links are removed as
// links, and no other file system (or bind mount) is entered.
void removePermanently(const DeletionTarget& target);

}  // namespace brenlix::linuxfs
