#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>

namespace brenlix::testing {

// An independent listing of the live system for checking the reader:
// user-space processes are those whose stat flags lack PF_KTHREAD.
inline std::set<std::int32_t> liveUserSpacePids() {
    std::set<std::int32_t> pids;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream in(entry.path() / "stat");
        std::string line;
        if (!std::getline(in, line)) continue;
        std::istringstream fields(line.substr(line.rfind(')') + 2));
        std::string state;
        long skip;
        unsigned long flags = 0;
        fields >> state >> skip >> skip >> skip >> skip >> skip >> flags;
        if ((flags & 0x00200000) == 0) pids.insert(std::stoi(name));
    }
    return pids;
}

// The user and system CPU ticks a live process has used so far, read
// independently of the reader; nothing when it is gone.
inline std::optional<std::uint64_t> liveCpuTicks(std::int32_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(in, line) || line.rfind(')') == std::string::npos) return std::nullopt;
    std::istringstream fields(line.substr(line.rfind(')') + 2));
    std::string skip;
    for (int field = 3; field < 14; ++field) fields >> skip;  // state .. cmajflt
    std::uint64_t user = 0;
    std::uint64_t system = 0;
    if (!(fields >> user >> system)) return std::nullopt;
    return user + system;
}

// MemTotal of /proc/meminfo in bytes; 0 when it cannot be read.
inline std::uint64_t liveMemTotalBytes() {
    std::ifstream meminfo("/proc/meminfo");
    std::string key;
    std::uint64_t kib = 0;
    std::string unit;
    while (meminfo >> key >> kib >> unit) {
        if (key == "MemTotal:") return kib * 1024;
    }
    return 0;
}

}  // namespace brenlix::testing
