/*
 * Looks up file-system objects by device, inode and kind, and opens paths without following links.
 * openBelow walks to an entry's folder and hands the open descriptor to a CheckedEntry, which
 * closes it when destroyed. stillInPlace and sameBytes later work from that held folder and
 * compare against the stored identity. openWithoutLinks lets the kernel refuse links in one call
 * and falls back to a walk by component where that call is unavailable.
 */
#include "BrenlixCore/Cleanup/FileIdentity.h"
#include "BrenlixCore/Cleanup/Linux/OpenWithoutLinks.h"

#include "BrenlixCore/Cleanup/ApprovalScanner.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <vector>

namespace brenlix {

namespace {

FileIdentity identityOfStat(const struct stat& st) {
    return FileIdentity{st.st_dev, st.st_ino, S_ISDIR(st.st_mode), S_ISLNK(st.st_mode)};
}

}  // namespace

// Judges the object already open, so a rename or swap at its path does not change the answer.
std::optional<FileIdentity> identityOf(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return std::nullopt;
    return identityOfStat(st);
}

CheckedEntry::~CheckedEntry() {
    if (parentFd_ >= 0) ::close(parentFd_);
}

namespace EntryLookup {

std::optional<FileIdentity> lookAt(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return std::nullopt;
    return identityOfStat(st);
}

std::optional<std::string> realPath(const std::string& path) {
    // With a null buffer, realpath allocates the result with malloc, hence the free below.
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (resolved == nullptr) return std::nullopt;
    std::string out(resolved);
    std::free(resolved);
    return out;
}

std::variant<std::shared_ptr<const CheckedEntry>, WalkFailure> openBelow(const std::string& base,
                                                                         const std::string& relative) {
    std::vector<std::string> parts;
    std::size_t i = 0;
    while (i < relative.size()) {
        const std::size_t end = std::min(relative.find('/', i), relative.size());
        // Empty pieces from leading or repeated slashes are dropped: "/a//b" gives a and b.
        if (end > i) parts.push_back(relative.substr(i, end - i));
        i = end + 1;
    }
    if (parts.empty()) return WalkFailure::failed;
    for (const std::string& part : parts)
        if (part == "." || part == "..") return WalkFailure::linked;

    int current = ::open(base.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (current < 0) return errno == ENOENT ? WalkFailure::gone : WalkFailure::failed;
    std::string currentPath = base;
    while (currentPath.size() > 1 && currentPath.back() == '/') currentPath.pop_back();
    // Stops before the leaf, which is only looked at, never opened. For base "/h" and "/a/b/c" it
    // opens a and b and ends with currentPath "/h/a/b" and leaf "c".
    for (std::size_t k = 0; k + 1 < parts.size(); ++k) {
        const int next = ::openat(current, parts[k].c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        // Saved before the close, which may overwrite errno.
        const int error = errno;
        ::close(current);
        if (next < 0) {
            if (error == ENOENT) return WalkFailure::gone;
            // O_PATH | O_NOFOLLOW on a link fails with ENOTDIR (O_DIRECTORY)
            // or ELOOP; a file where a folder was gives ENOTDIR as well.
            if (error == ELOOP || error == ENOTDIR) return WalkFailure::linked;
            return WalkFailure::failed;
        }
        current = next;
        currentPath += (currentPath == "/" ? "" : "/") + parts[k];
    }
    struct stat st {};
    if (::fstatat(current, parts.back().c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        const int error = errno;
        ::close(current);
        return error == ENOENT ? WalkFailure::gone : WalkFailure::failed;
    }
    // A link as the leaf is refused too, so an entry returned from here never has isLink set.
    if (S_ISLNK(st.st_mode)) {
        ::close(current);
        return WalkFailure::linked;
    }
    // The open folder passes to the entry here; the failing returns above close it themselves.
    return std::shared_ptr<const CheckedEntry>(
        std::make_shared<CheckedEntry>(current, currentPath, parts.back(), identityOfStat(st)));
}

bool stillInPlace(const CheckedEntry& entry) {
    // The path is opened afresh and compared with the held folder. Looking only through the held
    // descriptor would miss a folder that was moved away, since the descriptor follows it.
    const int parent = openWithoutLinks(entry.parentPath(), O_PATH | O_DIRECTORY);
    if (parent < 0) return false;
    struct stat atPath {};
    struct stat held {};
    const bool sameParent = ::fstat(parent, &atPath) == 0 && ::fstat(entry.parent(), &held) == 0 &&
                            identityOfStat(atPath).sameObject(identityOfStat(held));
    ::close(parent);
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
    const int item = ::openat(entry.parent(), entry.leaf().c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (item < 0) return false;
    // The identity comes from the opened descriptor, so the object compared is the very one whose
    // bytes are read next.
    const auto found = identityOf(item);
    // This may fail and stay negative; bytesEqual then answers false.
    const int copy = ::open(kept.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    const bool equal = found && found->sameObject(entry.identity()) && ApprovalScanner::bytesEqual(item, copy);
    ::close(item);
    if (copy >= 0) ::close(copy);
    return equal;
}

}  // namespace EntryLookup

// Component by component from "/", each opened with O_NOFOLLOW.
int openWithoutLinksByWalk(const std::string& path, int flags) {
    if (path.empty() || path[0] != '/') {
        errno = EINVAL;
        return -1;
    }
    int current = ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (current < 0) return -1;
    std::string_view rest(path);
    std::vector<std::string> parts;
    std::size_t i = 0;
    while (i < rest.size()) {
        const std::size_t end = std::min(rest.find('/', i), rest.size());
        if (end > i) parts.emplace_back(rest.substr(i, end - i));
        i = end + 1;
    }
    // Only slashes were given, so the root itself is opened with the caller's flags.
    if (parts.empty()) {
        ::close(current);
        return ::open("/", flags | O_CLOEXEC);
    }
    for (std::size_t k = 0; k < parts.size(); ++k) {
        const bool last = k + 1 == parts.size();
        if (parts[k] == "..") {  // would climb out of what was checked
            ::close(current);
            errno = EXDEV;
            return -1;
        }
        // The caller's flags apply to the last component alone. Folders on the way are opened with
        // O_PATH, which asks for search permission on the path but no read permission on them.
        const int next = last ? ::openat(current, parts[k].c_str(), flags | O_NOFOLLOW | O_CLOEXEC)
                              : ::openat(current, parts[k].c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        const int saved = errno;
        ::close(current);
        if (next < 0) {
            // A link in the middle of the path fails O_DIRECTORY with ENOTDIR; it is reported as
            // ELOOP, the code callers read as a link. A plain file in that position gets the same
            // code.
            errno = (saved == ENOTDIR && !last) ? ELOOP : saved;
            return -1;
        }
        if (last && (flags & O_PATH)) {  // O_PATH | O_NOFOLLOW opens a link itself
            struct stat st {};
            if (::fstat(next, &st) != 0 || S_ISLNK(st.st_mode)) {
                ::close(next);
                errno = ELOOP;
                return -1;
            }
        }
        // The previous folder is already closed, so one descriptor at a time is carried along.
        current = next;
    }
    return current;
}

int openWithoutLinks(const std::string& absolutePath, int flags) {
    if (absolutePath.empty() || absolutePath[0] != '/') {
        errno = EINVAL;
        return -1;
    }
    open_how how{};
    how.flags = static_cast<unsigned long long>(flags | O_CLOEXEC | O_NOFOLLOW);
    // O_NOFOLLOW covers only the last component; this refuses a link in each of the others as
    // well.
    how.resolve = RESOLVE_NO_SYMLINKS;
    const long fd = ::syscall(SYS_openat2, AT_FDCWD, absolutePath.c_str(), &how, sizeof how);
    if (fd >= 0) {
        // O_PATH with O_NOFOLLOW succeeds on a final link and returns the link itself, even under
        // RESOLVE_NO_SYMLINKS, so it has to be turned into ELOOP here.
        if (flags & O_PATH) {
            struct stat st {};
            if (::fstat(static_cast<int>(fd), &st) != 0 || S_ISLNK(st.st_mode)) {
                ::close(static_cast<int>(fd));
                errno = ELOOP;
                return -1;
            }
        }
        return static_cast<int>(fd);
    }
    // ENOSYS means the kernel lacks openat2, and EPERM is what a sandbox's system call filter may
    // answer. Other errors, ELOOP among them, are final and reach the caller in errno.
    if (errno != ENOSYS && errno != EPERM) return -1;
    return openWithoutLinksByWalk(absolutePath, flags);
}

}  // namespace brenlix
