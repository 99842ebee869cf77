#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>

namespace brenlix::app::linuxproc {

// What tells one process apart from a later one that reuses its pid.
struct ProcessIdentity {
    std::uint64_t startTicks = 0;  // /proc/<pid>/stat field 22, clock ticks since boot
    uid_t uid = 0;                 // real
    uid_t effectiveUid = 0;
    bool operator==(const ProcessIdentity&) const = default;
};

// Nothing when the process is gone or cannot be read.
std::optional<ProcessIdentity> readProcessIdentity(const std::string& procRoot, std::int32_t pid);

}  // namespace brenlix::app::linuxproc
