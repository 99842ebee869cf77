#include "Cleanup/DiskSpace.h"

#include <cerrno>
#include <pwd.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <vector>

namespace brenlix::DiskSpace {

std::optional<Volume> volume(const std::string& path) {
    struct statvfs info {};
    if (path.empty() || ::statvfs(path.c_str(), &info) != 0) {
        return std::nullopt;
    }
    const auto blockSize = static_cast<std::uint64_t>(info.f_frsize);
    return Volume{
        .free = static_cast<std::uint64_t>(info.f_bavail) * blockSize,
        .total = static_cast<std::uint64_t>(info.f_blocks) * blockSize,
    };
}

std::string dataVolumePath() {
    // The password database, not $HOME: the environment may point elsewhere.
    long hint = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(hint > 0 ? static_cast<std::size_t>(hint) : 16384);
    for (int attempt = 0; attempt < 8; ++attempt) {
        struct passwd entry {};
        struct passwd* found = nullptr;
        const int rc = ::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found);
        if (rc == ERANGE) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        if (rc == 0 && found && found->pw_dir && found->pw_dir[0] != '\0') {
            return found->pw_dir;
        }
        break;
    }
    return "/";
}

std::optional<Volume> dataVolume() {
    if (auto home = volume(dataVolumePath())) {
        return home;
    }
    return volume("/");
}

}  // namespace brenlix::DiskSpace
