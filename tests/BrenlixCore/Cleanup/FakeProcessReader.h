/*
 * Answers process queries from a map that the test fills in, so no real process is consulted. Each
 * query looks the pid up afresh, so a change to the map shows in the next call. An unknown pid and
 * an unset field both read as nullopt, while open files come back as an empty list in either case.
 */
#pragma once

#include <map>

#include "BrenlixCore/Monitor/ProcessReader.h"

namespace brenlix::cleanuptest {

// Processes described by a test; unset parts read as unreadable.
class FakeProcessReader : public ProcessReader {
public:
    struct Process {
        std::optional<std::string> name = std::nullopt;
        std::optional<std::string> executable = std::nullopt;
        std::optional<std::string> cwd = std::nullopt;
        std::optional<std::vector<std::string>> arguments = std::nullopt;
        std::vector<std::string> openFiles = {};
    };
    // Ordered by pid, so allPIDs lists them in ascending order.
    std::map<std::int32_t, Process> processes;

    std::vector<std::int32_t> allPIDs() const override {
        std::vector<std::int32_t> pids;
        for (const auto& [pid, process] : processes) pids.push_back(pid);
        return pids;
    }
    std::optional<Usage> usage(std::int32_t) const override { return std::nullopt; }
    // Without a name the whole record is unreadable, though allPIDs still lists the pid. Only the
    // name is filled in.
    std::optional<BSDInfo> bsdInfo(std::int32_t pid) const override {
        const auto it = processes.find(pid);
        if (it == processes.end() || !it->second.name) return std::nullopt;
        BSDInfo info;
        info.name = *it->second.name;
        return info;
    }
    std::optional<std::string> executablePath(std::int32_t pid) const override { return get(pid, &Process::executable); }
    std::optional<std::string> currentDirectory(std::int32_t pid) const override { return get(pid, &Process::cwd); }
    std::optional<std::vector<std::string>> arguments(std::int32_t pid) const override {
        const auto it = processes.find(pid);
        return it == processes.end() ? std::nullopt : it->second.arguments;
    }
    std::vector<std::string> openFiles(std::int32_t pid) const override {
        const auto it = processes.find(pid);
        return it == processes.end() ? std::vector<std::string>{} : it->second.openFiles;
    }

private:
    // The member pointer picks which optional string to read, so path and folder lookups share one
    // rule for unknown pids.
    std::optional<std::string> get(std::int32_t pid, std::optional<std::string> Process::*field) const {
        const auto it = processes.find(pid);
        return it == processes.end() ? std::nullopt : it->second.*field;
    }
};

}  // namespace brenlix::cleanuptest
