/*
 * Ties a path to the file system object it names and later proves that the same object is still
 * there. openBelow walks from a base folder to an entry, refusing links on the way, and returns a
 * CheckedEntry that holds the parent's descriptor, the leaf name and the identity seen by lstat.
 * stillInPlace and sameBytes test such an entry again through that held parent. openWithoutLinks,
 * which stillInPlace uses to reopen the parent path, asks the kernel through openat2 and falls
 * back to a walk by component; both openers return -1 with errno set on failure.
 */
#include "BrenlixCore/Cleanup/FileIdentity.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <vector>

#include <linux/openat2.h>

#include "BrenlixCore/Cleanup/ApprovalScanner.h"
#include "BrenlixCore/Cleanup/Linux/OpenWithoutLinks.h"

namespace brenlix {

using quorvel::linuxio::UniqueFd;

namespace {

FileIdentity identityOfStat(const struct stat& st) {
    return FileIdentity{st.st_dev, st.st_ino, S_ISDIR(st.st_mode), S_ISLNK(st.st_mode)};
}

}  // namespace

std::optional<FileIdentity> identityOf(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return std::nullopt;
    return identityOfStat(st);
}

namespace EntryLookup {

// Uses lstat, so a link is identified as itself and not as its target. Nothing is returned on any
// failure, not just for a missing path.
std::optional<FileIdentity> lookAt(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return std::nullopt;
    return identityOfStat(st);
}

std::optional<std::string> realPath(const std::string& path) {
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (resolved == nullptr) return std::nullopt;
    std::string out(resolved);
    std::free(resolved);
    return out;
}

// Empty components are dropped, so "a//b/" splits into "a" and "b". With base "/data/" and
// relative "a/b/c" the walk opens /data, a and b, and the entry gets parent path "/data/a/b" and
// leaf "c". Links are refused only below the base; the base itself is opened with links followed.
std::variant<std::shared_ptr<const CheckedEntry>, WalkFailure> openBelow(const std::string& base,
                                                                         const std::string& relative) {
    std::vector<std::string> parts;
    std::size_t i = 0;
    while (i < relative.size()) {
        const std::size_t end = std::min(relative.find('/', i), relative.size());
        if (end > i) parts.push_back(relative.substr(i, end - i));
        i = end + 1;
    }
    if (parts.empty()) return WalkFailure::failed;
    for (const std::string& part : parts)
        if (part == "." || part == "..") return WalkFailure::linked;

    UniqueFd current(::open(base.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!current) return errno == ENOENT ? WalkFailure::gone : WalkFailure::failed;
    std::string currentPath = base;
    while (currentPath.size() > 1 && currentPath.back() == '/') currentPath.pop_back();
    // Stops one short of the last component, which is examined but never opened. Each step is
    // relative to the descriptor already held, so renaming or swapping a folder already passed
    // cannot redirect the walk.
    for (std::size_t k = 0; k + 1 < parts.size(); ++k) {
        UniqueFd next(::openat(current.get(), parts[k].c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        // Saved before the reset, because closing a descriptor may overwrite errno.
        const int error = errno;
        current.reset();
        if (!next) {
            if (error == ENOENT) return WalkFailure::gone;
            // O_PATH | O_NOFOLLOW on a link fails with ENOTDIR (O_DIRECTORY)
            // or ELOOP; a file where a folder was gives ENOTDIR as well.
            if (error == ELOOP || error == ENOTDIR) return WalkFailure::linked;
            return WalkFailure::failed;
        }
        current = std::move(next);
        currentPath += (currentPath == "/" ? "" : "/") + parts[k];
    }
    struct stat st {};
    if (::fstatat(current.get(), parts.back().c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? WalkFailure::gone : WalkFailure::failed;
    if (S_ISLNK(st.st_mode)) return WalkFailure::linked;
    // release() gives up the parent descriptor without closing it, so it stays open for the
    // entry's later checks.
    return std::shared_ptr<const CheckedEntry>(
        std::make_shared<CheckedEntry>(current.release(), currentPath, parts.back(), identityOfStat(st)));
}

// Needs two matches. The parent path, reopened without links, must lead to the folder whose
// descriptor is held, and the leaf in that folder must still have the recorded identity. The first
// catches a parent that was moved or replaced, which the held descriptor alone would not show.
bool stillInPlace(const CheckedEntry& entry) {
    UniqueFd parent(openWithoutLinks(entry.parentPath(), O_PATH | O_DIRECTORY));
    if (!parent) return false;
    struct stat atPath {};
    struct stat held {};
    const bool sameParent = ::fstat(parent.get(), &atPath) == 0 && ::fstat(entry.parent(), &held) == 0 &&
                            identityOfStat(atPath).sameObject(identityOfStat(held));
    parent.reset();
    if (!sameParent) return false;
    struct stat leaf {};
    return ::fstatat(entry.parent(), entry.leaf().c_str(), &leaf, AT_SYMLINK_NOFOLLOW) == 0 &&
           identityOfStat(leaf).sameObject(entry.identity());
}

bool existsFollowingLinks(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

bool sameBytes(const CheckedEntry& entry, const std::string& kept) {
    // O_NONBLOCK keeps the open from hanging if a FIFO now has this name, and O_NOFOLLOW makes it
    // fail on a link.
    const UniqueFd item(::openat(entry.parent(), entry.leaf().c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!item) return false;
    // The open went by name, so the identity is taken from the descriptor itself: the bytes
    // compared are then those of the checked object.
    const auto found = identityOf(item.get());
    const UniqueFd copy(::open(kept.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    return found && found->sameObject(entry.identity()) && ApprovalScanner::bytesEqual(item.get(), copy.get());
}

}  // namespace EntryLookup

// Component by component from "/", each opened with O_NOFOLLOW.
int openWithoutLinksByWalk(const std::string& path, int flags) {
    if (path.empty() || path[0] != '/') {
        errno = EINVAL;
        return -1;
    }
    UniqueFd current(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!current) return -1;
    std::string_view rest(path);
    std::vector<std::string> parts;
    std::size_t i = 0;
    while (i < rest.size()) {
        const std::size_t end = std::min(rest.find('/', i), rest.size());
        if (end > i) parts.emplace_back(rest.substr(i, end - i));
        i = end + 1;
    }
    // A path made only of slashes has no component to walk, so the root is opened with the
    // caller's own flags.
    if (parts.empty()) {
        current.reset();
        return ::open("/", flags | O_CLOEXEC);
    }
    for (std::size_t k = 0; k < parts.size(); ++k) {
        const bool last = k + 1 == parts.size();
        if (parts[k] == "..") {  // would climb out of what was checked
            current.reset();
            errno = EXDEV;
            return -1;
        }
        UniqueFd next(last ? ::openat(current.get(), parts[k].c_str(), flags | O_NOFOLLOW | O_CLOEXEC)
                           : ::openat(current.get(), parts[k].c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        const int saved = errno;
        current.reset();
        if (!next) {
            // A link in the middle of the path fails with ENOTDIR because of O_DIRECTORY, so it is
            // reported as ELOOP, as openat2 would; a plain file in that position gives ELOOP here
            // too. For the last component the error is kept unchanged.
            errno = (saved == ENOTDIR && !last) ? ELOOP : saved;
            return -1;
        }
        if (last && (flags & O_PATH)) {  // O_PATH | O_NOFOLLOW opens a link itself
            struct stat st {};
            if (::fstat(next.get(), &st) != 0 || S_ISLNK(st.st_mode)) {
                next.reset();
                errno = ELOOP;
                return -1;
            }
        }
        current = std::move(next);
    }
    return current.release();
}

int openWithoutLinks(const std::string& absolutePath, int flags) {
    if (absolutePath.empty() || absolutePath[0] != '/') {
        errno = EINVAL;
        return -1;
    }
    open_how how{};
    how.flags = static_cast<unsigned long long>(flags | O_CLOEXEC | O_NOFOLLOW);
    // Refuses links in every component, where O_NOFOLLOW alone covers just the last one.
    how.resolve = RESOLVE_NO_SYMLINKS;
    const long fd = ::syscall(SYS_openat2, AT_FDCWD, absolutePath.c_str(), &how, sizeof how);
    if (fd >= 0) {
        UniqueFd opened(static_cast<int>(fd));
        // With O_PATH and O_NOFOLLOW together, openat2 succeeds on a final link and returns the
        // link itself, so the type has to be checked afterwards.
        if (flags & O_PATH) {
            struct stat st {};
            if (::fstat(opened.get(), &st) != 0 || S_ISLNK(st.st_mode)) {
                opened.reset();
                errno = ELOOP;
                return -1;
            }
        }
        return opened.release();
    }
    // ENOSYS means the kernel has no openat2, and EPERM can come from a sandbox that filters
    // system calls. Other errors are real answers about the path and are not retried.
    if (errno != ENOSYS && errno != EPERM) return -1;
    return openWithoutLinksByWalk(absolutePath, flags);
}

}  // namespace brenlix
