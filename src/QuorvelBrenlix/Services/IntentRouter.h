#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "BrenlixCore/Monitor/MonitorSnapshot.h"
#include "BrenlixCore/Util/IntentAnswers.h"
#include "Foundation/Clock.h"
#include "Foundation/Executor.h"

namespace brenlix::app {

// What the router needs of the monitor model: its latest snapshot and the
// window-opening action the tray label hands it.
class IntentMonitor {
public:
    virtual ~IntentMonitor() = default;
    virtual std::optional<MonitorSnapshot> latestSnapshot() const = 0;
    // False until the model holds the window-opening action.
    virtual bool canOpenWindows() const = 0;
    // Opens (or brings forward) the window of `id` through that action.
    virtual void openWindow(std::string_view id) = 0;
    // Makes this app the active one, bringing its windows to the front.
    virtual void activateApp() = 0;
};

// What the router needs of the cleanup model.
class IntentCleanup {
public:
    virtual ~IntentCleanup() = default;
    virtual bool isBusy() const = 0;
    virtual void resetToIdle() = 0;
};

// Full samples taken on their own, apart from the app's models: each request
// uses a monitoring engine of its own, so the app's baselines stay untouched.
class ActionSampler {
public:
    virtual ~ActionSampler() = default;
    virtual void glance(quorvel::Executor& deliverOn, std::function<void(SystemGlance)> done) = 0;
    virtual void snapshot(quorvel::Executor& deliverOn, std::function<void(MonitorSnapshot)> done) = 0;
};

// Routes the desktop actions to the app's models: opens the cleanup window
// when it can, else keeps the request until the monitor model receives the
// window-opening action, and notes each window request so that the reopen
// it causes does not open the dashboard too. Main thread only.
class IntentRouter {
public:
    enum class Target { cleanup };
    static constexpr double snapshotMaxAge = 2.0;  // seconds

    // `isWindowOpen(id)`: whether a window of that identifier (or one
    // beginning with it and "-") is visible or minimised.
    IntentRouter(const quorvel::Clock& clock, std::function<bool(std::string_view)> isWindowOpen);

    // Weak: the router never keeps a model alive.
    void setMonitor(std::weak_ptr<IntentMonitor> monitor) { monitor_ = std::move(monitor); }
    void setCleanup(std::weak_ptr<IntentCleanup> cleanup) { cleanup_ = std::move(cleanup); }

    const std::optional<Target>& pending() const { return pending_; }
    const ReopenSuppression& reopen() const { return reopen_; }
    // Whether a reopen that arrived at `arrivedAt` (uptime) may open the
    // dashboard, checked now.
    bool reopenOpensDashboard(double arrivedAt) const;
    // The system uptime in seconds, on the clock the suppression uses.
    double uptime() const;

    // Opens the target's window now; false when it cannot yet.
    bool openNow(Target target);
    // The cleanup action: notes the request, opens the window or keeps the
    // request pending.
    void requestCleanupWindow();
    // Called each time the monitor model adopts the window-opening action:
    // opens a pending window and notes the request. True when it opened one.
    bool servePending();

    // The monitor model's snapshot when it is at most two seconds old, else
    // a fresh one from `sampler`. `done` runs on `deliverOn`.
    void topAppsSnapshot(ActionSampler& sampler, quorvel::Executor& deliverOn,
                         std::function<void(MonitorSnapshot)> done) const;

private:
    const quorvel::Clock& clock_;
    std::function<bool(std::string_view)> isWindowOpen_;
    std::weak_ptr<IntentMonitor> monitor_;
    std::weak_ptr<IntentCleanup> cleanup_;
    std::optional<Target> pending_;
    ReopenSuppression reopen_;
};

std::string_view windowId(IntentRouter::Target target);  // "cleanup"

}  // namespace brenlix::app
