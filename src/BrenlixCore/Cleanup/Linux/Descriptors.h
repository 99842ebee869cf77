#pragma once

#include <sys/stat.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "BrenlixCore/Cleanup/FileOperations.h"

namespace brenlix::linuxfs {

// An owned file descriptor, closed when it goes out of scope.
class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept;
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    ~UniqueFd();
    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_ = -1;
};

std::string errnoText(int error);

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

// Same device and inode.
inline bool sameEntry(const FileIdentity& a, const FileIdentity& b) { return a.sameObject(b); }

// lstat of `name` inside the folder `dirFd`; -errno on failure.
int statEntry(int dirFd, const std::string& name, struct stat& out);

// The entry a deletion acts on, found again right before it acts: its parent
// opened without following links, and its lstat on that descriptor, which
// must still name the object the policy checked. Throws FileOperationError
// naming `verb` ("moved", "deleted") and `cannotText` for an unusable path.
struct CheckedEntry {
    UniqueFd parent;
    std::string leaf;
    struct stat st {};
};
CheckedEntry openCheckedEntry(const DeletionTarget& target, const std::string& cannotText, const std::string& verb);

// Mount ID of an open descriptor (statx), or nothing where the kernel has none.
std::optional<std::uint64_t> mountId(int fd);

// Mount points of this process (from /proc/self/mountinfo), unescaped.
std::vector<std::string> mountPoints();

bool isWithinPath(const std::string& path, const std::string& root);

}  // namespace brenlix::linuxfs
