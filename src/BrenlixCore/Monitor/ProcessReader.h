#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brenlix {

// Readers of per-process information. Every call may come from any thread
// and none throws: a failed read gives nothing or an empty list. What one
// call reads never depends on an earlier call (a reader may keep files open
// between passes, never answers).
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
        std::uint32_t uid = 0;        // effective
        std::uint64_t startTime = 0;  // microseconds since 1970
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
    // Whether something exists at an absolute path (a program named in a
    // process's arguments). Readers without a file system of their own say no.
    virtual bool pathExists(const std::string& path) const;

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
        // False when info->uid was not read (a sampling pass needs none).
        bool uidRead = true;
    };
    // Lists the processes as allPIDs() does and reads each one's usage and
    // BSD information, replacing `out`'s contents (its storage is reused
    // between passes). Readers that can share file reads between the two
    // override it; the default asks allPIDs(), usage() and bsdInfo().
    virtual void readAll(std::vector<Reading>& out) const;
    // The sampler's pass: as readAll(), except that the user id may be left
    // unread (uidRead false, uid 0) where reading it would cost another file.
    // The default is readAll().
    virtual void readPass(std::vector<Reading>& out) const;
    // Only what rates are measured against: as readPass(), except that the
    // footprint may be left 0 where reading it would cost another file.
    // The default is readPass().
    virtual void readCounters(std::vector<Reading>& out) const;

    // The full name of a process whose kernel name `shortName` is cut short:
    // the executable's file name (without the kernel's " (deleted)"), at most
    // 32 bytes, when the short name is its prefix; else the short name.
    static std::string longName(std::string_view shortName, std::string_view executablePath);
};

// The reader of the running system, made once.
const ProcessReader& liveProcessReader();

}  // namespace brenlix
