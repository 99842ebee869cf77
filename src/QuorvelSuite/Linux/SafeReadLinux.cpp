#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Foundation/Linux/FileDescriptor.h"
#include "QuorvelSuite/GlanceStore.h"

namespace quorvel::suite {
namespace io = quorvel::linuxio;

SafeRead GlanceStore::safeRead(const std::string& path, std::int64_t limit) {
    // O_NONBLOCK: a fifo or device at the path must not stall the reader.
    const int fd = io::openAt(AT_FDCWD, path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        if (fd == -ENOENT) return SafeRead::missing();
        return SafeRead::failure("unreadable (errno " + std::to_string(-fd) + ")");
    }
    const io::UniqueFd owned(fd);

    // Judge the open descriptor, not the path: the path may change meanwhile.
    struct stat status {};
    if (::fstat(fd, &status) != 0) return SafeRead::failure("unreadable");
    if (!S_ISREG(status.st_mode)) return SafeRead::failure("not a regular file");
    if (status.st_uid != ::getuid()) return SafeRead::failure("not owned by this user");

    std::string result;
    if (limit <= 0) return SafeRead::data(std::move(result));
    if (io::readUpTo(fd, static_cast<std::size_t>(limit), result) < 0) return SafeRead::failure("unreadable");
    return SafeRead::data(std::move(result));
}

}  // namespace quorvel::suite
