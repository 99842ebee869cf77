#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "BrenlixCore/Monitor/SystemProbe.h"

namespace brenlix {

struct LinuxSystemProbeOptions {
    std::string procRoot = "/proc";
    std::string sysRoot = "/sys";
    // Volumes tried in order for the data volume; empty means the user's
    // home folder (looked up once, when the probe is made), then "/".
    std::vector<std::string> volumePaths;
    // Replaces CLOCK_MONOTONIC when set.
    std::function<std::uint64_t()> clock;
};

// Reads /proc/meminfo, /proc/stat, /proc/pressure/memory, /sys/class/thermal,
// /sys/class/drm and /sys/block under the given roots.
std::shared_ptr<const SystemProbe> makeLinuxSystemProbe(LinuxSystemProbeOptions options = {});

}  // namespace brenlix
