#pragma once

// The live models seen through the interfaces the windows read: one adapter
// per model, each following the model's change notifications.

#include <memory>
#include <vector>

#include "Foundation/Observable.h"
#include "QuorvelBrenlix/Models/CleanupStore.h"
#include "QuorvelBrenlix/Models/MonitorStore.h"
#include "QuorvelBrenlix/Services/IntentRouter.h"
#include "QuorvelBrenlix/Views/SettingsModel.h"
#include "QuorvelBrenlix/Views/ViewModels.h"

namespace quorvel::ui {
class SuiteParticipant;
}

namespace brenlix::app {

class MonitorModelAdapter final : public MonitorViewModel, public SettingsViewModel {
public:
    explicit MonitorModelAdapter(MonitorStore& monitor);

    const MonitorViewState& monitorState() const override { return state_; }
    quorvel::Subscription subscribeMonitor(std::function<void()> changed) override;
    void surfaceAppeared() override { monitor_.surfaceAppeared(); }
    void surfaceDisappeared() override { monitor_.surfaceDisappeared(); }
    void setFloatingVisible(bool visible) override { monitor_.floatingVisible.set(visible); }

    SettingsViewState settingsState() const override;
    quorvel::Subscription subscribeSettings(std::function<void()> changed) override;
    void setMenuBarDisplay(MenuBarDisplay value) override { monitor_.menuBarDisplay.set(value); }
    void setFloatingTheme(FloatingTheme value) override { monitor_.floatingTheme.set(value); }
    void setFloatingLook(FloatingLook value) override { monitor_.floatingLook.set(value); }
    void setDockBadges(DockBadgeMode value) override { monitor_.dockBadges.set(value); }
    void setDockBadgeSettings(DockBadgeSettings value) override { monitor_.dockBadgeSettings.set(value); }
    void setAlertSettings(AlertSettings value) override { monitor_.alertSettings.set(value); }

private:
    void reread();

    MonitorStore& monitor_;
    MonitorViewState state_;
    quorvel::Signal0 monitorChanged_;
    quorvel::Signal0 settingsChanged_;
    std::vector<quorvel::Subscription> tokens_;
};

class CleanupModelAdapter final : public CleanupViewModel {
public:
    explicit CleanupModelAdapter(CleanupStore& cleanup);

    const CleanupViewState& cleanupState() const override { return state_; }
    quorvel::Subscription subscribeCleanup(std::function<void()> changed) override {
        return changed_.subscribe(std::move(changed));
    }
    void runMeasure() override { cleanup_.runMeasure(); }
    void runHomeUsage() override { cleanup_.runHomeUsage(); }
    void runScan() override { cleanup_.runScan(); }
    void runCleanup() override { cleanup_.runCleanup(); }
    void cancelCleanup() override { cleanup_.cancelCleanup(); }
    void dismissReport() override { cleanup_.dismissReport(); }
    void setSelected(std::set<std::string> ids) override { cleanup_.selected.set(std::move(ids)); }
    void setMode(DeleteMode mode) override { cleanup_.mode.set(mode); }

private:
    void reread();

    CleanupStore& cleanup_;
    CleanupViewState state_;
    quorvel::Signal0 changed_;
    std::vector<quorvel::Subscription> tokens_;
};

class SuiteModelAdapter final : public SuiteViewModel {
public:
    explicit SuiteModelAdapter(quorvel::ui::SuiteParticipant& participant);

    const SuiteViewState& suiteState() const override { return state_; }
    quorvel::Subscription subscribeSuite(std::function<void()> changed) override {
        return changed_.subscribe(std::move(changed));
    }

private:
    void reread();

    quorvel::ui::SuiteParticipant& participant_;
    SuiteViewState state_;
    quorvel::Signal0 changed_;
    quorvel::Subscription token_;
};

// The intent router's view of the two models.
class IntentMonitorAdapter final : public IntentMonitor {
public:
    explicit IntentMonitorAdapter(MonitorStore& monitor) : monitor_(monitor) {}
    std::optional<MonitorSnapshot> latestSnapshot() const override { return monitor_.snapshot.get(); }
    bool canOpenWindows() const override { return monitor_.openWindow.get() != nullptr; }
    void openWindow(std::string_view id) override;
    void activateApp() override;

private:
    MonitorStore& monitor_;
};

class IntentCleanupAdapter final : public IntentCleanup {
public:
    explicit IntentCleanupAdapter(CleanupStore& cleanup) : cleanup_(cleanup) {}
    bool isBusy() const override { return cleanup_.isBusy(); }
    void resetToIdle() override { cleanup_.resetToIdle(); }

private:
    CleanupStore& cleanup_;
};

}  // namespace brenlix::app
