#include "BrenlixCore/Cleanup/DiskSpace.h"

#include "Foundation/PasswordHome.h"

#include <sys/statvfs.h>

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
    std::optional<std::string> home = quorvel::passwordDatabaseHome();
    if (home && !home->empty()) return std::move(*home);
    return "/";
}

std::optional<Volume> dataVolume() {
    if (auto home = volume(dataVolumePath())) {
        return home;
    }
    return volume("/");
}

}  // namespace brenlix::DiskSpace
