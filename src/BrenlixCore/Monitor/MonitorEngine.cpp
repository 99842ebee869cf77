#include "BrenlixCore/Monitor/MonitorEngine.h"

#include "BrenlixCore/Monitor/AppGrouper.h"

#include <algorithm>
#include <unordered_map>

namespace brenlix {

MonitorEngine::MonitorEngine() : MonitorEngine(ProcessSampler()) {}

MonitorEngine::MonitorEngine(ProcessSampler processes, WallSource now)
    : processes_(std::move(processes)), now_(std::move(now)) {
    if (!now_) now_ = [] { return std::chrono::system_clock::now(); };
}

std::future<SystemGlance> MonitorEngine::glance() {
    return executor_.submit([this] { return system_.glance(); });
}

std::future<MonitorSnapshot> MonitorEngine::snapshot() {
    return executor_.submit([this] { return pass(); });
}

std::vector<HeavyProcess> MonitorEngine::heavyProcesses(const std::vector<ProcessSample>& samples,
                                                        const ProcessReader& reader) {
    std::vector<const ProcessSample*> heavy;
    for (const ProcessSample& sample : samples) {
        if (sample.footprint > MonitorSnapshot::heavyProcessThreshold) heavy.push_back(&sample);
    }
    if (heavy.empty()) return {};
    std::stable_sort(heavy.begin(), heavy.end(),
                     [](const ProcessSample* a, const ProcessSample* b) { return a->footprint > b->footprint; });

    std::unordered_map<std::int32_t, const std::string*> names;
    names.reserve(samples.size());
    for (const ProcessSample& sample : samples) names.try_emplace(sample.key.pid, &sample.name);

    std::vector<HeavyProcess> result;
    result.reserve(heavy.size());
    for (const ProcessSample* sample : heavy) {
        HeavyProcess process{sample->key.pid, sample->name, sample->footprint, sample->ppid, std::nullopt};
        if (const auto known = names.find(sample->ppid); known != names.end()) {
            process.parentName = *known->second;
        } else if (const auto parent = reader.bsdInfo(sample->ppid)) {
            // A parent that started after the child holds a reused pid: it
            // is a stranger, not the parent.
            if (parent->startTime <= sample->key.startTime) process.parentName = parent->name;
        }
        result.push_back(std::move(process));
    }
    return result;
}

MonitorSnapshot MonitorEngine::pass() {
    ProcessSampler::Pass processes = processes_.sample();
    MonitorSnapshot snapshot;
    snapshot.system = system_.sample();
    snapshot.heavyProcesses = heavyProcesses(processes.processes, processes_.reader());
    snapshot.date = now_();
    snapshot.apps = AppGrouper::group(processes.processes);
    snapshot.hiddenProcessCount = processes.hidden;
    snapshot.readableProcessCount = static_cast<std::int64_t>(processes.processes.size());
    return snapshot;
}

}  // namespace brenlix
