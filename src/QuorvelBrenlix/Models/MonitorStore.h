#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "BrenlixCore/Alerts/AlertEvaluator.h"
#include "BrenlixCore/Alerts/AlertSettings.h"
#include "BrenlixCore/Dock/DockBadgeSettings.h"
#include "BrenlixCore/Monitor/MetricsHistory.h"
#include "BrenlixCore/Monitor/MonitorSnapshot.h"
#include "BrenlixCore/Monitor/SystemStats.h"
#include "Foundation/Clock.h"
#include "Foundation/Executor.h"
#include "Foundation/Lifetime.h"
#include "Foundation/Log.h"
#include "Foundation/Scheduler.h"
#include "QuorvelBrenlix/Models/ModelField.h"
#include "QuorvelBrenlix/Models/MonitorSettings.h"
#include "QuorvelBrenlix/Models/MonitorSource.h"
#include "QuorvelBrenlix/Models/UserDefaults.h"
#include "QuorvelBrenlix/Models/WindowOpener.h"
#include "QuorvelBrenlix/Services/AlertPoster.h"

namespace brenlix::app {

class MonitorStore;

// What the monitor model is built from. The executor, scheduler and clock
// belong to the main thread and outlive the store.
struct MonitorStoreServices {
    quorvel::Executor& mainThread;
    quorvel::Scheduler& scheduler;
    const quorvel::Clock& clock;
    std::shared_ptr<UserDefaults> defaults;  // the app's standard domain; none: nothing is kept
    std::unique_ptr<MonitorSource> source;   // required: the shell chooses the live one
    std::shared_ptr<AlertPoster> notifier;   // none: every due alert counts as undelivered
    std::vector<std::string> arguments;      // the program path first
};

// The monitor model every surface reads: the latest snapshot, its history,
// the glance of the menu bar and floating monitor, the display settings and
// the two sampling loops. Main thread only.
class MonitorStore {
public:
    static constexpr int historyCapacity = 150;
    static constexpr std::size_t appsPerHistoryPoint = 5;
    static constexpr std::chrono::seconds fastInterval{2};
    static constexpr std::chrono::seconds slowInterval{10};
    static constexpr std::chrono::seconds glanceInterval{2};

    // Reads the settings, applies "--floating", "--floating-expanded" and
    // "--dock-badges", starts the prefetch and both loops. The first tick and
    // the first glance pass run on the next main-loop turn.
    explicit MonitorStore(MonitorStoreServices services);
    ~MonitorStore();
    MonitorStore(const MonitorStore&) = delete;
    MonitorStore& operator=(const MonitorStore&) = delete;

    Field<std::optional<MonitorSnapshot>, MonitorStore> snapshot;
    Field<MetricsHistory, MonitorStore> history{MetricsHistory(historyCapacity)};
    Field<bool, MonitorStore> hasUndeliveredAlert{false};
    Field<std::optional<SystemGlance>, MonitorStore> glance;
    // One notification per sample, once `snapshot`, `glance` and `history`
    // all hold it: views that show several of them rebuild once per tick.
    quorvel::Subscription subscribeTick(std::function<void()> fn) const { return ticked_.subscribe(std::move(fn)); }
    Setting<MenuBarDisplay, MonitorStore> menuBarDisplay{MenuBarDisplay::barAndPercent};
    Setting<bool, MonitorStore> floatingVisible{false};
    Setting<bool, MonitorStore> floatingExpanded{false};
    Setting<bool, MonitorStore> floatingHovering{false};
    Setting<FloatingTheme, MonitorStore> floatingTheme{FloatingTheme::system};
    Setting<FloatingLook, MonitorStore> floatingLook{FloatingLook::glass};
    Setting<DockBadgeMode, MonitorStore> dockBadges{DockBadgeMode::off};
    Setting<DockBadgeSettings, MonitorStore> dockBadgeSettings;
    // Every adoption counts as a change.
    Field<std::shared_ptr<WindowOpener>, MonitorStore> openWindow;
    // Hooks of the desktop controller, run synchronously on the main thread.
    std::function<void()> onDesktopChange;
    std::function<void()> onTick;
    std::function<void(const SystemGlance&)> onGlance;
    Setting<AlertSettings, MonitorStore> alertSettings;
    // Installed by the intent router: serves a window request an action left
    // pending, now that `openWindow` is present (run by adoptOpenWindow()).
    std::function<void()> servePendingWindowRequest;

    bool dockBadgesActive() const { return dockBadges.get() != DockBadgeMode::off; }
    FloatingLook effectiveFloatingLook() const { return floatingLook.get(); }
    // False for a run started with "--floating", "--floating-expanded" or
    // "--dock-badges": the floating and dock badge settings are not saved.
    bool persistsSettings() const { return persistsSettings_; }
    // Monotonic time of creation.
    std::chrono::nanoseconds launchedAt() const { return launchedAt_; }

    // A view that shows live figures appeared / disappeared.
    void surfaceAppeared();
    void surfaceDisappeared();
    // The machine woke from sleep. The loops' timers stood still while it
    // slept, so each loop that is waiting samples at once instead of
    // finishing its interrupted wait.
    void didWake();

    // Opens the dashboard now, or once the window-opening action arrives.
    void openDashboard();
    // The menu bar label hands over the window-opening action.
    void adoptOpenWindow(std::shared_ptr<WindowOpener> opener);

private:
    struct Prefetch;

    void readSettings();
    void applyLaunchOptions();
    void installAfterChangeSteps();
    void startPrefetch();
    void save(std::optional<nlohmann::json> value, const std::string& key);
    void saveAlertSettings();
    bool alertsActive() const;
    bool glanceIsShown() const;
    void republish();
    void desktopChanged();
    void tickHook();

    void restartLoop(bool sampleFirst);
    void scheduleNextTick(std::uint64_t generation);
    std::chrono::nanoseconds samplingInterval() const;
    void tick(std::function<void()> then);
    void applyTick(MonitorSnapshot snapshot, std::function<void()> then);
    void postAlerts(std::shared_ptr<std::vector<Alert>> alerts, std::size_t next, std::function<void()> then);
    void startGlanceLoop();
    void glancePass();
    void applyWindowArguments(WindowOpener& opener);

    quorvel::Executor& main_;
    quorvel::Scheduler& scheduler_;
    const quorvel::Clock& clock_;
    std::shared_ptr<UserDefaults> defaults_;
    std::unique_ptr<MonitorSource> source_;
    std::shared_ptr<AlertPoster> notifier_;
    std::vector<std::string> arguments_;
    AlertEvaluator evaluator_;
    std::int64_t visibleSurfaces_ = 0;
    std::uint64_t loopGeneration_ = 0;
    quorvel::TimerHandle loopTimer_ = 0;
    quorvel::TimerHandle glanceTimer_ = 0;
    std::optional<SystemGlance> latestGlance_;
    bool launchArgumentsApplied_ = false;
    bool openDashboardWhenReady_ = false;
    std::shared_ptr<Prefetch> prefetch_;
    std::chrono::nanoseconds launchedAt_{};
    quorvel::Logger log_{"com.quorvel.brenlix", "monitor"};
    bool persistsSettings_ = true;
    mutable quorvel::Signal0 ticked_;
    quorvel::Lifetime lifetime_;
};

}  // namespace brenlix::app
