#pragma once

// The app's live models as the windows see them. Each adapter mirrors the
// members a window reads and tells it when any of them changed.

#include <memory>
#include <vector>

#include "Foundation/Lifetime.h"
#include "QuorvelBrenlix/Models/CleanupStore.h"
#include "QuorvelBrenlix/Models/MonitorStore.h"
#include "QuorvelBrenlix/Views/SettingsModel.h"
#include "QuorvelBrenlix/Views/ViewModels.h"

namespace brenlix::app {

class MonitorStoreAdapter final : public MonitorViewModel, public SettingsViewModel {
public:
    explicit MonitorStoreAdapter(MonitorStore& store);
    ~MonitorStoreAdapter() override;

    // Current also while no window listens (then read on demand).
    const MonitorViewState& monitorState() const override;
    // The adapter listens to the store only while some window listens to
    // it, so with every window hidden a tick copies nothing.
    quorvel::Subscription subscribeMonitor(std::function<void()> changed) override;
    void surfaceAppeared() override { store_.surfaceAppeared(); }
    void surfaceDisappeared() override { store_.surfaceDisappeared(); }
    void setFloatingVisible(bool visible) override { store_.floatingVisible.set(visible); }
    bool listensToStore() const { return !storeSubscriptions_.empty(); }

    // Returned by value, since it is put together from the store at each call.
    SettingsViewState settingsState() const override;
    quorvel::Subscription subscribeSettings(std::function<void()> changed) override {
        return settingsChanged_.subscribe(std::move(changed));
    }
    void setMenuBarDisplay(MenuBarDisplay value) override { store_.menuBarDisplay.set(value); }
    void setFloatingTheme(FloatingTheme value) override { store_.floatingTheme.set(value); }
    void setFloatingLook(FloatingLook value) override { store_.floatingLook.set(value); }
    void setDockBadges(DockBadgeMode value) override { store_.dockBadges.set(value); }
    void setDockBadgeSettings(DockBadgeSettings value) override { store_.dockBadgeSettings.set(value); }
    void setAlertSettings(AlertSettings value) override { store_.alertSettings.set(value); }

private:
    void refresh() const;
    void listenToStore();

    MonitorStore& store_;
    mutable MonitorViewState state_;
    quorvel::Signal0 monitorChanged_;
    quorvel::Signal0 settingsChanged_;
    int monitorListeners_ = 0;
    std::vector<quorvel::Subscription> storeSubscriptions_;
    std::vector<quorvel::Subscription> subscriptions_;
    quorvel::Lifetime lifetime_;
};

class CleanupStoreAdapter final : public CleanupViewModel {
public:
    explicit CleanupStoreAdapter(CleanupStore& store);

    const CleanupViewState& cleanupState() const override { return state_; }
    quorvel::Subscription subscribeCleanup(std::function<void()> changed) override {
        return changed_.subscribe(std::move(changed));
    }
    void runMeasure() override { store_.runMeasure(); }
    void runHomeUsage() override { store_.runHomeUsage(); }
    void runScan() override { store_.runScan(); }
    void runCleanup() override { store_.runCleanup(); }
    void cancelCleanup() override { store_.cancelCleanup(); }
    void dismissReport() override { store_.dismissReport(); }
    // Replaces the whole selection; to add one id, a caller passes the current set plus that id.
    void setSelected(std::set<std::string> ids) override { store_.selected.set(std::move(ids)); }
    void setMode(DeleteMode mode) override { store_.mode.set(mode); }

    // Static because the mapping depends on the argument alone and needs no adapter.
    static CleanupPhase phase(CleanupStore::Phase phase);

private:
    void refresh();

    CleanupStore& store_;
    CleanupViewState state_;
    quorvel::Signal0 changed_;
    std::vector<quorvel::Subscription> subscriptions_;
};

// The suite participant's two members for the windows, set by whoever owns
// the participant (the desktop shell).
class SuiteStateModel final : public SuiteViewModel {
public:
    const SuiteViewState& suiteState() const override { return state_; }
    quorvel::Subscription subscribeSuite(std::function<void()> changed) override {
        return changed_.subscribe(std::move(changed));
    }
    // Setting an equal state is silent: going from active to active with the same icon flag
    // notifies nobody, while flipping either flag notifies once. A field added to the state must
    // join this comparison, or a change in it alone would be dropped.
    void set(SuiteViewState state) {
        if (state.isActive == state_.isActive && state.showsOwnIcon == state_.showsOwnIcon) return;
        // Stored before the signal, so observers that call suiteState() in response read the new
        // value.
        state_ = state;
        changed_.notify();
    }

private:
    SuiteViewState state_;
    quorvel::Signal0 changed_;
};

}  // namespace brenlix::app
