#pragma once

#include <memory>
#include <optional>
#include <string_view>

#include "QuorvelBrenlix/Models/BrenlixWindows.h"
#include "QuorvelBrenlix/Models/CleanupStore.h"
#include "QuorvelBrenlix/Models/MonitorStore.h"
#include "QuorvelBrenlix/Services/IntentRouter.h"

namespace brenlix::app {

// The monitor model as the intent router reaches it: its snapshot and the
// window-opening action it was handed.
class MonitorIntentBridge final : public IntentMonitor {
public:
    explicit MonitorIntentBridge(MonitorStore& store) : store_(store) {}
    std::optional<MonitorSnapshot> latestSnapshot() const override { return store_.snapshot.get(); }
    bool canOpenWindows() const override { return static_cast<bool>(store_.openWindow.get()); }
    void openWindow(std::string_view id) override {
        if (const auto& opener = store_.openWindow.get()) opener->openWindow(std::string(id));
    }
    void activateApp() override {
        if (const auto& opener = store_.openWindow.get()) opener->activateApp();
    }

private:
    MonitorStore& store_;
};

class CleanupIntentBridge final : public IntentCleanup {
public:
    explicit CleanupIntentBridge(CleanupStore& store) : store_(store) {}
    bool isBusy() const override { return store_.isBusy(); }
    void resetToIdle() override { store_.resetToIdle(); }

private:
    CleanupStore& store_;
};

// The router's link to the two models, kept by the application object for
// the life of the process (the router holds the bridges weakly).
struct IntentWiring {
    std::shared_ptr<MonitorIntentBridge> monitor;
    std::shared_ptr<CleanupIntentBridge> cleanup;
};

// Points `router` at the models and lets the monitor model serve the
// router's pending window request each time it adopts the window-opening
// action. The router and the models outlive the wiring.
inline IntentWiring connectIntents(IntentRouter& router, MonitorStore& monitor, CleanupStore& cleanup) {
    IntentWiring wiring{std::make_shared<MonitorIntentBridge>(monitor), std::make_shared<CleanupIntentBridge>(cleanup)};
    router.setMonitor(wiring.monitor);
    router.setCleanup(wiring.cleanup);
    monitor.servePendingWindowRequest = [&router] { router.servePending(); };
    return wiring;
}

// The router's window test over the shell's window list.
inline std::function<bool(std::string_view)> windowOpenTest(const WindowRegistry& windows) {
    return [&windows](std::string_view id) { return BrenlixWindows::isOpen(windows, id); };
}

}  // namespace brenlix::app
