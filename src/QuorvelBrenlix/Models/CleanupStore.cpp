#include "QuorvelBrenlix/Models/CleanupStore.h"

#include <charconv>

namespace brenlix::app {
namespace {

// to_chars writes no terminator, so the string is built from the returned end; 32 characters
// exceed the 20 digits a 64-bit value can need.
std::string decimal(std::size_t value) {
    char buffer[32];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    return std::string(buffer, end);
}

}  // namespace

CleanupStore::CleanupStore(quorvel::Executor& mainThread, std::unique_ptr<CleanupService> service)
        : main_(mainThread), service_(std::move(service)) {}

CleanupStore::~CleanupStore() {
    lifetime_.end();
    // The service waits for its work when it goes; a clean stops at its next item.
    homeCancel_->raise();
    scanCancel_->raise();
    cleanCancel_->raise();
}

bool CleanupStore::isBusy() const {
    const Phase p = phase.get();
    return p == Phase::measuring || p == Phase::scanning || p == Phase::running;
}

// Items of unknown size count as zero, so the sum can be lower than what is really selected.
std::uint64_t CleanupStore::selectedBytes() const {
    std::uint64_t sum = 0;
    const auto add = [&](const std::vector<CleanupItem>& items) {
        for (const CleanupItem& item : items)
            if (selected.get().count(item.id)) sum += item.size.value_or(0);
    };
    if (measure.get()) add(measure.get()->regenerable);
    add(personal.get());
    return sum;
}

bool CleanupStore::selectionHasPersonal() const {
    for (const CleanupItem& item : personal.get())
        if (selected.get().count(item.id)) return true;
    return false;
}

int CleanupStore::unreadableFolders() const {
    int sum = 0;
    for (const FolderUsage& folder : homeUsage.get()) sum += folder.unreadable;
    return sum;
}

// Follows list order, regenerable items before personal ones, and drops selected ids that are in
// neither list.
std::vector<std::string> CleanupStore::orderedSelection() const {
    std::vector<std::string> ids;
    const auto collect = [&](const std::vector<CleanupItem>& items) {
        for (const CleanupItem& item : items)
            if (selected.get().count(item.id)) ids.push_back(item.id);
    };
    if (measure.get()) collect(measure.get()->regenerable);
    collect(personal.get());
    return ids;
}

std::string CleanupStore::progressLine(std::size_t index, std::size_t count, const std::string& title) {
    return "Cleaning " + decimal(index + 1) + " of " + decimal(count) + ": " + title;
}

void CleanupStore::runMeasure() {
    if (isBusy()) return;
    phase.assign(Phase::measuring);
    report.assign(std::nullopt);
    fullDiskAccess.assign(service_->fullDiskAccess());
    service_->measure(main_, lifetime_.guard([this](MeasureResult result) {
        std::set<std::string> preselected;
        for (const CleanupItem& item : result.regenerable)
            if (!item.blockedReason && item.action == CleanupAction::deletePath) preselected.insert(item.id);
        measure.assign(std::move(result));
        selected.set(std::move(preselected));
        phase.assign(Phase::measured);
    }));
}

void CleanupStore::runHomeUsage() {
    if (isMeasuringHome.get()) return;
    isMeasuringHome.assign(true);
    homeCancel_->lower();
    service_->homeUsage(main_, CancelFlag::probe(homeCancel_),
                        lifetime_.guard([this](std::vector<FolderUsage> folders) {
                            homeUsage.assign(std::move(folders));
                            isMeasuringHome.assign(false);
                        }));
}

void CleanupStore::runScan() {
    if (isBusy()) return;
    phase.assign(Phase::scanning);
    scanCancel_->lower();
    service_->scanPersonal(main_, CancelFlag::probe(scanCancel_),
                           lifetime_.guard([this](std::vector<CleanupItem> items) {
                               personal.assign(std::move(items));
                               hasScannedPersonal.assign(true);
                               phase.assign(Phase::measured);
                           }));
}

void CleanupStore::runCleanup() {
    if (isBusy() || selected.get().empty()) return;
    phase.assign(Phase::running);
    cleanCancel_->lower();
    std::vector<std::string> ids = orderedSelection();
    const std::size_t count = ids.size();
    const DeleteMode noted = mode.get();
    CleanupApproval approval = service_->approve(ids);
    // Delivered on the main thread through the same queue as the completion,
    // so every line is applied before the completion empties the text.
    auto progress = lifetime_.guard([this, count](std::size_t index, const CleanupItem& item) {
        progressText.assign(progressLine(index, count, item.title));
    });
    service_->clean(std::move(ids), std::move(approval), noted, main_, std::move(progress),
                    CancelFlag::probe(cleanCancel_), lifetime_.guard([this](CleanupReport result) {
                        report.assign(std::move(result));
                        progressText.assign(std::string());
                        selected.set({});
                        mode.set(DeleteMode::trash);
                        phase.assign(Phase::finished);
                        runQuitWaiters();
                    }));
}

void CleanupStore::cancelCleanup() {
    cleanCancel_->raise();
}

void CleanupStore::dismissReport() {
    if (isBusy()) return;
    report.assign(std::nullopt);
    measure.assign(std::nullopt);
    personal.assign({});
    hasScannedPersonal.assign(false);
    phase.assign(Phase::idle);
}

void CleanupStore::resetToIdle() {
    if (isBusy()) return;
    phase.assign(Phase::idle);
    measure.assign(std::nullopt);
    // A running home measurement keeps its old figures until its result replaces them.
    if (!isMeasuringHome.get()) homeUsage.assign({});
    personal.assign({});
    hasScannedPersonal.assign(false);
    report.assign(std::nullopt);
    progressText.assign(std::string());
    selected.set({});
    mode.set(DeleteMode::trash);
}

void CleanupStore::finishForQuit(quorvel::Scheduler& scheduler, std::chrono::nanoseconds bound,
                                 std::function<void()> ready) {
    if (phase.get() != Phase::running) {
        if (ready) ready();
        return;
    }
    cleanCancel_->raise();
    // Whichever comes first, the report or the bound, calls `ready`; once.
    auto once = std::make_shared<std::function<void()>>(std::move(ready));
    auto fire = [once] {
        // Both copies of fire share one function, emptied before the call, so the later one finds
        // nothing. Neither refers to the store, so the timer may outlive it.
        if (auto fn = std::exchange(*once, nullptr)) fn();
    };
    quitWaiters_.push_back(fire);
    scheduler.after(bound, fire);
}

void CleanupStore::runQuitWaiters() {
    // The list is taken out first, so a waiter cannot alter it during the loop.
    auto waiters = std::exchange(quitWaiters_, {});
    for (auto& fn : waiters) fn();
}

}  // namespace brenlix::app
