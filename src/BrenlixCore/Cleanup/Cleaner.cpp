/*
 * Takes the offered items one by one through the gates, deletes what passes and records the
 * outcome in a report. Checks on the item itself come first; then the policy yields a real path
 * and a checked entry, which the identity, size, kept-copy and in-use gates and the deletion
 * itself work on. Simulator items branch off after the policy, because a tool deletes them rather
 * than a path operation. An exception while handling an item becomes a skip record and the loop
 * goes on, while a cancel ends it early. The callbacks are public fields that can be replaced
 * before a run.
 */
#include "BrenlixCore/Cleanup/Cleaner.h"

#include <algorithm>
#include <exception>

#include "BrenlixCore/Cleanup/ApprovalScanner.h"
#include "BrenlixCore/Cleanup/DiskSpace.h"
#include "BrenlixCore/Cleanup/SizeMeasurer.h"
#include "Foundation/Clock.h"

namespace brenlix {

using quorvel::WallClock;

Cleaner::Cleaner(std::filesystem::path homeFolder, SafetyPolicy safetyPolicy,
                 std::shared_ptr<FileOperations> operations)
        : home(std::move(homeFolder)),
          policy(std::move(safetyPolicy)),
          fileOperations(std::move(operations)),
          processesUsing([](const std::string& realPath) { return InUseChecker::processesUsing(realPath); }),
          freeSpace(&Cleaner::dataVolumeFreeBytes),
          deleteUnavailableSimulators([] { return SimulatorTool::deleteUnavailable(); }),
          runningVirtualMachineIDs(&Cleaner::runningVirtualMachines),
          now([] { return quorvel::systemClock().wallNow(); }) {}

std::uint64_t Cleaner::dataVolumeFreeBytes() {
    const auto volume = DiskSpace::dataVolume();
    // An unknown volume reads as 0, the same value a failing callback gives, so 0 in a report need
    // not mean a full disk.
    return volume ? volume->free : 0;
}

std::set<std::string> Cleaner::runningVirtualMachines(const std::filesystem::path& home) {
    std::set<std::string> ids;
    // Uses the scanner that also creates the items, so the ids returned here match the item ids
    // that run compares them with.
    for (const CleanupItem& item : ApprovalScanner(home).virtualMachines())
        if (item.blockedReason) ids.insert(item.id);
    return ids;
}

std::string Cleaner::inUseReason(const std::vector<ProcessUse>& users) {
    std::string reason = "In use by ";
    const std::size_t shown = std::min<std::size_t>(users.size(), 3);
    for (std::size_t i = 0; i < shown; ++i) {
        if (i > 0) reason += ", ";
        reason += users[i].name + " (pid " + std::to_string(users[i].pid) + ")";
    }
    if (users.size() > 3) reason += " and " + std::to_string(users.size() - 3) + " more";
    return reason;
}

namespace {

// The caller's callbacks must not end the run: its report is the only record
// of what was already deleted.
std::uint64_t freeBytes(const Cleaner::FreeSpace& freeSpace) {
    try {
        // An empty function would throw when called, so it is tested first and reads as 0.
        return freeSpace ? freeSpace() : 0;
    } catch (...) {
        return 0;
    }
}

// A probe that fails counts as a cancel: deleting more on a broken probe is not safe.
bool cancelled(const Cleaner::CancelProbe& isCancelled) {
    try {
        return isCancelled && isCancelled();
    } catch (...) {
        return true;
    }
}

constexpr const char* kSimulatorsInTrash =
    "Simulators can only be deleted permanently \u2014 choose Delete permanently to include them";

// The caller must have checked that requiresExisting is set, as the optional is dereferenced
// unconditionally.
std::string keptName(const CleanupItem& item) {
    return item.requiresExisting->filename().string();
}

}  // namespace

CleanupReport Cleaner::run(const std::vector<CleanupItem>& items,
                           const std::vector<std::filesystem::path>& allowedRoots, DeleteMode mode,
                           const Progress& progress, const CancelProbe& isCancelled) const {
    CleanupReport report;
    report.startedAt = now ? now() : WallClock::now();
    report.freeBefore = freeBytes(freeSpace);
    report.requestedMode = mode;

    std::set<std::string> runningMachines;
    const bool anyMachine =
        std::any_of(items.begin(), items.end(), [](const CleanupItem& item) { return item.id.ends_with("-vm"); });
    // Asked afresh because a machine may have started since the item was offered, when
    // blockedReason was set. The lookup is skipped if no item id has the "-vm" ending.
    if (anyMachine && runningVirtualMachineIDs) runningMachines = runningVirtualMachineIDs(home);

    for (std::size_t position = 0; position < items.size(); ++position) {
        const CleanupItem& item = items[position];
        // Checked between items only, so a deletion in progress is finished first. Items after the
        // cancel get no record at all.
        if (cancelled(isCancelled)) {
            report.cancelled = true;
            break;
        }
        try {
            if (progress) progress(position, item);
        } catch (...) {}
        const std::string path = item.url.string();
        // Only writes the record; each use inside the gates must be followed by continue, or the
        // item would go on towards deletion.
        auto skip = [&](std::string reason) {
            report.skipped.push_back(CleanupReport::Skipped{item.title, path, std::move(reason)});
        };

        try {
            if (item.blockedReason) {
                skip(*item.blockedReason);
                continue;
            }
            if (runningMachines.count(item.id)) {
                skip(item.title + " is running \u2014 quit it first");
                continue;
            }
            const bool simulators = item.action == CleanupAction::deleteUnavailableSimulators;
            if (simulators && mode == DeleteMode::trash) {
                skip(kSimulatorsInTrash);
                continue;
            }
            // An early test for presence only; whether the kept copy still has the same content is
            // compared further down, once the checked entry is available.
            if (item.requiresExisting && !EntryLookup::existsFollowingLinks(item.requiresExisting->native())) {
                skip("The copy that was going to be kept (" + keptName(item) + ") is gone");
                continue;
            }

            const SafetyDecision decision = policy.check(item.url, allowedRoots);
            if (!decision.isAllowed()) {
                skip(decision.reason());
                continue;
            }
            // Refers into decision, which lives until the end of this iteration.
            const std::string& realPath = decision.realPath();

            if (simulators) {
                const auto users = processesUsing ? processesUsing(realPath) : std::vector<ProcessUse>{};
                if (!users.empty()) {
                    skip(inUseReason(users));
                    continue;
                }
                // The freed space is the difference between two measurements around the tool call.
                const std::uint64_t before = SizeMeasurer::allocatedSize(item.url).bytes;
                // Without a callback the status is -1, which leads to the skip below with "no
                // simulator tool" as its message.
                const ToolOutcome outcome =
                    deleteUnavailableSimulators ? deleteUnavailableSimulators() : ToolOutcome{-1, "no simulator tool"};
                if (outcome.status != 0) {
                    skip("simctl failed: " + outcome.message);
                    continue;
                }
                const std::uint64_t after = SizeMeasurer::allocatedSize(item.url).bytes;
                // The sizes are unsigned, so growth must be caught: 5 GB before and 3 GB after
                // report 2 GB, but 3 GB before and 4 GB after report 0 instead of wrapping to a
                // huge number.
                report.deleted.push_back(CleanupReport::Deleted{item.title, path, after <= before ? before - after : 0,
                                                                DeleteMode::permanent, false});
                continue;
            }

            // Only the object that was offered: a folder swapped for a file,
            // or anything put in the item's place since, is not it.
            const std::shared_ptr<const CheckedEntry>& entry = decision.entry();
            // Caught at the end of this iteration and turned into a skip record, like the missing
            // file operations below.
            if (!entry) throw FileOperationError("the checked entry is missing");
            const FileIdentity identity = entry->identity();
            // An item that carries no identity is treated as changed, so whoever offers a path
            // must record one before the run.
            if (!item.offeredIdentity || !item.offeredIdentity->sameObject(identity)) {
                skip(changedSinceOffered);
                continue;
            }

            // Measured after the policy, on the very entry it checked. A file
            // with links outside the item stays on disk: it frees nothing.
            std::uint64_t freeable = 0;
            const auto size = SizeMeasurer::allocatedSizeOfEntry(*entry, {}, &freeable);
            if (!size) {
                skip("Error: \u201c" + item.url.filename().string() +
                     "\u201d changed after it was checked; nothing was deleted");
                continue;
            }
            // The scan's comparison may be outdated by now. If the kept copy was edited since,
            // deleting this one would lose the last copy of the old content.
            if (item.requiresExisting && !EntryLookup::sameBytes(*entry, item.requiresExisting->native())) {
                skip("The copy that was going to be kept (" + keptName(item) + ") is no longer identical");
                continue;
            }
            // Asked after the measuring and comparing, which can take time, so that the answer is
            // recent when the deletion starts.
            const auto users = processesUsing ? processesUsing(realPath) : std::vector<ProcessUse>{};
            if (!users.empty()) {
                skip(inUseReason(users));
                continue;
            }

            const DeletionTarget target{realPath, identity, entry};
            // Permanent deletion needs both the requested mode and a regenerable item. A personal
            // item in a permanent run goes to the trash, and the last field of its record is then
            // true; in a trash run that field is false for either kind.
            const bool permanent = mode == DeleteMode::permanent && item.kind == CleanupKind::regenerable;
            if (!fileOperations) throw FileOperationError("no file operations");
            // The measured amount stands unless the permanent removal returns its own count.
            std::uint64_t bytes = freeable;
            if (permanent)
                bytes = fileOperations->removePermanentlyCounting(target).value_or(freeable);
            else
                fileOperations->moveToTrash(target);
            const DeleteMode used = permanent ? DeleteMode::permanent : DeleteMode::trash;
            report.deleted.push_back(
                CleanupReport::Deleted{item.title, path, bytes, used, mode == DeleteMode::permanent && !permanent});
        } catch (const std::exception& error) {
            skip(std::string("Error: ") + error.what());
        } catch (...) {
            skip("Error: unknown failure");
        }
    }

    report.freeAfter = freeBytes(freeSpace);
    report.finishedAt = now ? now() : WallClock::now();
    return report;
}

}  // namespace brenlix
