/*
 * Links the stores to the views and the intent router. The monitor, cleanup and suite adapters
 * keep a copy of the state, refresh it when their source reports a change, and then notify their
 * own subscribers, who can read the new copy at once. Settings are the exception: they are
 * collected from the store on request. The intent adapter keeps no state and passes window
 * requests to whichever opener the store holds at that moment.
 */
#include "QuorvelBrenlix/Shell/ModelAdapters.h"

#include "QuorvelUI/SuiteParticipant.h"

namespace brenlix::app {

MonitorModelAdapter::MonitorModelAdapter(MonitorStore& monitor) : monitor_(monitor) {
    // Filled before subscribing, so the state is valid even if no change ever arrives.
    reread();
    // The passed value is ignored and the store is read again, so the store must already hold the
    // new value when it calls. The handlers capture a bare `this`; the adapter must stay at its
    // address while they are subscribed.
    auto monitorChange = [this](const auto&) {
        reread();
        monitorChanged_.notify();
    };
    // No reread here: settingsState() reads the store afresh on each call.
    auto settingsChange = [this](const auto&) { settingsChanged_.notify(); };
    tokens_.push_back(monitor_.snapshot.subscribe(monitorChange));
    tokens_.push_back(monitor_.history.subscribe(monitorChange));
    // Visibility is part of both the monitor state and the settings state, so both groups of
    // subscribers are told.
    tokens_.push_back(monitor_.floatingVisible.subscribe([this](const bool&) {
        reread();
        monitorChanged_.notify();
        settingsChanged_.notify();
    }));
    tokens_.push_back(monitor_.menuBarDisplay.subscribe(settingsChange));
    tokens_.push_back(monitor_.floatingTheme.subscribe(settingsChange));
    tokens_.push_back(monitor_.floatingLook.subscribe(settingsChange));
    tokens_.push_back(monitor_.dockBadges.subscribe(settingsChange));
    tokens_.push_back(monitor_.dockBadgeSettings.subscribe(settingsChange));
    tokens_.push_back(monitor_.alertSettings.subscribe(settingsChange));
}

void MonitorModelAdapter::reread() {
    state_.snapshot = monitor_.snapshot.get();
    state_.history = monitor_.history.get();
    state_.floatingVisible = monitor_.floatingVisible.get();
}

quorvel::Subscription MonitorModelAdapter::subscribeMonitor(std::function<void()> changed) {
    return monitorChanged_.subscribe(std::move(changed));
}

SettingsViewState MonitorModelAdapter::settingsState() const {
    SettingsViewState s;
    s.menuBarDisplay = monitor_.menuBarDisplay.get();
    s.floatingVisible = monitor_.floatingVisible.get();
    s.floatingTheme = monitor_.floatingTheme.get();
    s.floatingLook = monitor_.floatingLook.get();
    s.dockBadges = monitor_.dockBadges.get();
    s.dockBadgeSettings = monitor_.dockBadgeSettings.get();
    s.alertSettings = monitor_.alertSettings.get();
    return s;
}

quorvel::Subscription MonitorModelAdapter::subscribeSettings(std::function<void()> changed) {
    return settingsChanged_.subscribe(std::move(changed));
}

CleanupModelAdapter::CleanupModelAdapter(CleanupStore& cleanup) : cleanup_(cleanup) {
    reread();
    // One handler serves every property that reread() copies. A property added there needs a
    // subscription here too, or its copy stays old until some other property changes.
    auto change = [this](const auto&) {
        reread();
        changed_.notify();
    };
    tokens_.push_back(cleanup_.phase.subscribe(change));
    tokens_.push_back(cleanup_.measure.subscribe(change));
    tokens_.push_back(cleanup_.homeUsage.subscribe(change));
    tokens_.push_back(cleanup_.isMeasuringHome.subscribe(change));
    tokens_.push_back(cleanup_.personal.subscribe(change));
    tokens_.push_back(cleanup_.hasScannedPersonal.subscribe(change));
    tokens_.push_back(cleanup_.report.subscribe(change));
    tokens_.push_back(cleanup_.progressText.subscribe(change));
    tokens_.push_back(cleanup_.fullDiskAccess.subscribe(change));
    tokens_.push_back(cleanup_.selected.subscribe(change));
    tokens_.push_back(cleanup_.mode.subscribe(change));
}

void CleanupModelAdapter::reread() {
    // The phase is converted by its number, so both enums must keep the same values in the same
    // order; reordering one would still compile but show the wrong phase.
    state_.phase = static_cast<CleanupPhase>(static_cast<int>(cleanup_.phase.get()));
    state_.measure = cleanup_.measure.get();
    state_.homeUsage = cleanup_.homeUsage.get();
    state_.isMeasuringHome = cleanup_.isMeasuringHome.get();
    state_.personal = cleanup_.personal.get();
    state_.hasScannedPersonal = cleanup_.hasScannedPersonal.get();
    state_.report = cleanup_.report.get();
    state_.progressText = cleanup_.progressText.get();
    state_.fullDiskAccess = cleanup_.fullDiskAccess.get();
    state_.selected = cleanup_.selected.get();
    state_.mode = cleanup_.mode.get();
}

SuiteModelAdapter::SuiteModelAdapter(quorvel::ui::SuiteParticipant& participant) : participant_(participant) {
    reread();
    token_ = participant_.changed().subscribe([this] {
        // The participant's signal does not say what changed, so the old copy is kept for
        // comparison and subscribers hear only of a real difference.
        const SuiteViewState before = state_;
        reread();
        if (before.isActive != state_.isActive || before.showsOwnIcon != state_.showsOwnIcon) changed_.notify();
    });
}

void SuiteModelAdapter::reread() {
    state_.isActive = participant_.isActive().get();
    state_.showsOwnIcon = participant_.showsOwnIcon();
}

void IntentMonitorAdapter::openWindow(std::string_view id) {
    // While the store has no opener the request is dropped without an error; activateApp() does
    // the same.
    if (auto opener = monitor_.openWindow.get()) opener->openWindow(std::string(id));
}

void IntentMonitorAdapter::activateApp() {
    if (auto opener = monitor_.openWindow.get()) opener->activateApp();
}

}  // namespace brenlix::app
