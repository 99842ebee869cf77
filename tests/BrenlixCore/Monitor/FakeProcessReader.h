/*
 * Queries about one process look up its pid in a public map, which tests fill and change directly
 * between reads. put makes the usual readable process and hands back its entry for further
 * settings. An unknown pid answers just like an entry with nothing set.
 */
#pragma once

// An in-memory process table for the sampler, the engine and the in-use
// checks, counting the identity reads it answers. Unset parts read as
// unreadable.

#include <map>
#include <mutex>
#include <set>

#include "BrenlixCore/Monitor/ProcessReader.h"

namespace brenlix::testing {

class FakeProcessReader final : public ProcessReader {
public:
    struct Entry {
        std::optional<Usage> usage = std::nullopt;
        std::optional<BSDInfo> info = std::nullopt;
        std::optional<std::string> path = std::nullopt;
        std::optional<std::string> cwd = std::nullopt;
        std::optional<std::vector<std::string>> arguments = std::nullopt;
        std::vector<std::string> openFiles = {};
    };

    // Process information holding only a name.
    static BSDInfo named(std::string name) {
        BSDInfo info;
        info.name = std::move(name);
        return info;
    }

    std::map<std::int32_t, Entry> table;
    // Mutable because the reads that raise these counts are const overrides.
    mutable int pathReads = 0;
    mutable int argumentReads = 0;

    // Replaces usage and info only. Path, cwd, arguments and open files of an entry already at
    // this pid stay, so a reused pid keeps the old ones until the test changes them. The returned
    // reference stays valid while other pids are added, since std::map does not move its elements.
    Entry& put(std::int32_t pid, std::string name, std::uint64_t startTime, std::int32_t ppid = 1) {
        Entry& entry = table[pid];
        entry.usage = Usage{};
        entry.info = BSDInfo{ppid, 1000, startTime, std::move(name)};
        return entry;
    }

    std::vector<std::int32_t> allPIDs() const override {
        std::vector<std::int32_t> pids;
        // The map is sorted by key, so pids come out in rising order, entries with nothing
        // readable included.
        for (const auto& [pid, entry] : table) pids.push_back(pid);
        return pids;
    }
    std::optional<Usage> usage(std::int32_t pid) const override {
        const auto it = table.find(pid);
        return it == table.end() ? std::nullopt : it->second.usage;
    }
    std::optional<BSDInfo> bsdInfo(std::int32_t pid) const override {
        const auto it = table.find(pid);
        return it == table.end() ? std::nullopt : it->second.info;
    }
    std::optional<std::string> executablePath(std::int32_t pid) const override {
        // Counted before the lookup, so a read of an unknown pid adds to the total too.
        ++pathReads;
        const auto it = table.find(pid);
        return it == table.end() ? std::nullopt : it->second.path;
    }
    std::optional<std::string> currentDirectory(std::int32_t pid) const override {
        const auto it = table.find(pid);
        return it == table.end() ? std::nullopt : it->second.cwd;
    }
    std::optional<std::vector<std::string>> arguments(std::int32_t pid) const override {
        ++argumentReads;
        const auto it = table.find(pid);
        return it == table.end() ? std::nullopt : it->second.arguments;
    }
    std::vector<std::string> openFiles(std::int32_t pid) const override {
        const auto it = table.find(pid);
        // An empty list can mean an unknown pid or a process without open files; the two cannot be
        // told apart here.
        return it == table.end() ? std::vector<std::string>{} : it->second.openFiles;
    }
    // Paths the fake's file system holds.
    std::set<std::string> existing;
    // Looks at the set alone: a path given to an entry in the table does not exist until the test
    // adds it here as well.
    bool pathExists(const std::string& path) const override { return existing.contains(path); }
};

}  // namespace brenlix::testing
