#pragma once

#include "BrenlixCore/Monitor/MonitorSnapshot.h"
#include "BrenlixCore/Monitor/ProcessSampler.h"
#include "BrenlixCore/Monitor/SystemSampler.h"

#include "Foundation/SerialExecutor.h"

#include <functional>
#include <future>
#include <vector>

namespace brenlix {

// The one entry to sampling: owns the process and system samplers and runs
// every use of them one at a time on its own executor. Each engine keeps its
// own baselines, so the first snapshot carries no rates.
class MonitorEngine {
public:
    using WallSource = std::function<WallTime()>;

    MonitorEngine();
    // For tests: a sampler over a chosen reader, and a chosen wall clock.
    explicit MonitorEngine(ProcessSampler processes, WallSource now = {});
    MonitorEngine(const MonitorEngine&) = delete;
    MonitorEngine& operator=(const MonitorEngine&) = delete;

    // The system sampler's light glance; leaves the process sampler alone.
    std::future<SystemGlance> glance();
    // One full pass of both samplers.
    std::future<MonitorSnapshot> snapshot();

    // Heavy processes of a pass, largest first; parents not among the samples
    // are named by a live read through `reader`.
    static std::vector<HeavyProcess> heavyProcesses(const std::vector<ProcessSample>& samples,
                                                    const ProcessReader& reader);

private:
    MonitorSnapshot pass();

    ProcessSampler processes_;
    SystemSampler system_;
    WallSource now_;
    quorvel::SerialExecutor executor_;  // last: stopped before the samplers go
};

}  // namespace brenlix
