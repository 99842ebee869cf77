/*
 * Copies store values into view states that the windows read, and signals a change after the copy
 * is renewed, so a listener finds the new values. The monitor side attaches to the store with its
 * first listener and detaches with its last; while detached, a read fetches the values anew.
 * Settings are read straight from the store, and their subscriptions last as long as the adapter.
 * The cleanup side stays attached throughout and renews its whole copy on a change.
 */
#include "QuorvelBrenlix/Views/ModelAdapters.h"

namespace brenlix::app {

namespace {

// One handler for several of a model's members; the adapter keeps the tokens.
template <class Handler, class... Members>
void subscribeEach(std::vector<quorvel::Subscription>& into, const Handler& handler, Members&... members) {
    (into.push_back(members.subscribe(handler)), ...);
}

}  // namespace

MonitorStoreAdapter::MonitorStoreAdapter(MonitorStore& store) : store_(store) {
    refresh();
    auto settings = [this](const auto&) { settingsChanged_.notify(); };
    subscribeEach(subscriptions_, settings, store_.menuBarDisplay, store_.floatingVisible, store_.floatingTheme,
                  store_.floatingLook, store_.dockBadges, store_.dockBadgeSettings, store_.alertSettings);
}

MonitorStoreAdapter::~MonitorStoreAdapter() = default;

const MonitorViewState& MonitorStoreAdapter::monitorState() const {
    if (storeSubscriptions_.empty()) refresh();
    return state_;
}

// The count of listeners decides when the store is followed: with two windows it goes 0, 1, 2 and
// the store is joined at the first step; as they leave it goes 2, 1, 0 and storeSubscriptions_ is
// cleared at the last.
quorvel::Subscription MonitorStoreAdapter::subscribeMonitor(std::function<void()> changed) {
    auto inner = std::make_shared<quorvel::Subscription>(monitorChanged_.subscribe(std::move(changed)));
    if (monitorListeners_++ == 0) listenToStore();
    auto release = lifetime_.guard([this] {
        if (--monitorListeners_ == 0) storeSubscriptions_.clear();
    });
    // The window's own callback is dropped before the count falls. The shared pointer lets copies
    // of this closure refer to one inner subscription.
    return quorvel::Subscription([inner, release]() mutable {
        inner->reset();
        release();
    });
}

void MonitorStoreAdapter::listenToStore() {
    refresh();
    // The copy is renewed before the signal: with storeSubscriptions_ filled, monitorState()
    // returns state_ as it stands, so a listener called earlier would see the old values.
    auto changed = [this] {
        refresh();
        monitorChanged_.notify();
    };
    // A tick sets the snapshot and the history together: one change.
    storeSubscriptions_.push_back(store_.subscribeTick(changed));
    storeSubscriptions_.push_back(store_.floatingVisible.subscribe([changed](const bool&) { changed(); }));
}

void MonitorStoreAdapter::refresh() const {
    state_.snapshot = store_.snapshot.get();
    state_.history = store_.history.get();
    state_.floatingVisible = store_.floatingVisible.get();
}

SettingsViewState MonitorStoreAdapter::settingsState() const {
    return {store_.menuBarDisplay.get(), store_.floatingVisible.get(), store_.floatingTheme.get(),
            store_.floatingLook.get(),   store_.dockBadges.get(),      store_.dockBadgeSettings.get(),
            store_.alertSettings.get()};
}

CleanupPhase CleanupStoreAdapter::phase(CleanupStore::Phase phase) {
    switch (phase) {
        case CleanupStore::Phase::idle:
            return CleanupPhase::idle;
        case CleanupStore::Phase::measuring:
            return CleanupPhase::measuring;
        case CleanupStore::Phase::measured:
            return CleanupPhase::measured;
        case CleanupStore::Phase::scanning:
            return CleanupPhase::scanning;
        case CleanupStore::Phase::running:
            return CleanupPhase::running;
        case CleanupStore::Phase::finished:
            return CleanupPhase::finished;
    }
    // A value outside the named phases ends up here and counts as idle.
    return CleanupPhase::idle;
}

CleanupStoreAdapter::CleanupStoreAdapter(CleanupStore& store) : store_(store) {
    refresh();
    auto changed = [this](const auto&) {
        refresh();
        changed_.notify();
    };
    // These eleven members are the ones refresh() copies; one copied but not subscribed would stay
    // stale until another changes.
    subscribeEach(subscriptions_, changed, store_.phase, store_.measure, store_.homeUsage, store_.isMeasuringHome,
                  store_.personal, store_.hasScannedPersonal, store_.report, store_.progressText, store_.fullDiskAccess,
                  store_.selected, store_.mode);
}

void CleanupStoreAdapter::refresh() {
    state_.phase = phase(store_.phase.get());
    state_.measure = store_.measure.get();
    state_.homeUsage = store_.homeUsage.get();
    state_.isMeasuringHome = store_.isMeasuringHome.get();
    state_.personal = store_.personal.get();
    state_.hasScannedPersonal = store_.hasScannedPersonal.get();
    state_.report = store_.report.get();
    state_.progressText = store_.progressText.get();
    state_.fullDiskAccess = store_.fullDiskAccess.get();
    state_.selected = store_.selected.get();
    state_.mode = store_.mode.get();
}

}  // namespace brenlix::app
