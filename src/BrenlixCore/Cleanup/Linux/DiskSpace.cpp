/*
 * Reads volume sizes through statvfs.
 */
#include "BrenlixCore/Cleanup/DiskSpace.h"

#include <sys/statvfs.h>

namespace brenlix::DiskSpace {

std::optional<Volume> volume(const std::string& path) {
    struct statvfs info {};
    if (path.empty() || ::statvfs(path.c_str(), &info) != 0) {
        return std::nullopt;
    }
    // Both counts are in units of f_frsize: 1000 blocks of 4096 give 4096000 bytes. Widening comes
    // before multiplying, so the product is 64-bit.
    const auto blockSize = static_cast<std::uint64_t>(info.f_frsize);
    return Volume{
        .free = static_cast<std::uint64_t>(info.f_bavail) * blockSize,
        .total = static_cast<std::uint64_t>(info.f_blocks) * blockSize,
    };
}

}  // namespace brenlix::DiskSpace
