#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "BrenlixCore/Monitor/AppGrouper.h"

namespace brenlix {

// One process instance: a reused pid gets a different start time.
struct ProcessKey {
    std::int32_t pid = 0;
    std::uint64_t startTime = 0;  // microseconds since 1970

    bool operator==(const ProcessKey&) const = default;
    auto operator<=>(const ProcessKey&) const = default;
};

// One process in one pass.
struct ProcessSample {
    ProcessKey key;
    std::int32_t ppid = 0;
    std::string name;
    std::optional<std::string> path;
    std::optional<std::string> argv0;
    std::uint64_t footprint = 0;
    std::optional<double> cpuPercent;  // percent of one core, may exceed 100
    std::optional<double> diskReadPerSecond;
    std::optional<double> diskWritePerSecond;
    std::optional<AppGrouper::Identity> app;

    bool operator==(const ProcessSample&) const = default;
};

}  // namespace brenlix

template <>
struct std::hash<brenlix::ProcessKey> {
    std::size_t operator()(const brenlix::ProcessKey& key) const noexcept {
        return std::hash<std::uint64_t>()(key.startTime * 0x9E3779B97F4A7C15ULL ^ static_cast<std::uint32_t>(key.pid));
    }
};
