#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace brenlix {

// Stateless readers of per-process information. Every call may come from any
// thread and none throws: a failed read gives nothing or an empty list.
// Texts read from the system have invalid UTF-8 replaced by U+FFFD.
class ProcessReader {
public:
    struct Usage {
        std::uint64_t footprint = 0;    // bytes: RssAnon + VmSwap
        std::uint64_t cpuTicks = 0;     // utime + stime, in clock ticks
        std::uint64_t diskRead = 0;     // bytes (io read_bytes)
        std::uint64_t diskWritten = 0;  // bytes (io write_bytes)
        bool operator==(const Usage&) const = default;
    };

    struct BSDInfo {
        std::int32_t ppid = 0;
        std::uint32_t uid = 0;          // effective
        std::uint64_t startTime = 0;    // microseconds since 1970
        std::string name;
        bool operator==(const BSDInfo&) const = default;
    };

    virtual ~ProcessReader() = default;

    // User-space processes only (kernel threads and pid 0 are not listed).
    virtual std::vector<std::int32_t> allPIDs() const = 0;
    virtual std::optional<Usage> usage(std::int32_t pid) const = 0;
    virtual std::optional<BSDInfo> bsdInfo(std::int32_t pid) const = 0;
    virtual std::optional<std::string> executablePath(std::int32_t pid) const = 0;
    virtual std::optional<std::string> currentDirectory(std::int32_t pid) const = 0;
    virtual std::optional<std::vector<std::string>> arguments(std::int32_t pid) const = 0;
    // Absolute paths of the files the process holds open or has mapped
    // (descriptors and file mappings); empty when unreadable.
    virtual std::vector<std::string> openFiles(std::int32_t pid) const = 0;

    // One listed process of a sampling pass: usage and BSD information are
    // absent when they cannot be read.
    struct Reading {
        std::int32_t pid = 0;
        std::optional<Usage> usage;
        std::optional<BSDInfo> info;
        // True when info->name is only the kernel's short command name;
        // bsdInfo() gives the full one. Lets a pass skip the name lookup for
        // processes whose command is unchanged.
        bool shortName = false;
        // Where the program's text is mapped, 0 when unknown: an exec moves
        // it even when the program keeps the name (a launcher script named
        // like the program it starts).
        std::uint64_t image = 0;
    };
    // Lists the processes as allPIDs() does and reads each one's usage and
    // BSD information, replacing `out`'s contents (its storage is reused
    // between passes). Readers that can share file reads between the two
    // override it; the default asks allPIDs(), usage() and bsdInfo().
    virtual void readAll(std::vector<Reading>& out) const;
};

// The /proc implementation. `procRoot` is "/proc" on a live system; tests
// point it at a fixture tree.
std::shared_ptr<const ProcessReader> makeLinuxProcessReader(std::string procRoot = "/proc");

// The reader of the running system, made once.
const ProcessReader& liveProcessReader();

}  // namespace brenlix
