#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "BrenlixCore/Monitor/AppGroup.h"

namespace brenlix {

// The answers of the desktop actions, as pure functions.
namespace IntentAnswers {

// fraction × 100, rounded to the nearest integer, halves away from zero.
int memoryPercent(double fraction);
// "Memory in use: 63%".
std::string memoryDialog(int percent);
// "Most memory: Firefox 1.20 GB, Code 812 MB", or "No apps to list right now.".
std::string topAppsDialog(const std::vector<AppGroup>& apps);
// The groups' names in list order.
std::vector<std::string> topAppNames(const std::vector<AppGroup>& apps);
// True when 0 <= now - date <= maxAge.
bool isFresh(std::chrono::system_clock::time_point date, std::chrono::system_clock::time_point now,
             std::chrono::duration<double> maxAge);

}  // namespace IntentAnswers

// Whether an action's request to open a window should first put the cleanup
// model back to its start: only when the window is closed and nothing runs.
namespace IntentRoutePolicy {
bool shouldResetBeforeOpening(bool windowOnScreen, bool storeBusy);
}

// Remembers when an action last asked for a window, so that a reopen event
// it caused does not open the dashboard as well. Times are system uptimes in
// seconds (a monotonic clock).
struct ReopenSuppression {
    static constexpr double window = 1.0;       // seconds after a request in which a reopen is caused by it
    static constexpr double reopenDelay = 0.5;  // seconds the shell waits after a reopen before acting

    std::optional<double> lastRequest;

    void noteRequest(double uptime) { lastRequest = uptime; }
    bool isSuppressed(double uptime) const;
    // False when either time falls within the window after the last request.
    bool reopenOpensDashboard(double arrivedAt, double checkedAt) const;

    bool operator==(const ReopenSuppression&) const = default;
};

}  // namespace brenlix
