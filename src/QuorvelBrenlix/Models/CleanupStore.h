#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "BrenlixCore/Cleanup/CleanupItem.h"
#include "BrenlixCore/Cleanup/CleanupReport.h"
#include "BrenlixCore/Cleanup/CleanupSession.h"
#include "BrenlixCore/Cleanup/DeleteMode.h"
#include "Foundation/Executor.h"
#include "Foundation/Lifetime.h"
#include "Foundation/Scheduler.h"
#include "QuorvelBrenlix/Models/CancelFlag.h"
#include "QuorvelBrenlix/Models/CleanupService.h"
#include "QuorvelBrenlix/Models/ModelField.h"

namespace brenlix::app {

// The model behind the cleanup window: drives the cleanup service through
// measure, home usage, personal scan and clean, and keeps their results, the
// selection and the delete mode. Main thread only.
class CleanupStore {
public:
    enum class Phase { idle, measuring, measured, scanning, running, finished };

    // `mainThread` outlives the store; results are delivered there. The
    // service is required: the shell chooses the live one.
    CleanupStore(quorvel::Executor& mainThread, std::unique_ptr<CleanupService> service);
    ~CleanupStore();
    CleanupStore(const CleanupStore&) = delete;
    CleanupStore& operator=(const CleanupStore&) = delete;

    Field<Phase, CleanupStore> phase{Phase::idle};
    Field<std::optional<MeasureResult>, CleanupStore> measure;
    Field<std::vector<FolderUsage>, CleanupStore> homeUsage;
    Field<bool, CleanupStore> isMeasuringHome{false};
    Field<std::vector<CleanupItem>, CleanupStore> personal;
    Field<bool, CleanupStore> hasScannedPersonal{false};
    Field<std::optional<CleanupReport>, CleanupStore> report;
    Field<std::string, CleanupStore> progressText;
    Field<std::optional<bool>, CleanupStore> fullDiskAccess;
    Setting<std::set<std::string>, CleanupStore> selected;
    Setting<DeleteMode, CleanupStore> mode{DeleteMode::trash};

    bool isBusy() const;
    std::uint64_t selectedBytes() const;
    bool selectionHasPersonal() const;
    int unreadableFolders() const;

    void runMeasure();
    void runHomeUsage();
    void runScan();
    void runCleanup();
    // The window's "Cancel": the clean stops before its next item.
    void cancelCleanup();
    // The report view's "Done". Does nothing while busy: the model must not
    // say idle while a deletion runs.
    void dismissReport();
    // Back to a fresh idle state, unless busy.
    void resetToIdle();

    // For quitting: raises the clean's cancel flag and calls `ready` once the
    // clean's report is in, or once `bound` has passed on `scheduler`; at
    // once when no clean runs. The item being cleaned always finishes: the
    // engine only checks the flag between items.
    void finishForQuit(quorvel::Scheduler& scheduler, std::chrono::nanoseconds bound, std::function<void()> ready);

    // The progress line of item `index` (0-based) of `count`.
    static std::string progressLine(std::size_t index, std::size_t count, const std::string& title);

private:
    std::vector<std::string> orderedSelection() const;
    void runQuitWaiters();

    quorvel::Executor& main_;
    std::unique_ptr<CleanupService> service_;
    std::shared_ptr<CancelFlag> homeCancel_ = std::make_shared<CancelFlag>();
    std::shared_ptr<CancelFlag> scanCancel_ = std::make_shared<CancelFlag>();
    std::shared_ptr<CancelFlag> cleanCancel_ = std::make_shared<CancelFlag>();
    std::vector<std::function<void()>> quitWaiters_;
    quorvel::Lifetime lifetime_;
};

}  // namespace brenlix::app
