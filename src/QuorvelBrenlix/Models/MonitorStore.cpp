/*
 * Samples the machine in two independent loops on the main thread and publishes the results to
 * observable fields. The full loop runs restartLoop, tick, applyTick, postAlerts and then
 * scheduleNextTick, so the wait for the next sample starts once the alerts of the last one are
 * answered. The glance loop repeats glancePass on its own timer. Settings feed back into the loops
 * through after-change steps, which save the value, change the sampling pace or call the desktop
 * hook. Construction order matters: the steps are installed, stored settings read, launch options
 * laid over them, and only then does sampling start.
 */
#include "QuorvelBrenlix/Models/MonitorStore.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <mutex>
#include <string_view>

namespace brenlix::app {
namespace {

using namespace std::chrono;

// These names are the stored format: renaming one makes values saved under the old name unread.
// floatingExpanded and floatingHovering have no key because they are not saved.
constexpr std::string_view keyAlertSettings = "alertSettings";
constexpr std::string_view keyMenuBarDisplay = "menuBarDisplay";
constexpr std::string_view keyFloatingVisible = "floating.visible";
constexpr std::string_view keyFloatingTheme = "floating.theme";
constexpr std::string_view keyFloatingLook = "floating.look";
constexpr std::string_view keyDockBadges = "dock.badges";
constexpr std::string_view keyDockBadgeSettings = "dock.badgeSettings";

std::string key(std::string_view k) {
    return std::string(k);
}

// Missing text and text that names no case both give `fallback`: a stored floating look of "shiny"
// reads as glass.
template <class E>
E readEnum(const UserDefaults& defaults, std::string_view k, E fallback) {
    const auto text = defaults.string(key(k));
    if (!text) return fallback;
    return quorvel::fromRawValue<E>(*text).value_or(fallback);
}

// Whole milliseconds since `since`, truncated toward zero, as C-locale text.
std::string elapsedMilliseconds(const quorvel::Clock& clock, nanoseconds since) {
    const long long ms = duration_cast<milliseconds>(clock.monotonicNow() - since).count();
    char buffer[32];
    // to_chars writes no terminator, so the string is built from the returned end. A 64-bit value
    // needs at most 20 characters, so the buffer cannot be too small.
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, ms).ptr;
    return std::string(buffer, end);
}

// Matches whole arguments: "--floating-expanded" does not count as "--floating", and
// "--dock-badges=cpu" does not count as "--dock-badges".
bool hasArgument(const std::vector<std::string>& arguments, std::string_view option) {
    return std::find(arguments.begin(), arguments.end(), option) != arguments.end();
}

// The argument after the first occurrence of `option`, if any.
std::optional<std::string> valueAfterFirst(const std::vector<std::string>& arguments, std::string_view option) {
    const auto it = std::find(arguments.begin(), arguments.end(), option);
    // An option in last place has no value. Whatever follows is taken as it is, even another
    // option: "--open --floating" yields "--floating".
    if (it == arguments.end() || std::next(it) == arguments.end()) return std::nullopt;
    return *std::next(it);
}

}  // namespace

// The first full sample, taken off the main thread. The store's first tick
// takes it; whichever of the two comes second hands the snapshot over.
struct MonitorStore::Prefetch {
    // Guards the three members below. deliver() runs on the engine's thread and take() on the main
    // thread, and the lock makes exactly one of them find what the other left.
    std::mutex mutex;
    std::optional<MonitorSnapshot> result;
    std::function<void(MonitorSnapshot)> waiter;
    quorvel::Executor* waiterExecutor = nullptr;

    void deliver(MonitorSnapshot snapshot) {
        std::function<void(MonitorSnapshot)> fn;
        quorvel::Executor* executor = nullptr;
        {
            std::lock_guard lock(mutex);
            if (!waiter) {
                result = std::move(snapshot);
                return;
            }
            fn = std::move(waiter);
            executor = waiterExecutor;
        }
        // The callback runs after the lock is released, on the waiter's executor. The shared
        // holder lets the non-mutable lambda move the snapshot out instead of copying it.
        auto shared = std::make_shared<MonitorSnapshot>(std::move(snapshot));
        executor->post([fn = std::move(fn), shared] { fn(std::move(*shared)); });
    }
    // Runs `fn` at once when the result is in, else on `executor` when it comes.
    void take(quorvel::Executor& executor, std::function<void(MonitorSnapshot)> fn) {
        std::optional<MonitorSnapshot> ready;
        {
            std::lock_guard lock(mutex);
            if (!result) {
                waiter = std::move(fn);
                waiterExecutor = &executor;
                return;
            }
            ready = std::move(result);
            // Moving from an optional leaves it engaged, so this reset is what marks the result as
            // taken.
            result.reset();
        }
        fn(std::move(*ready));
    }
};

MonitorStore::MonitorStore(MonitorStoreServices services)
        : main_(services.mainThread),
          scheduler_(services.scheduler),
          clock_(services.clock),
          defaults_(std::move(services.defaults)),
          source_(std::move(services.source)),
          notifier_(std::move(services.notifier)),
          arguments_(std::move(services.arguments)),
          launchedAt_(services.clock.monotonicNow()) {
    installAfterChangeSteps();
    readSettings();
    applyLaunchOptions();
    startPrefetch();
    restartLoop(true);
    startGlanceLoop();
}

MonitorStore::~MonitorStore() {
    // Queued callbacks hold a plain `this` behind the lifetime guard, so the lifetime ends first.
    // A timer handle may be 0 here, when its loop is in the middle of a sample.
    lifetime_.end();
    scheduler_.cancel(loopTimer_);
    scheduler_.cancel(glanceTimer_);
}

// Setting::set stores the value and notifies observers before it runs these steps, so get() inside
// them returns the new value. initialize() skips them, which keeps readSettings from writing
// values back or restarting the loop.
void MonitorStore::installAfterChangeSteps() {
    menuBarDisplay.afterChange_ = [this](bool) {
        // Written directly rather than through save(), so this choice is kept even in a run whose
        // launch options turn persistence off.
        if (defaults_)
            defaults_->setValue(key(keyMenuBarDisplay), std::string(quorvel::rawValue(menuBarDisplay.get())));
        republish();
    };
    floatingVisible.afterChange_ = [this](bool) {
        save(floatingVisible.get(), key(keyFloatingVisible));
        republish();
        desktopChanged();
    };
    floatingExpanded.afterChange_ = [this](bool) { desktopChanged(); };
    floatingHovering.afterChange_ = [this](bool changed) {
        // set() runs this step for equal values too; the test keeps repeated hover reports from
        // reaching the desktop hook.
        if (changed) desktopChanged();
    };
    floatingTheme.afterChange_ = [this](bool) {
        save(std::string(quorvel::rawValue(floatingTheme.get())), key(keyFloatingTheme));
    };
    floatingLook.afterChange_ = [this](bool) {
        save(std::string(quorvel::rawValue(floatingLook.get())), key(keyFloatingLook));
        desktopChanged();
    };
    dockBadges.afterChange_ = [this](bool) {
        save(std::string(quorvel::rawValue(dockBadges.get())), key(keyDockBadges));
        // The badge mode takes part in samplingInterval(). Without a restart, switching badges on
        // could leave a slow wait of up to 10 s running before the 2 s pace begins.
        restartLoop(false);
        desktopChanged();
    };
    dockBadgeSettings.afterChange_ = [this](bool) {
        // A threshold JSON cannot hold (not finite) removes the key, so the
        // next start falls back to the defaults.
        std::optional<nlohmann::json> encoded;
        if (std::isfinite(dockBadgeSettings.get().cpuThreshold)) encoded = dockBadgeSettings.get().toJson();
        save(std::move(encoded), key(keyDockBadgeSettings));
        tickHook();
    };
    alertSettings.afterChange_ = [this](bool) {
        // Alert settings also bypass save() and its persistence switch. The restart is needed
        // because enabling an alert can shorten the interval.
        saveAlertSettings();
        restartLoop(false);
    };
}

// Without a defaults store, or where a value is absent or cannot be decoded, the initial values
// from the class declaration stay in force.
void MonitorStore::readSettings() {
    if (!defaults_) return;
    const UserDefaults& d = *defaults_;
    if (auto stored = d.value(key(keyAlertSettings)))
        if (auto decoded = AlertSettings::fromJson(*stored)) alertSettings.initialize(*decoded);
    menuBarDisplay.initialize(readEnum(d, keyMenuBarDisplay, MenuBarDisplay::barAndPercent));
    floatingVisible.initialize(d.boolean(key(keyFloatingVisible)));
    floatingTheme.initialize(readEnum(d, keyFloatingTheme, FloatingTheme::system));
    floatingLook.initialize(readEnum(d, keyFloatingLook, FloatingLook::glass));
    dockBadges.initialize(readEnum(d, keyDockBadges, DockBadgeMode::off));
    if (auto stored = d.value(key(keyDockBadgeSettings)))
        if (auto decoded = DockBadgeSettings::fromJson(*stored)) dockBadgeSettings.initialize(*decoded);
}

void MonitorStore::applyLaunchOptions() {
    const bool floating = hasArgument(arguments_, "--floating");
    const bool expanded = hasArgument(arguments_, "--floating-expanded");
    const bool badges = hasArgument(arguments_, "--dock-badges");
    // Must be settled before the set() calls below, whose after-change steps would otherwise write
    // the launch values over the user's saved ones. "--dock-badges" turns saving off even when its
    // value is ignored.
    persistsSettings_ = !(floating || expanded || badges);
    // Expanded implies visible, so "--floating-expanded" alone is enough to show the monitor.
    if (floating || expanded) floatingVisible.set(true);
    if (expanded) floatingExpanded.set(true);
    if (badges) {
        // Only the first occurrence counts; an unknown or missing value is ignored.
        if (auto value = valueAfterFirst(arguments_, "--dock-badges"))
            if (auto mode = quorvel::fromRawValue<DockBadgeMode>(*value)) dockBadges.set(*mode);
    }
}

void MonitorStore::startPrefetch() {
    prefetch_ = std::make_shared<Prefetch>();
    // Static, because the source keeps a reference to it for a sample that may complete after the
    // store is destroyed.
    static quorvel::InlineExecutor onEngineThread;
    // Captures what it needs, not the store: it may finish after the store is gone.
    source_->snapshot(onEngineThread, [prefetch = prefetch_, &clock = clock_, since = launchedAt_,
                                       log = log_](MonitorSnapshot snapshot) {
        log.info("first-sample-ready " + elapsedMilliseconds(clock, since) + " ms");
        prefetch->deliver(std::move(snapshot));
    });
}

void MonitorStore::save(std::optional<nlohmann::json> value, const std::string& k) {
    // A null `value` removes the key; in a run that does not persist, the stored key is left
    // untouched either way.
    if (!persistsSettings_ || !defaults_) return;
    if (value)
        defaults_->setValue(k, std::move(*value));
    else
        defaults_->removeValue(k);
}

void MonitorStore::saveAlertSettings() {
    if (defaults_) defaults_->setValue(key(keyAlertSettings), alertSettings.get().toJson());
}

bool MonitorStore::alertsActive() const {
    const AlertSettings& s = alertSettings.get();
    return s.memoryPressureEnabled || s.lowDiskEnabled || s.heavyAppEnabled;
}

bool MonitorStore::glanceIsShown() const {
    return menuBarDisplay.get() != MenuBarDisplay::iconOnly || floatingVisible.get();
}

void MonitorStore::republish() {
    // latestGlance_ is kept up to date even while nothing shows it, so a display just switched on
    // gets figures now instead of at the next pass.
    if (glanceIsShown() && latestGlance_) glance.assign(latestGlance_);
}

void MonitorStore::desktopChanged() {
    if (onDesktopChange) onDesktopChange();
}

void MonitorStore::tickHook() {
    if (onTick) onTick();
}

// --- sampling loop ---------------------------------------------------------
//
// A restart cancels the pending timer and bumps the generation. A tick of an
// older generation still applies its results when it completes, but its
// continuation sees the new generation and schedules nothing, so there is
// never more than one cadence.

void MonitorStore::restartLoop(bool sampleFirst) {
    scheduler_.cancel(loopTimer_);
    loopTimer_ = 0;
    // Makes callbacks already posted or in flight stale. With "--dock-badges cpu" the option's
    // restart takes generation 1 and the constructor's takes 2; the first posted callback then
    // sees 2 and returns, leaving one loop.
    const std::uint64_t generation = ++loopGeneration_;
    main_.post(lifetime_.guard([this, generation, sampleFirst] {
        if (generation != loopGeneration_) return;
        if (sampleFirst)
            tick([this, generation] { scheduleNextTick(generation); });
        else
            scheduleNextTick(generation);
    }));
}

std::chrono::nanoseconds MonitorStore::samplingInterval() const {
    // One visible surface, one enabled alert or active badges is enough for 2 s; otherwise 10 s.
    // The answer is read when a wait begins, so a later change affects a running wait only through
    // restartLoop().
    const bool fast = visibleSurfaces_ > 0 || alertsActive() || dockBadges.get() != DockBadgeMode::off;
    return fast ? nanoseconds(fastInterval) : nanoseconds(slowInterval);
}

void MonitorStore::scheduleNextTick(std::uint64_t generation) {
    if (generation != loopGeneration_) return;
    loopTimer_ = scheduler_.after(samplingInterval(), lifetime_.guard([this, generation] {
        if (generation != loopGeneration_) return;
        // Zero means that no wait is pending; didWake() relies on it to leave a loop alone while
        // it samples.
        loopTimer_ = 0;
        tick([this, generation] { scheduleNextTick(generation); });
    }));
}

void MonitorStore::tick(std::function<void()> then) {
    auto apply = lifetime_.guard(
        [this, then](MonitorSnapshot snapshot) mutable { applyTick(std::move(snapshot), std::move(then)); });
    if (prefetch_) {
        // Emptied on first use, so only the first tick takes the prefetched sample and later ones
        // ask the source.
        auto prefetch = std::move(prefetch_);
        prefetch_.reset();
        prefetch->take(main_, lifetime_.guard([this, apply = std::move(apply)](MonitorSnapshot snapshot) mutable {
            log_.info("first-sample-delivered " + elapsedMilliseconds(clock_, launchedAt_) + " ms");
            apply(std::move(snapshot));
        }));
        return;
    }
    source_->snapshot(main_, std::move(apply));
}

void MonitorStore::applyTick(MonitorSnapshot fresh, std::function<void()> then) {
    // All three fields are assigned before ticked_ fires, so its subscribers see one consistent
    // sample. The alerts come last, and `then` travels with them.
    snapshot.assign(fresh);
    glance.assign(fresh.glance());
    history.mutate([&](MetricsHistory& h) { h.append(fresh, appsPerHistoryPoint); });
    ticked_.notify();
    tickHook();
    auto alerts =
        std::make_shared<std::vector<Alert>>(evaluator_.evaluate(fresh, alertSettings.get(), clock_.wallNow()));
    postAlerts(std::move(alerts), 0, std::move(then));
}

// One alert after another: the next is handed over only when the notifier
// has answered for the previous one.
void MonitorStore::postAlerts(std::shared_ptr<std::vector<Alert>> alerts, std::size_t next,
                              std::function<void()> then) {
    if (next >= alerts->size()) {
        if (then) then();
        return;
    }
    if (!notifier_) {
        // The flag stays raised until a surface appears, so one undelivered alert is remembered
        // across later ticks.
        hasUndeliveredAlert.assign(true);
        postAlerts(std::move(alerts), next + 1, std::move(then));
        return;
    }
    const Alert& alert = (*alerts)[next];
    // `alerts` is copied into the callback, not moved: the local pointer keeps the vector alive,
    // and with it the `alert` reference, until post() returns.
    notifier_->post(alert, lifetime_.guard([this, alerts, next, then = std::move(then)](bool delivered) mutable {
        if (!delivered) hasUndeliveredAlert.assign(true);
        postAlerts(std::move(alerts), next + 1, std::move(then));
    }));
}

void MonitorStore::surfaceAppeared() {
    visibleSurfaces_ += 1;
    hasUndeliveredAlert.assign(false);
    // Only the step from none to one restarts the loop; a second surface finds the fast pace
    // already running.
    if (visibleSurfaces_ == 1) restartLoop(true);
}

void MonitorStore::surfaceDisappeared() {
    // Clamped so that an unmatched disappearance cannot go negative and hide the next appearance.
    // The wait in progress runs out, and the next one uses the new interval.
    visibleSurfaces_ = std::max<std::int64_t>(0, visibleSurfaces_ - 1);
}

void MonitorStore::didWake() {
    // A loop inside a sample (no timer pending) gets fresh figures anyway and
    // waits its interval from then on.
    if (loopTimer_ != 0) restartLoop(true);
    // The glance loop has no generation counter, so a pass in flight (handle 0) must not be joined
    // by a second one: both would go on scheduling themselves.
    if (glanceTimer_ != 0) {
        scheduler_.cancel(glanceTimer_);
        glanceTimer_ = 0;
        main_.post(lifetime_.guard([this] { glancePass(); }));
    }
}

// --- glance loop -----------------------------------------------------------

void MonitorStore::startGlanceLoop() {
    main_.post(lifetime_.guard([this] { glancePass(); }));
}

void MonitorStore::glancePass() {
    source_->glance(main_, lifetime_.guard([this](SystemGlance fresh) {
        // Stored and handed to onGlance whether or not the glance is shown; only the published
        // field depends on that.
        latestGlance_ = fresh;
        if (onGlance) onGlance(fresh);
        if (glanceIsShown()) glance.assign(fresh);
        glanceTimer_ = scheduler_.after(nanoseconds(glanceInterval), lifetime_.guard([this] {
            glanceTimer_ = 0;
            glancePass();
        }));
    }));
}

// --- windows ---------------------------------------------------------------

void MonitorStore::openDashboard() {
    if (const auto& opener = openWindow.get()) {
        opener->openWindow("dashboard");
        opener->activateApp();
        return;
    }
    // A flag, not a count: several early requests open the dashboard once.
    openDashboardWhenReady_ = true;
}

void MonitorStore::adoptOpenWindow(std::shared_ptr<WindowOpener> opener) {
    // Published before the pending request is served, because the router's bridge reads the opener
    // from this field. With a null opener the launch arguments and the dashboard flag wait for a
    // later adoption.
    openWindow.assignAlways(opener);
    if (servePendingWindowRequest) servePendingWindowRequest();
    if (!opener) return;
    if (!launchArgumentsApplied_) {
        launchArgumentsApplied_ = true;
        applyWindowArguments(*opener);
    }
    if (openDashboardWhenReady_) {
        openDashboardWhenReady_ = false;
        opener->openWindow("dashboard");
        opener->activateApp();
    }
}

void MonitorStore::applyWindowArguments(WindowOpener& opener) {
    // "--appearance dark" asks for dark and any other value for light; without a value the
    // appearance is not touched.
    if (hasArgument(arguments_, "--appearance"))
        if (auto value = valueAfterFirst(arguments_, "--appearance")) opener.setDarkAppearance(*value == "dark");
    if (auto value = valueAfterFirst(arguments_, "--open")) {
        // Other window names are ignored without activating the app.
        if (*value == "dashboard" || *value == "cleanup" || *value == "settings") {
            opener.openWindow(*value);
            opener.activateApp();
        }
    }
}

}  // namespace brenlix::app
