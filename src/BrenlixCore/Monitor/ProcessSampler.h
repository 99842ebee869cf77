#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "BrenlixCore/Monitor/AppDirectory.h"
#include "BrenlixCore/Monitor/MachClock.h"
#include "BrenlixCore/Monitor/ProcessReader.h"
#include "BrenlixCore/Monitor/ProcessSample.h"

namespace brenlix {

// Makes one pass over all processes per call, measuring CPU and disk rates
// against the previous pass. Not thread-safe: its owner serialises calls.
class ProcessSampler {
public:
    // Nanoseconds of a monotonic clock that stands still while the machine sleeps.
    using UptimeSource = std::function<std::uint64_t()>;

    struct Pass {
        std::vector<ProcessSample> processes;  // in listing order
        std::int64_t hidden = 0;               // listed but unreadable
    };

    // A null reader means the live system's, and then a null app directory
    // means the live system's too; a chosen reader comes with no installed
    // apps unless a directory is given as well, so a fixture never sees the
    // machine's. An empty uptime source means the system clock's monotonic time.
    explicit ProcessSampler(MachClock clock = MachClock::current(), std::shared_ptr<const ProcessReader> reader = {},
                            UptimeSource uptime = {}, std::shared_ptr<AppDirectory> apps = {});

    Pass sample();
    // Records the counters the next sample() measures against, as a pass
    // would, without sampling: no identities, no footprints.
    void prime();

    const ProcessReader& reader() const { return *reader_; }

private:
    struct Counters {
        std::uint64_t cpuTicks = 0;
        std::uint64_t diskRead = 0;
        std::uint64_t diskWritten = 0;
    };
    struct Identity {
        std::string command;      // the pass's name when identified, to notice an exec
        std::uint64_t image = 0;  // the reading's text mapping then, likewise
        std::string name;
        std::optional<std::string> path;
        std::optional<std::string> argv0;
        AppGrouper::Identity app;
    };

    const Identity& identity(const ProcessKey& key, const ProcessReader::Reading& reading);
    std::optional<std::string> commandArgument(std::int32_t pid) const;

    MachClock clock_;
    std::shared_ptr<const ProcessReader> reader_;
    std::shared_ptr<AppDirectory> apps_;
    bool appsRefreshed_ = false;  // in this pass
    UptimeSource uptime_;
    // Sorted by key, so a pass needs no per-process allocation for counters.
    std::vector<std::pair<ProcessKey, Counters>> previous_;
    std::vector<std::pair<ProcessKey, Counters>> fresh_;
    std::optional<std::uint64_t> previousTime_;
    std::unordered_map<ProcessKey, Identity> identities_;
    std::vector<ProcessReader::Reading> readings_;
};

}  // namespace brenlix
