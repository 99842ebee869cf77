/*
 * Turns a system snapshot into the alerts due now: it gathers a candidate for each condition that
 * holds, then drops kinds that are switched off or fired too recently. The start of critical
 * pressure and the last firing of each kind are kept between calls, so one evaluator has to see
 * the successive snapshots. Time comes only from the caller's now.
 */
#include "BrenlixCore/Alerts/AlertEvaluator.h"

#include <chrono>

#include "BrenlixCore/Util/ByteFormat.h"

namespace brenlix {
namespace {

double secondsBetween(WallTime from, WallTime to) {
    return std::chrono::duration<double>(to - from).count();
}

// Takes the first app as the top one, so it relies on the snapshot's order.
std::string topAppText(const std::vector<AppGroup>& apps) {
    if (apps.empty()) return "unknown";
    return apps.front().name + ", " + ByteFormat::memory(apps.front().footprint);
}

}  // namespace

std::vector<Alert> AlertEvaluator::evaluate(const MonitorSnapshot& snapshot, const AlertSettings& settings,
                                            WallTime now) {
    const SystemStats& system = snapshot.system;
    std::vector<Alert> candidates;

    if (system.pressure == MemoryPressure::critical) {
        // Set only on the first critical snapshot; any other level clears it. Critical at second
        // 10, normal at 20 and critical again at 25 counts from 25.
        if (!criticalSince_) criticalSince_ = now;
        if (secondsBetween(*criticalSince_, now) >= criticalDuration) {
            candidates.push_back({AlertKind::memoryPressure, "Memory pressure is critical",
                                  "Your computer is short on memory. Top app: " + topAppText(snapshot.apps) + "."});
        }
    } else {
        criticalSince_.reset();
    }

    // A total of 0 means the volume could not be read.
    if (system.diskTotal != 0 && system.diskFree < settings.lowDiskThreshold) {
        candidates.push_back({AlertKind::lowDisk, "Disk space is low",
                              ByteFormat::string(system.diskFree) + " free. Open Cleanup to reclaim space safely."});
    }

    for (const AppGroup& app : snapshot.apps) {
        if (app.footprint > settings.heavyAppThreshold) {
            candidates.push_back({AlertKind::heavyApp, app.name + " is using a lot of memory",
                                  app.name + " is using " + ByteFormat::memory(app.footprint) + "."});
            // One heavy app per pass is enough, as the cooldown is kept per kind and not per app.
            break;
        }
    }

    std::vector<Alert> due;
    for (Alert& alert : candidates) {
        if (!settings.isEnabled(alert.kind)) continue;
        const auto fired = lastFired_.find(alert.kind);
        if (fired != lastFired_.end() && secondsBetween(fired->second, now) < cooldown) continue;
        // Recorded only for alerts that pass both checks, so a suppressed one does not prolong the
        // cooldown.
        lastFired_[alert.kind] = now;
        due.push_back(std::move(alert));
    }
    return due;
}

}  // namespace brenlix
