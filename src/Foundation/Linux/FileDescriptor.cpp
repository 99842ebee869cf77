/*
 * Wraps the POSIX calls for files and folders so that failures come back as negative errno values
 * and open descriptors have an owner. The reading helpers build on each other: readFile opens a
 * path and hands it to readUpTo, which loops over readSome, and readWhole is readUpTo without a
 * practical limit. Output is appended to the caller's string or vector, so what arrived before an
 * error stays there.
 */
#include "Foundation/Linux/FileDescriptor.h"

#include <fcntl.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace quorvel::linuxio {

void UniqueFd::reset(int fd) {
    const int old = std::exchange(fd_, fd);
    // close(2) must not be retried on EINTR on Linux: the descriptor is gone.
    if (old >= 0) ::close(old);
}

int UniqueFd::closeNow() {
    const int old = std::exchange(fd_, -1);
    if (old < 0) return 0;
    return ::close(old) == 0 ? 0 : -errno;
}

std::string errnoText(int error) {
    char buffer[256];
    // The GNU strerror_r returns the text, which may not be in `buffer`.
    return std::string(strerror_r(error, buffer, sizeof buffer));
}

int openAt(int dirFd, const char* path, int flags, mode_t mode) {
    for (;;) {
        // O_CLOEXEC is set in the open itself, so a program started by another thread at that
        // moment cannot inherit the descriptor.
        const int fd = ::openat(dirFd, path, flags | O_CLOEXEC, mode);
        if (fd >= 0) return fd;
        if (errno != EINTR) return -errno;
    }
}

ssize_t readSome(int fd, void* buffer, std::size_t size) {
    for (;;) {
        const ssize_t n = ::read(fd, buffer, size);
        if (n >= 0) return n;
        if (errno != EINTR) return -errno;
    }
}

int readUpTo(int fd, std::size_t limit, std::string& out, bool* truncated) {
    if (truncated) *truncated = false;
    char buffer[16384];
    std::size_t total = 0;
    for (;;) {
        // Ask for one byte past the limit so a longer file is noticed.
        const std::size_t room = limit - total;
        // The largest size_t means no limit, and adding 1 to it would wrap to 0. With a limit of
        // 10 and 10 bytes read, room is 0 and one byte is asked for: getting it means truncated,
        // getting none means the file ended exactly there.
        const std::size_t want = std::min(sizeof buffer, room == static_cast<std::size_t>(-1) ? room : room + 1);
        const ssize_t n = readSome(fd, buffer, want);
        if (n < 0) return static_cast<int>(n);
        if (n == 0) return 0;
        const std::size_t got = static_cast<std::size_t>(n);
        if (got > room) {
            out.append(buffer, room);
            if (truncated) *truncated = true;
            return 0;
        }
        out.append(buffer, got);
        total += got;
    }
}

int readWhole(int fd, std::string& out) {
    return readUpTo(fd, static_cast<std::size_t>(-1), out);
}

int writeAll(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return -errno;
        }
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return 0;
}

int readFile(const char* path, std::string& out, std::size_t limit) {
    const int fd = openAt(AT_FDCWD, path, O_RDONLY);
    if (fd < 0) return fd;
    UniqueFd owned(fd);
    return readUpTo(fd, limit, out);
}

int listEntries(int dirFd, std::vector<DirEntry>& out) {
    // closedir() closes the descriptor that fdopendir() took over, so it is given a copy and the
    // caller keeps its own.
    const int copy = ::fcntl(dirFd, F_DUPFD_CLOEXEC, 0);
    if (copy < 0) return -errno;
    DIR* dir = ::fdopendir(copy);
    if (!dir) {
        // Saved first, because close() may overwrite errno.
        const int error = errno;
        ::close(copy);
        return -error;
    }
    // The duplicate shares the file offset: start from the top whatever an
    // earlier listing of the same folder left behind.
    ::rewinddir(dir);
    int result = 0;
    for (;;) {
        // readdir() returns null both at the end and on an error; a cleared errno is what tells
        // them apart.
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (!entry) {
            if (errno != 0) result = -errno;
            break;
        }
        const std::string_view name(entry->d_name);
        if (name == "." || name == "..") continue;
        out.push_back({std::string(name), entry->d_type, entry->d_ino});
    }
    ::closedir(dir);
    // Sorts the whole vector, including entries the caller already had in it, and does so after a
    // read error too.
    std::sort(out.begin(), out.end(), [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
    return result;
}

}  // namespace quorvel::linuxio
