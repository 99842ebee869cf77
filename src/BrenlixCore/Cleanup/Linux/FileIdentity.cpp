#include "BrenlixCore/Cleanup/FileIdentity.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>
#include <vector>

namespace brenlix {

std::optional<FileIdentity> identityOf(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return std::nullopt;
    return FileIdentity{st.st_dev, st.st_ino, S_ISDIR(st.st_mode)};
}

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
        const int next = last ? ::openat(current, parts[k].c_str(), flags | O_NOFOLLOW | O_CLOEXEC)
                              : ::openat(current, parts[k].c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        const int saved = errno;
        ::close(current);
        if (next < 0) {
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
    how.resolve = RESOLVE_NO_SYMLINKS;
    const long fd = ::syscall(SYS_openat2, AT_FDCWD, absolutePath.c_str(), &how, sizeof how);
    if (fd >= 0) {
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
    if (errno != ENOSYS && errno != EPERM) return -1;
    return openWithoutLinksByWalk(absolutePath, flags);
}

}  // namespace brenlix
