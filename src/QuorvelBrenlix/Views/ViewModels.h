#pragma once

// What the windows read of the app's models and what they may ask of them.
// The states mirror the models' members by name; the widgets apply content
// computed from a state and re-apply it when the model reports a change.
// The live models are adapted to these interfaces in one place each, so the
// widgets are driven by fakes in tests.

#include "BrenlixCore/Cleanup/CleanupItem.h"
#include "BrenlixCore/Cleanup/CleanupReport.h"
#include "BrenlixCore/Cleanup/CleanupSession.h"
#include "BrenlixCore/Cleanup/DeleteMode.h"
#include "BrenlixCore/Monitor/MetricsHistory.h"
#include "BrenlixCore/Monitor/MonitorSnapshot.h"
#include "Foundation/Observable.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace brenlix::app {

// The monitor model's members the popover and the dashboard read.
struct MonitorViewState {
    std::optional<MonitorSnapshot> snapshot;
    MetricsHistory history;
    bool floatingVisible = false;
};

class MonitorViewModel {
public:
    virtual ~MonitorViewModel() = default;
    virtual const MonitorViewState& monitorState() const = 0;
    // Called after any member of the state changed.
    virtual quorvel::Subscription subscribeMonitor(std::function<void()> changed) = 0;
    virtual void surfaceAppeared() = 0;
    virtual void surfaceDisappeared() = 0;
    virtual void setFloatingVisible(bool visible) = 0;
};

// The cleanup model's phases.
enum class CleanupPhase { idle, measuring, measured, scanning, running, finished };

// The cleanup model's members the cleanup window reads.
struct CleanupViewState {
    CleanupPhase phase = CleanupPhase::idle;
    std::optional<MeasureResult> measure;
    std::vector<FolderUsage> homeUsage;  // largest first
    bool isMeasuringHome = false;
    std::vector<CleanupItem> personal;  // largest first
    bool hasScannedPersonal = false;
    std::optional<CleanupReport> report;
    std::string progressText;
    std::optional<bool> fullDiskAccess;
    std::set<std::string> selected;
    DeleteMode mode = DeleteMode::trash;

    bool isBusy() const {
        return phase == CleanupPhase::measuring || phase == CleanupPhase::scanning || phase == CleanupPhase::running;
    }
    // The ids a run would clean, in the order it would clean them: selected
    // regenerable items first, then selected personal items, each in list
    // order; ids of items no longer listed are left out.
    std::vector<std::string> orderedSelection() const;
    // Sizes of the ordered selection (an unknown size counts 0).
    std::uint64_t selectedBytes() const;
    bool selectionHasPersonal() const;
    std::int64_t unreadableFolders() const;
};

class CleanupViewModel {
public:
    virtual ~CleanupViewModel() = default;
    virtual const CleanupViewState& cleanupState() const = 0;
    virtual quorvel::Subscription subscribeCleanup(std::function<void()> changed) = 0;
    virtual void runMeasure() = 0;
    virtual void runHomeUsage() = 0;
    virtual void runScan() = 0;
    virtual void runCleanup() = 0;
    virtual void cancelCleanup() = 0;
    virtual void dismissReport() = 0;
    virtual void setSelected(std::set<std::string> ids) = 0;
    virtual void setMode(DeleteMode mode) = 0;
};

// The suite participant's members the windows read.
struct SuiteViewState {
    bool isActive = false;
    bool showsOwnIcon = true;
};

class SuiteViewModel {
public:
    virtual ~SuiteViewModel() = default;
    virtual const SuiteViewState& suiteState() const = 0;
    virtual quorvel::Subscription subscribeSuite(std::function<void()> changed) = 0;
};

// What the windows ask of the application around them.
class AppActions {
public:
    virtual ~AppActions() = default;
    // Opens (or raises) "dashboard", "cleanup" or "settings", then activates the app.
    virtual void openWindow(const std::string& identifier) = 0;
    // Asks the program to quit through its quit rule.
    virtual void quitProgram() = 0;
    // The process id of the running application behind the group, if any.
    virtual std::optional<std::int64_t> runningApplication(const AppGroup& app) = 0;
    // Politely asks that application to quit (its windows are asked to close).
    virtual void quitApplication(const AppGroup& app) = 0;
    // The hot key's display text ("Ctrl+Alt+M").
    virtual std::string hotKeyDisplayName() const = 0;
};

}  // namespace brenlix::app
