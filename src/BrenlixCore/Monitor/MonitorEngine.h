#pragma once

#include <atomic>
#include <functional>
#include <future>
#include <memory>
#include <vector>

#include "BrenlixCore/Monitor/MonitorSnapshot.h"
#include "BrenlixCore/Monitor/ProcessSampler.h"
#include "BrenlixCore/Monitor/SystemSampler.h"
#include "Foundation/Clock.h"
#include "Foundation/Executor.h"
#include "Foundation/SerialExecutor.h"

namespace brenlix {

// The one entry to sampling: owns the process and system samplers and runs
// every use of them one at a time on its own executor. Each engine keeps its
// own baselines, so the first snapshot carries no rates.
class MonitorEngine {
public:
    // The live samplers and the system clock.
    MonitorEngine();
    // Chosen samplers (over fakes or fixture trees) and a chosen clock for
    // the snapshots' dates; a null clock is the system's.
    explicit MonitorEngine(ProcessSampler processes, SystemSampler system = SystemSampler(),
                           std::shared_ptr<const quorvel::Clock> clock = {});
    MonitorEngine(const MonitorEngine&) = delete;
    MonitorEngine& operator=(const MonitorEngine&) = delete;
    // Drops the results not yet delivered; waits for the pass in progress.
    ~MonitorEngine();

    // The system sampler's light glance; leaves the process sampler alone.
    std::future<SystemGlance> glance();
    // One full pass of both samplers.
    std::future<MonitorSnapshot> snapshot();
    // The baselines of a pass without the snapshot: what a snapshot that is
    // thrown away would leave behind for the next one's rates.
    std::future<void> prime();

    // The same, with the result posted on `deliverOn` (which must outlive the
    // operation), so a UI never waits on a future.
    void glance(quorvel::Executor& deliverOn, std::function<void(SystemGlance)> done);
    void snapshot(quorvel::Executor& deliverOn, std::function<void(MonitorSnapshot)> done);

    // Heavy processes of a pass, largest first; parents not among the samples
    // are named by a live read through `reader`.
    static std::vector<HeavyProcess> heavyProcesses(const std::vector<ProcessSample>& samples,
                                                    const ProcessReader& reader);

private:
    MonitorSnapshot pass();

    ProcessSampler processes_;
    SystemSampler system_;
    std::shared_ptr<const quorvel::Clock> clock_;
    // Shared with the callbacks in flight: false once the engine goes.
    std::shared_ptr<std::atomic<bool>> alive_ = std::make_shared<std::atomic<bool>>(true);
    quorvel::SerialExecutor executor_;  // last: stopped before the samplers go
};

}  // namespace brenlix
