/*
 * Turns successive readings of the process list into samples with CPU and disk rates, each
 * measured against the counters kept from the previous pass. A pass reads into readings_, collects
 * counters in fresh_, sorts them by key and swaps them into previous_, where the next pass finds
 * them by binary search. Identities are cached per pid and start time, recomputed after an exec
 * and dropped when their process is missing from the pass. prime() stores a baseline without
 * producing samples, so that the next sample() can already report rates.
 */
#include "BrenlixCore/Monitor/ProcessSampler.h"

#include <algorithm>

#include "Foundation/Clock.h"

namespace brenlix {
namespace {

std::uint64_t monotonicNanoseconds() {
    return static_cast<std::uint64_t>(quorvel::systemClock().monotonicNow().count());
}

// Orders a stored entry against a bare key for std::lower_bound, so a lookup needs no dummy
// counters.
template <class Value>
bool keyLess(const std::pair<ProcessKey, Value>& entry, const ProcessKey& key) {
    return entry.first < key;
}

// Change per second when scale is 1e9 and elapsed is in nanoseconds: 1,000,000 bytes over 2e9 ns
// gives 500,000. The caller guarantees that elapsed is not zero.
std::optional<double> rate(std::uint64_t current, std::uint64_t stored, double scale, double elapsed) {
    // A counter that went back (a reset or a misread) gives no rate.
    if (current < stored) return std::nullopt;
    return static_cast<double>(current - stored) * scale / elapsed;
}

}  // namespace

ProcessSampler::ProcessSampler(MachClock clock, std::shared_ptr<const ProcessReader> reader, UptimeSource uptime,
                               std::shared_ptr<AppDirectory> apps)
        : clock_(clock), reader_(std::move(reader)), apps_(std::move(apps)), uptime_(std::move(uptime)) {
    if (!reader_) {
        // Aliasing an empty shared_ptr gives a non-null pointer that owns nothing, so the
        // process-wide reader is never deleted from here.
        reader_ = std::shared_ptr<const ProcessReader>(std::shared_ptr<void>(), &liveProcessReader());
        if (!apps_) apps_ = makeSystemAppDirectory();
    }
    if (!uptime_) uptime_ = monotonicNanoseconds;
}

ProcessSampler::Pass ProcessSampler::sample() {
    // Taken before the reading starts, here and in prime(), so elapsed spans the same point of
    // both passes.
    const std::uint64_t now = uptime_();
    Pass pass;
    appsRefreshed_ = false;
    reader_->readPass(readings_);
    pass.processes.reserve(readings_.size());
    fresh_.clear();
    fresh_.reserve(readings_.size());

    // The first pass has no baseline, and an unchanged clock would divide by zero; in both cases
    // the rates stay absent.
    const bool canMeasure = previousTime_ && now != *previousTime_;
    const double elapsed = canMeasure ? static_cast<double>(now - *previousTime_) : 0;

    for (const ProcessReader::Reading& reading : readings_) {
        // An unreadable process also leaves no counters, so its rates are absent in the next pass
        // as well, and its cached identity is dropped below.
        if (!reading.usage || !reading.info) {
            ++pass.hidden;
            continue;
        }
        const ProcessReader::Usage& usage = *reading.usage;
        const ProcessKey key{reading.pid, reading.info->startTime};
        fresh_.push_back({key, Counters{usage.cpuTicks, usage.diskRead, usage.diskWritten}});
        // The reference points into identities_ and is copied from before the next lookup can
        // replace the entry.
        const Identity& known = identity(key, reading);

        ProcessSample& sample = pass.processes.emplace_back();
        sample.key = key;
        sample.ppid = reading.info->ppid;
        sample.name = known.name;
        sample.path = known.path;
        sample.argv0 = known.argv0;
        sample.footprint = usage.footprint;
        sample.app = known.app;
        if (canMeasure) {
            // The search relies on previous_ being sorted by key. A reused pid has another start
            // time, finds no match and counts as newly seen.
            const auto stored = std::lower_bound(previous_.begin(), previous_.end(), key, keyLess<Counters>);
            if (stored != previous_.end() && stored->first == key) {
                const Counters& before = stored->second;
                if (usage.cpuTicks >= before.cpuTicks) {
                    // CPU nanoseconds over elapsed nanoseconds: 2e9 used in 1e9 elapsed, two busy
                    // cores, gives 200.
                    sample.cpuPercent =
                        static_cast<double>(clock_.nanoseconds(usage.cpuTicks - before.cpuTicks)) / elapsed * 100;
                }
                sample.diskReadPerSecond = rate(usage.diskRead, before.diskRead, 1e9, elapsed);
                sample.diskWritePerSecond = rate(usage.diskWritten, before.diskWritten, 1e9, elapsed);
            }
        }
    }

    std::sort(fresh_.begin(), fresh_.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    // Swapping keeps both buffers' storage for the following passes.
    previous_.swap(fresh_);
    previousTime_ = now;
    // Must follow the swap: previous_ now holds this pass's keys, and an identity without one
    // belongs to a process that ended or became unreadable.
    for (auto it = identities_.begin(); it != identities_.end();) {
        const auto kept = std::lower_bound(previous_.begin(), previous_.end(), it->first, keyLess<Counters>);
        if (kept != previous_.end() && kept->first == it->first) {
            ++it;
        } else {
            it = identities_.erase(it);
        }
    }
    return pass;
}

// Replaces the baseline in the same sorted form sample() leaves. Clearing the identities makes the
// next sample() identify every process afresh.
void ProcessSampler::prime() {
    const std::uint64_t now = uptime_();
    reader_->readCounters(readings_);
    fresh_.clear();
    fresh_.reserve(readings_.size());
    for (const ProcessReader::Reading& reading : readings_) {
        if (!reading.usage || !reading.info) continue;
        const ProcessReader::Usage& usage = *reading.usage;
        fresh_.push_back({ProcessKey{reading.pid, reading.info->startTime},
                          Counters{usage.cpuTicks, usage.diskRead, usage.diskWritten}});
    }
    std::sort(fresh_.begin(), fresh_.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    previous_.swap(fresh_);
    previousTime_ = now;
    identities_.clear();
}

const ProcessSampler::Identity& ProcessSampler::identity(const ProcessKey& key, const ProcessReader::Reading& reading) {
    const std::string& command = reading.info->name;
    const auto cached = identities_.find(key);
    // A changed name or a moved text mapping means the process called exec
    // since it was identified: a launcher script that became the real program
    // must not keep its group. An unknown mapping (a zombie's) proves nothing.
    if (cached != identities_.end() && cached->second.command == command &&
        (cached->second.image == 0 || reading.image == 0 || cached->second.image == reading.image)) {
        return cached->second;
    }

    Identity fresh;
    fresh.command = command;
    fresh.image = reading.image;
    // One read of the executable link gives both the path and, for a name
    // the kernel cut short, the full name.
    fresh.path = reader_->executablePath(key.pid);
    fresh.name = reading.shortName && fresh.path ? ProcessReader::longName(command, *fresh.path) : command;
    std::optional<InstalledApp> installed;
    if (apps_) {
        // Refreshes the directory at most once per pass, and not at all when every identity comes
        // from the cache.
        if (!appsRefreshed_) {
            apps_->refresh();
            appsRefreshed_ = true;
        }
        installed = apps_->appOf(key.pid, fresh.path);
    }
    if (installed) {
        // An installed app needs no command name, so its arguments are not read.
        fresh.app = AppGrouper::Identity{installed->entryPath, installed->name, installed->entryPath, installed->icon};
    } else {
        // Arguments are read only for a program outside a bundle, so argv0 stays absent for the
        // others.
        if (!AppGrouper::outermostBundle(fresh.path)) fresh.argv0 = commandArgument(key.pid);
        fresh.app = AppGrouper::identity(fresh.path, fresh.argv0, fresh.name);
    }
    if (cached != identities_.end()) {
        cached->second = std::move(fresh);
        return cached->second;
    }
    return identities_.emplace(key, std::move(fresh)).first->second;
}

// Gives argv0 if it can pass for a command. One containing a space counts only when it names an
// existing path: "/opt/My App/run" is kept if that file exists.
std::optional<std::string> ProcessSampler::commandArgument(std::int32_t pid) const {
    auto arguments = reader_->arguments(pid);
    if (!arguments || arguments->empty()) return std::nullopt;
    std::string& argv0 = arguments->front();
    // A process that rewrote its title ("postgres: checkpointer") leaves a
    // phrase, not a command, in argv0; the process name stands in for it.
    if (argv0.find(' ') != std::string::npos) {
        std::string resolved = argv0;
        // A relative argv0 is resolved against the process's own working directory, not this
        // program's. The front() call is fine because the text holds at least a space.
        if (resolved.front() != '/') {
            const auto directory = reader_->currentDirectory(pid);
            if (!directory) return std::nullopt;
            resolved = *directory + "/" + resolved;
        }
        if (!reader_->pathExists(resolved)) return std::nullopt;
    }
    // The original argv0 is returned; the resolved path served only for the existence check.
    return std::move(argv0);
}

}  // namespace brenlix
