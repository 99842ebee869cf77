#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "BrenlixCore/Cleanup/FileOperations.h"
#include "BrenlixCore/Cleanup/Linux/LiveFileOperations.h"
#include "BrenlixCore/Cleanup/Linux/OpenWithoutLinks.h"
#include "Foundation/Linux/FileDescriptor.h"

namespace brenlix::linuxfs {

using quorvel::linuxio::errnoText;
using quorvel::linuxio::UniqueFd;

// "“name”": how messages name an entry.
std::string quoted(const std::string& name);

// Splits an absolute, normalised path into its parent folder and last
// component. Nothing for "/", relative paths, or "." / ".." components.
std::optional<std::pair<std::string, std::string>> splitParent(const std::string& path);

// Opens a folder without following a symbolic link anywhere on its path
// (openWithoutLinks). Returns the descriptor or -errno; ELOOP means a link
// was met.
int openDirectoryNoSymlinks(const std::string& path);

FileIdentity identityOfStat(const struct stat& st);

// Same device, inode and kind.
inline bool sameEntry(const FileIdentity& a, const FileIdentity& b) {
    return a.sameObject(b);
}

// lstat of `name` inside the folder `dirFd`; -errno on failure.
int statEntry(int dirFd, const std::string& name, struct stat& out);

// Whether `name` in `dirFd` is the object `expected` right now.
bool isObjectAt(int dirFd, const std::string& name, const FileIdentity& expected);

// The entry a deletion acts on, found again right before it acts: its parent
// (the one the policy held, which must still be the folder at its path,
// reached without links) and its lstat there, which must still name the
// object the policy checked. Throws FileOperationError naming `verb`
// ("moved", "deleted") and `cannotText` for an unusable path.
struct FoundEntry {
    UniqueFd parent;
    std::string leaf;
    struct stat st {};
};
FoundEntry openCheckedEntry(const DeletionTarget& target, const std::string& cannotText, const std::string& verb);

// The one "another file system" check of both operations, made before
// anything is created or moved: the entry is itself a mount point (another
// device for a folder, or another mount of the same device), or a mount sits
// anywhere below it. Throws naming `verb`.
void refuseOtherFileSystem(const FoundEntry& entry, const std::string& realPath, const std::string& verb);

// Mount ID of an open descriptor (statx), or nothing where the kernel has none.
std::optional<std::uint64_t> mountId(int fd);

// Mount points of this process (from /proc/self/mountinfo), unescaped;
// absent when the table cannot be read.
std::optional<std::vector<std::string>> mountPoints();

bool isWithinPath(const std::string& path, const std::string& root);

// A name no one else would pick, for an entry on its way out.
std::string privateName(const std::string& purpose);

inline void announce(const OperationMoment& hook, std::string_view moment) {
    if (hook) hook(moment);
}

}  // namespace brenlix::linuxfs
