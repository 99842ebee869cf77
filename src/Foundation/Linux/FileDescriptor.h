#pragma once

#include <dirent.h>
#include <sys/types.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quorvel::linuxio {

// An owned file descriptor, closed when it goes out of scope.
class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept {
        if (this != &other) reset(std::exchange(other.fd_, -1));
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    ~UniqueFd() { reset(); }

    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    int release() { return std::exchange(fd_, -1); }
    void reset(int fd = -1);
    // Closes now and answers 0 or -errno, for a written file whose delayed
    // write errors only close(2) reports. Empty afterwards either way.
    int closeNow();

private:
    int fd_ = -1;
};

// strerror_r's text for an errno value.
std::string errnoText(int error);

// Every call below retries EINTR and answers a negative errno on failure.

// open/openat with O_CLOEXEC added: the descriptor, or -errno.
int openAt(int dirFd, const char* path, int flags, mode_t mode = 0);

// One read(2): bytes read (0 at end), or -errno.
ssize_t readSome(int fd, void* buffer, std::size_t size);

// Reads until end of file or `limit` bytes, whichever comes first, appending
// to `out`. `truncated` (when given) says whether more data followed the
// limit: the call then reads one byte past it, never more.
int readUpTo(int fd, std::size_t limit, std::string& out, bool* truncated = nullptr);

// Reads to end of file, appending to `out`.
int readWhole(int fd, std::string& out);

// Writes all of `data`, continuing after short writes.
int writeAll(int fd, std::string_view data);

// Reads a whole small file by path (for /proc and /sys): 0 or -errno.
int readFile(const char* path, std::string& out, std::size_t limit = static_cast<std::size_t>(-1));

struct DirEntry {
    std::string name;
    unsigned char type = DT_UNKNOWN;  // d_type: DT_UNKNOWN on file systems that do not fill it
    ino_t inode = 0;
};

// The entries of an open folder (not "." and ".."), sorted by name bytes.
// The folder's descriptor stays open and unmoved: the listing reads a
// close-on-exec duplicate of it.
int listEntries(int dirFd, std::vector<DirEntry>& out);

}  // namespace quorvel::linuxio
