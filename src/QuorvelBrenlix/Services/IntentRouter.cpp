/*
 * Turns a window request into calls on the monitor model, and answers a top-apps request from that
 * model's snapshot or from a sampler. A request that cannot be served at once waits in `pending_`
 * until servePending() runs. Both routes open through openNow() and stamp `reopen_` with the
 * uptime.
 */
#include "QuorvelBrenlix/Services/IntentRouter.h"

#include <chrono>

namespace brenlix::app {

std::string_view windowId(IntentRouter::Target target) {
    switch (target) {
        case IntentRouter::Target::cleanup:
            return "cleanup";
    }
    return "cleanup";
}

IntentRouter::IntentRouter(const quorvel::Clock& clock, std::function<bool(std::string_view)> isWindowOpen)
        : clock_(clock), isWindowOpen_(std::move(isWindowOpen)) {}

double IntentRouter::uptime() const {
    return std::chrono::duration<double>(clock_.monotonicNow()).count();
}

bool IntentRouter::reopenOpensDashboard(double arrivedAt) const {
    return reopen_.reopenOpensDashboard(arrivedAt, uptime());
}

bool IntentRouter::openNow(Target target) {
    const std::shared_ptr<IntentMonitor> monitor = monitor_.lock();
    if (!monitor || !monitor->canOpenWindows()) return false;
    const std::string_view id = windowId(target);
    // Read before openWindow(), because the choice to reset depends on whether the window was
    // already there.
    const bool onScreen = isWindowOpen_ && isWindowOpen_(id);
    // A cleanup model that is gone skips the reset, but the window still opens.
    if (const std::shared_ptr<IntentCleanup> cleanup = cleanup_.lock()) {
        if (IntentRoutePolicy::shouldResetBeforeOpening(onScreen, cleanup->isBusy())) cleanup->resetToIdle();
    }
    monitor->openWindow(id);
    monitor->activateApp();
    return true;
}

void IntentRouter::requestCleanupWindow() {
    reopen_.noteRequest(uptime());
    if (!openNow(Target::cleanup)) pending_ = Target::cleanup;
}

bool IntentRouter::servePending() {
    if (!pending_ || !openNow(*pending_)) return false;
    // Cleared after a successful opening, so a failed try leaves the request for the next call.
    pending_.reset();
    reopen_.noteRequest(uptime());
    return true;
}

void IntentRouter::topAppsSnapshot(ActionSampler& sampler, quorvel::Executor& deliverOn,
                                   std::function<void(MonitorSnapshot)> done) const {
    if (const std::shared_ptr<IntentMonitor> monitor = monitor_.lock()) {
        std::optional<MonitorSnapshot> latest = monitor->latestSnapshot();
        if (latest &&
            IntentAnswers::isFresh(latest->date, clock_.wallNow(), std::chrono::duration<double>(snapshotMaxAge))) {
            // Posted rather than called here, so a cached answer reaches `done` through the
            // executor just as a sampled one does.
            deliverOn.post(
                [done = std::move(done), snapshot = std::move(*latest)]() mutable { done(std::move(snapshot)); });
            return;
        }
    }
    sampler.snapshot(deliverOn, std::move(done));
}

}  // namespace brenlix::app
