#include "QuorvelSuite/GlanceStore.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvel::suite {

SafeRead GlanceStore::safeRead(const std::string& path, std::int64_t limit) {
    // O_NONBLOCK: a fifo or device at the path must not stall the reader.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        if (error == ENOENT) return SafeRead::missing();
        return SafeRead::failure("unreadable (errno " + std::to_string(error) + ")");
    }
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};

    // Judge the open descriptor, not the path: the path may change meanwhile.
    struct stat status{};
    if (::fstat(fd, &status) != 0) return SafeRead::failure("unreadable");
    if (!S_ISREG(status.st_mode)) return SafeRead::failure("not a regular file");
    if (status.st_uid != ::getuid()) return SafeRead::failure("not owned by this user");

    std::string result;
    if (limit <= 0) return SafeRead::data(std::move(result));
    const auto wanted = static_cast<std::uint64_t>(limit);
    char buffer[4096];
    while (result.size() < wanted) {
        const std::size_t ask =
            static_cast<std::size_t>(std::min<std::uint64_t>(sizeof buffer, wanted - result.size()));
        const ssize_t got = ::read(fd, buffer, ask);
        if (got < 0) {
            if (errno == EINTR) continue;
            return SafeRead::failure("unreadable");
        }
        if (got == 0) break;
        result.append(buffer, static_cast<std::size_t>(got));
    }
    return SafeRead::data(std::move(result));
}

}  // namespace quorvel::suite
