#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace brenlix {

// Free and total bytes of a volume. The data volume is the file system of
// the user's home folder (password database), then "/".
namespace DiskSpace {

struct Volume {
    std::uint64_t free = 0;  // available to unprivileged users
    std::uint64_t total = 0;
    bool operator==(const Volume&) const = default;
};

std::optional<Volume> volume(const std::string& path);
std::string dataVolumePath();  // the real user's home folder
std::optional<Volume> dataVolume();

}  // namespace DiskSpace
}  // namespace brenlix
