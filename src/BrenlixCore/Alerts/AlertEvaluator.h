#pragma once

#include <map>
#include <optional>
#include <vector>

#include "BrenlixCore/Alerts/Alert.h"
#include "BrenlixCore/Alerts/AlertKind.h"
#include "BrenlixCore/Alerts/AlertSettings.h"
#include "BrenlixCore/Monitor/MonitorSnapshot.h"

namespace brenlix {

// Decides, snapshot by snapshot, which alerts are due. Reads no clock of its
// own: the caller passes the time.
class AlertEvaluator {
public:
    static constexpr double criticalDuration = 30;  // seconds of critical pressure before alerting
    static constexpr double cooldown = 1800;        // seconds between two alerts of one kind

    // Due alerts in the order memoryPressure, lowDisk, heavyApp, at most one of
    // each. The critical period is tracked even while its alert is off; a
    // cool-down is stamped only when an alert is returned.
    std::vector<Alert> evaluate(const MonitorSnapshot& snapshot, const AlertSettings& settings, WallTime now);

    const std::optional<WallTime>& criticalSince() const { return criticalSince_; }
    const std::map<AlertKind, WallTime>& lastFired() const { return lastFired_; }

private:
    std::optional<WallTime> criticalSince_;
    std::map<AlertKind, WallTime> lastFired_;
};

}  // namespace brenlix
