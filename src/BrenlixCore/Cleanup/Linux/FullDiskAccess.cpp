#include <dirent.h>
#include <sys/stat.h>

#include "BrenlixCore/Cleanup/SizeMeasurer.h"

namespace brenlix::FullDiskAccess {

std::optional<bool> probe(const std::filesystem::path& folder) {
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0) return std::nullopt;  // no evidence either way
    DIR* listing = ::opendir(folder.c_str());
    if (listing == nullptr) return false;
    ::closedir(listing);
    return true;
}

std::optional<bool> isGranted(const std::filesystem::path& home) {
    // Linux has no Full Disk Access permission to ask about.
    (void)home;
    return std::nullopt;
}

}  // namespace brenlix::FullDiskAccess
