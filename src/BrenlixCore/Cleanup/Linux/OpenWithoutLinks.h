#pragma once

#include <optional>
#include <string>

#include "BrenlixCore/Cleanup/FileIdentity.h"

namespace brenlix {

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
