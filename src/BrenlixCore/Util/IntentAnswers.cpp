/*
 * Builds the texts and values for answers about memory and apps, and holds the timing rules that
 * go with them. The functions keep no state; ReopenSuppression only reads its last request and
 * window.
 */
#include "BrenlixCore/Util/IntentAnswers.h"

#include <charconv>
#include <cmath>

#include "BrenlixCore/Util/ByteFormat.h"

namespace brenlix {
namespace IntentAnswers {

int memoryPercent(double fraction) {
    // Halves round away from zero: 0.125 becomes 12.5, then 13.
    return static_cast<int>(std::lround(fraction * 100.0));
}

std::string memoryDialog(int percent) {
    char digits[16];
    const auto end = std::to_chars(digits, digits + sizeof digits, percent).ptr;
    return "Memory in use: " + std::string(digits, end) + "%";
}

std::string topAppsDialog(const std::vector<AppGroup>& apps) {
    if (apps.empty()) return "No apps to list right now.";
    std::string text = "Most memory: ";
    for (std::size_t i = 0; i < apps.size(); ++i) {
        if (i > 0) text += ", ";
        text += apps[i].name + " " + ByteFormat::memory(apps[i].footprint);
    }
    return text;
}

std::vector<std::string> topAppNames(const std::vector<AppGroup>& apps) {
    std::vector<std::string> names;
    names.reserve(apps.size());
    for (const AppGroup& app : apps) names.push_back(app.name);
    return names;
}

bool isFresh(std::chrono::system_clock::time_point date, std::chrono::system_clock::time_point now,
             std::chrono::duration<double> maxAge) {
    const std::chrono::duration<double> age = now - date;
    // A date in the future gives a negative age and is not fresh; an age of exactly maxAge still
    // is.
    return age.count() >= 0 && age <= maxAge;
}

}  // namespace IntentAnswers

namespace IntentRoutePolicy {
bool shouldResetBeforeOpening(bool windowOnScreen, bool storeBusy) {
    return !windowOnScreen && !storeBusy;
}
}  // namespace IntentRoutePolicy

bool ReopenSuppression::isSuppressed(double uptime) const {
    if (!lastRequest) return false;
    const double since = uptime - *lastRequest;
    return since >= 0 && since < window;
}

// Both times must be clear. The arrival time catches a reopen handled only after the window has
// passed, the check time one that arrived just before the request was recorded.
bool ReopenSuppression::reopenOpensDashboard(double arrivedAt, double checkedAt) const {
    return !isSuppressed(arrivedAt) && !isSuppressed(checkedAt);
}

}  // namespace brenlix
