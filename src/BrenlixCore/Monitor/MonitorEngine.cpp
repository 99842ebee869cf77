/*
 * Runs the sampling jobs on one serial executor and returns results through futures or through
 * callbacks posted on the caller's executor. The samplers hold baselines that change with each
 * pass, and they are reached only from those jobs, so no lock guards them here. A full pass
 * samples processes, then the system, and derives the heavy list and the app groups from the same
 * process samples. A shared flag lets callback work outlive the engine without touching it.
 */
#include "BrenlixCore/Monitor/MonitorEngine.h"

#include <algorithm>
#include <unordered_map>

#include "BrenlixCore/Monitor/AppGrouper.h"

namespace brenlix {

MonitorEngine::MonitorEngine() : MonitorEngine(ProcessSampler()) {}

MonitorEngine::MonitorEngine(ProcessSampler processes, SystemSampler system,
                             std::shared_ptr<const quorvel::Clock> clock)
        : processes_(std::move(processes)), system_(std::move(system)), clock_(std::move(clock)) {
    // An aliasing pointer with an empty owner: it refers to the system clock without ever deleting
    // it.
    if (!clock_) clock_ = std::shared_ptr<const quorvel::Clock>(std::shared_ptr<void>(), &quorvel::systemClock());
}

MonitorEngine::~MonitorEngine() {
    // Cleared before the members go, so callback jobs still queued return early while the executor
    // is being stopped. The jobs behind the future versions do not look at the flag.
    alive_->store(false);
}

std::future<SystemGlance> MonitorEngine::glance() {
    return executor_.submit([this] { return system_.glance(); });
}

std::future<MonitorSnapshot> MonitorEngine::snapshot() {
    return executor_.submit([this] { return pass(); });
}

std::future<void> MonitorEngine::prime() {
    return executor_.submit([this] {
        processes_.prime();
        system_.sample();
    });
}

void MonitorEngine::glance(quorvel::Executor& deliverOn, std::function<void(SystemGlance)> done) {
    executor_.submit([this, alive = alive_, &deliverOn, done = std::move(done)]() mutable {
        // Work queued behind an engine that is going is not done at all.
        if (!alive->load()) return;
        SystemGlance result = system_.glance();
        // Captures the flag but not `this`, because it may run after the engine is destroyed.
        deliverOn.post([alive, done = std::move(done), result]() {
            if (alive->load() && done) done(result);
        });
    });
}

void MonitorEngine::snapshot(quorvel::Executor& deliverOn, std::function<void(MonitorSnapshot)> done) {
    executor_.submit([this, alive = alive_, &deliverOn, done = std::move(done)]() mutable {
        if (!alive->load()) return;
        // Held by pointer so that copying the closure does not copy the snapshot; the callback
        // then takes the contents by move.
        auto result = std::make_shared<MonitorSnapshot>(pass());
        deliverOn.post([alive, done = std::move(done), result]() {
            if (alive->load() && done) done(std::move(*result));
        });
    });
}

std::vector<HeavyProcess> MonitorEngine::heavyProcesses(const std::vector<ProcessSample>& samples,
                                                        const ProcessReader& reader) {
    // Pointers into `samples`, so sorting moves no sample data.
    std::vector<const ProcessSample*> heavy;
    for (const ProcessSample& sample : samples) {
        if (sample.footprint > MonitorSnapshot::heavyProcessThreshold) heavy.push_back(&sample);
    }
    if (heavy.empty()) return {};
    std::stable_sort(heavy.begin(), heavy.end(),
                     [](const ProcessSample* a, const ProcessSample* b) { return a->footprint > b->footprint; });

    std::unordered_map<std::int32_t, const std::string*> names;
    names.reserve(samples.size());
    // Indexes all samples, not just the heavy ones, so a light parent is named without a live
    // read. The first sample of a repeated pid wins.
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
    // Taken after both samplers have run, so the date marks the end of the readings.
    snapshot.date = clock_->wallNow();
    snapshot.apps = AppGrouper::group(processes.processes);
    snapshot.hiddenProcessCount = processes.hidden;
    snapshot.readableProcessCount = static_cast<std::int64_t>(processes.processes.size());
    return snapshot;
}

}  // namespace brenlix
