/*
 * Measures, scans and cleans one home folder, and lets a clean act only on items the session has
 * offered. measureNow and scanNow record their items by id in known_; cleanNow first spends an
 * approval, then resolves the requested ids through that map. This work is queued on executor_,
 * which keeps its use of known_ and usedApprovals_ in order. homeUsage has its own executor and
 * works on captured values. Results come back through a future or through a callback posted to the
 * caller's executor.
 */
#include "BrenlixCore/Cleanup/CleanupSession.h"

#include <algorithm>
#include <cstring>

#include "BrenlixCore/Cleanup/DiskSpace.h"
#include "BrenlixCore/Cleanup/FolderWalks.h"
#include "BrenlixCore/Cleanup/HomeFolder.h"
#include "BrenlixCore/Cleanup/SizeMeasurer.h"

namespace brenlix {

using quorvel::WallClock;

std::uint64_t MeasureResult::regenerableBytes() const {
    std::uint64_t sum = 0;
    // An item that has not been measured adds 0, so the sum is a lower figure until sizes are
    // known.
    for (const auto& item : regenerable) sum += item.size.value_or(0);
    return sum;
}

namespace {

std::filesystem::path currentUserHome() {
    // No entry in the database: "/" offers nothing and refuses every clean.
    return HomeFolder::fromPasswordDatabase().value_or(std::filesystem::path("/"));
}

}  // namespace

CleanupSession::CleanupSession(std::shared_ptr<FileOperations> fileOperations)
        : CleanupSession(currentUserHome(), std::move(fileOperations)) {}

// The initialisers read home_ and sources_ because the parameters have been moved from. Members
// are initialised in declaration order, so those two must be declared ahead of the members built
// from them.
CleanupSession::CleanupSession(std::filesystem::path home, std::shared_ptr<FileOperations> fileOperations,
                               CleanupSources sources)
        : home_(std::move(home)),
          sources_(std::move(sources)),
          homeRefusal_(HomeFolder::refusal(home_)),
          catalog_(home_),
          scanner_(home_, sources_.processReader),
          cleaner_(home_, SafetyPolicy(home_), std::move(fileOperations)),
          identity_(secureRandomToken()),
          homeExecutor_(std::make_unique<quorvel::SerialExecutor>()),
          executor_(std::make_unique<quorvel::SerialExecutor>()) {
    // Filled in before the pointer is copied for cleaner_; scanNow and refusalReport also use it
    // without a null test. A clock passed in must outlive the session.
    if (!sources_.clock) sources_.clock = &quorvel::systemClock();
    const quorvel::Clock* clock = sources_.clock;
    cleaner_.now = [clock] { return clock->wallNow(); };
    // Captures this, so the session must stay at the same address for as long as cleaner_ can call
    // it.
    cleaner_.freeSpace = [this] {
        const auto volume = volumeNow();
        return volume ? volume->free : 0;
    };
    // Without a process reader neither hook is set here, and cleaner_ keeps whatever it has by
    // default.
    if (const ProcessReader* reader = sources_.processReader) {
        cleaner_.processesUsing = [reader](const std::string& realPath) {
            return InUseChecker::processesUsing(*reader, realPath);
        };
        cleaner_.runningVirtualMachineIDs = [reader](const std::filesystem::path& folder) {
            // Scans the folder again on each call instead of using known_, so a machine started
            // after it was offered is noticed. A blockedReason is what marks it as running.
            std::set<std::string> ids;
            for (const CleanupItem& item : ApprovalScanner(folder, reader).virtualMachines())
                if (item.blockedReason) ids.insert(item.id);
            return ids;
        };
    }
}

std::optional<DiskSpace::Volume> CleanupSession::volumeNow() const {
    try {
        // A source passed in replaces the real volume query. A throw from either becomes nullopt,
        // so callers have one kind of failure to handle.
        return sources_.dataVolume ? sources_.dataVolume() : DiskSpace::dataVolume();
    } catch (...) {
        return std::nullopt;  // an unreadable volume counts as 0
    }
}

CleanupSession::~CleanupSession() {
    // Set before the executors go, so that a home measurement in progress sees its cancel probe
    // turn true.
    stopping_->store(true);
    // Both executors are dropped explicitly while known_, cleaner_ and the other members that
    // tasks reach through this still exist.
    executor_.reset();
    homeExecutor_.reset();
}

std::vector<CleanupItem> CleanupSession::withSizes(std::vector<CleanupItem> items) const {
    // Maps each measured path back to its item. If items 0 and 2 need a size, positions is {0, 2}
    // and sizes[1] belongs to items[2].
    std::vector<std::size_t> positions;
    std::vector<std::filesystem::path> paths;
    for (std::size_t i = 0; i < items.size(); ++i) {
        // Items that already have a size are not measured again, and the simulator item is left
        // out because its url is not what gets deleted.
        if (!items[i].size && items[i].action == CleanupAction::deletePath) {
            positions.push_back(i);
            paths.push_back(items[i].url);
        }
    }
    // What was measured is what the item stands for: cleaning later acts
    // only on that same object.
    std::vector<std::optional<FileIdentity>> measured;
    const std::vector<MeasuredSize> sizes = SizeMeasurer::allocatedSizes(paths, {}, 0, &measured);
    for (std::size_t k = 0; k < positions.size() && k < sizes.size(); ++k) {
        items[positions[k]].size = sizes[k].bytes;
        items[positions[k]].offeredIdentity = measured[k];
    }
    // Covers items that got no identity from measuring, such as those that arrived with a size.
    // The simulator item stays without one.
    for (CleanupItem& item : items)
        if (!item.offeredIdentity && item.action == CleanupAction::deletePath)
            item.offeredIdentity = EntryLookup::lookAt(item.url.native());
    return items;
}

MeasureResult CleanupSession::measureNow() {
    MeasureResult result;
    // Read before the refusal check, so a refused home still gets its volume figures.
    if (const auto volume = volumeNow()) {
        result.freeBytes = volume->free;
        result.totalBytes = volume->total;
    }
    if (homeRefusal_) {
        result.refusal = homeRefusal_;
        return result;
    }
    result.regenerable = withSizes(catalog_.regenerableItems());
    // A newer result replaces the entry with the same id, while entries from earlier measures and
    // scans stay and can still be cleaned.
    for (const auto& item : result.regenerable) known_.insert_or_assign(item.id, item);
    return result;
}

std::future<MeasureResult> CleanupSession::measure() {
    return executor_->submit([this] { return measureNow(); });
}

namespace {

// Posts `done` with the result on `deliverOn`; a result nobody takes is dropped.
template <class T>
void deliver(quorvel::Executor& deliverOn, CleanupSession::Done<T> done, T result) {
    if (!done) return;
    // The result is moved into the posted task, so it does not depend on the executor that
    // produced it. deliverOn is held by reference and must live until the post is made.
    deliverOn.post([done = std::move(done), result = std::move(result)]() mutable { done(std::move(result)); });
}

}  // namespace

void CleanupSession::measure(quorvel::Executor& deliverOn, Done<MeasureResult> done) {
    executor_->submit(
        [this, &deliverOn, done = std::move(done)]() mutable { deliver(deliverOn, std::move(done), measureNow()); });
}

namespace {

// The top-level folders of `home` (hidden ones included, links, plain files
// and ".Trash" left out), largest first.
std::vector<FolderUsage> measureHomeFolders(const std::filesystem::path& home,
                                            const CleanupSession::CancelProbe& isCancelled) {
    std::vector<FolderUsage> usage;
    std::vector<std::string> names;
    for (std::string& name : FolderWalks::folderNames(home.native()))
        if (name != ".Trash") names.push_back(std::move(name));
    std::vector<std::filesystem::path> paths;
    for (const auto& name : names) paths.push_back(home / name);
    const auto sizes = SizeMeasurer::allocatedSizes(paths, isCancelled);
    // Names, paths and sizes share an index. The second bound drops folders for which no size came
    // back.
    for (std::size_t i = 0; i < paths.size() && i < sizes.size(); ++i)
        usage.push_back(FolderUsage{names[i], paths[i], sizes[i].bytes, sizes[i].unreadable});
    // The sort is stable, so folders of equal size keep the order in which folderNames returned
    // them.
    std::stable_sort(usage.begin(), usage.end(),
                     [](const FolderUsage& a, const FolderUsage& b) { return a.bytes > b.bytes; });
    return usage;
}

}  // namespace

std::future<std::vector<FolderUsage>> CleanupSession::homeUsage(CancelProbe isCancelled) {
    // Reads only the fixed home and touches no session state, so it runs on
    // an executor of its own: measuring a large home must not hold back a
    // measure, a scan or a clean queued behind it.
    return homeExecutor_->submit(
        [home = home_, refused = homeRefusal_.has_value(), stopping = stopping_, isCancelled = std::move(isCancelled)] {
            if (refused) return std::vector<FolderUsage>{};
            return measureHomeFolders(home, [&] { return stopping->load() || (isCancelled && isCancelled()); });
        });
}

void CleanupSession::homeUsage(quorvel::Executor& deliverOn, Done<std::vector<FolderUsage>> done,
                               CancelProbe isCancelled) {
    homeExecutor_->submit([home = home_, refused = homeRefusal_.has_value(), stopping = stopping_,
                           isCancelled = std::move(isCancelled), &deliverOn, done = std::move(done)]() mutable {
        std::vector<FolderUsage> usage;
        // A refused home still delivers an empty list, so a caller waiting for the callback gets
        // an answer.
        if (!refused)
            usage = measureHomeFolders(home, [&] { return stopping->load() || (isCancelled && isCancelled()); });
        deliver(deliverOn, std::move(done), std::move(usage));
    });
}

std::vector<CleanupItem> CleanupSession::scanNow(const CancelProbe& isCancelled) {
    if (homeRefusal_) return {};
    // The probe goes to the scanner only; sizing the items it returned does not consult it.
    std::vector<CleanupItem> items = withSizes(scanner_.scan(sources_.clock->wallNow(), isCancelled));
    for (const auto& item : items) known_.insert_or_assign(item.id, item);
    // Items without a size count as 0 and so sort last; ties keep the scanner's order.
    std::stable_sort(items.begin(), items.end(), [](const CleanupItem& a, const CleanupItem& b) {
        return a.size.value_or(0) > b.size.value_or(0);
    });
    return items;
}

std::future<std::vector<CleanupItem>> CleanupSession::scanPersonal(CancelProbe isCancelled) {
    return executor_->submit([this, isCancelled = std::move(isCancelled)] { return scanNow(isCancelled); });
}

void CleanupSession::scanPersonal(quorvel::Executor& deliverOn, Done<std::vector<CleanupItem>> done,
                                  CancelProbe isCancelled) {
    executor_->submit([this, &deliverOn, done = std::move(done), isCancelled = std::move(isCancelled)]() mutable {
        deliver(deliverOn, std::move(done), scanNow(isCancelled));
    });
}

CleanupApproval CleanupSession::approve(std::vector<std::string> ids) const {
    // Binds a fresh nonce, this session's identity and the exact id list together; consume later
    // checks all three.
    return CleanupApproval(secureRandomToken(), identity_, std::move(ids));
}

std::optional<std::string> CleanupSession::consume(const CleanupApproval& approval,
                                                   const std::vector<std::string>& ids) {
    // Checked first, so an approval from another session leaves no trace in usedApprovals_.
    if (approval.session() != identity_) return std::string("The approval came from another cleanup session.");
    if (usedApprovals_.count(approval.nonce())) return std::string("The approval was already used.");
    // Recorded before the ids are compared, so an attempt with the wrong list also uses up the
    // approval.
    usedApprovals_.insert(approval.nonce());
    // Order and repeats count: an approval for {"a", "b"} does not cover {"b", "a"}.
    if (approval.ids() != ids) return std::string("The items differ from the ones approved.");
    return std::nullopt;
}

CleanupReport CleanupSession::refusalReport(DeleteMode mode, std::string text) const {
    CleanupReport report;
    report.startedAt = sources_.clock->wallNow();
    report.finishedAt = sources_.clock->wallNow();
    report.requestedMode = mode;
    const auto volume = volumeNow();
    // One reading fills both fields, so a refused run reports 0 freed.
    report.freeBefore = report.freeAfter = volume ? volume->free : 0;
    report.refusal = std::move(text);
    return report;
}

namespace {

// The path an id names, for the report of an id that was never offered.
std::string pathInId(const std::string& id) {
    // rfind with position 0 matches only at the start: "dmg:/x/a.dmg" gives "/x/a.dmg". Ids
    // without either prefix give an empty path.
    for (const char* prefix : {"node_modules:", "dmg:"})
        if (id.rfind(prefix, 0) == 0) return id.substr(std::strlen(prefix));
    return "";
}

}  // namespace

CleanupReport CleanupSession::cleanNow(const std::vector<std::string>& ids, const CleanupApproval& approval,
                                       DeleteMode mode, const Progress& progress, const CancelProbe& isCancelled) {
    // Tested before consume, so a refused home does not use up the approval.
    if (homeRefusal_) return refusalReport(mode, *homeRefusal_);
    if (auto refusal = consume(approval, ids)) return refusalReport(mode, *refusal);

    std::vector<CleanupItem> items;
    std::vector<CleanupReport::Skipped> unknown;
    // An unknown id does not stop the run; it is reported as skipped and the others go on.
    for (const auto& id : ids) {
        const auto it = known_.find(id);
        if (it != known_.end())
            items.push_back(it->second);
        else
            unknown.push_back(CleanupReport::Skipped{id, pathInId(id), notOfferedReason});
    }
    std::vector<std::filesystem::path> allowedRoots;
    // The roots come from everything the session currently knows, not just from the ids in this
    // call.
    for (const auto& [id, item] : known_) allowedRoots.push_back(item.url);

    CleanupReport report = cleaner_.run(items, allowedRoots, mode, progress, isCancelled);
    report.skipped.insert(report.skipped.begin(), unknown.begin(), unknown.end());

    // Deleted items are forgotten, so cleaning the same id again reports it as not offered until a
    // new measure or scan finds it. The report carries no ids, so the match is by path and removes
    // all entries with that url. The simulator item stays, since its action does not delete its
    // url.
    for (const auto& deleted : report.deleted) {
        for (auto it = known_.begin(); it != known_.end();) {
            if (it->second.url.string() == deleted.path &&
                it->second.action != CleanupAction::deleteUnavailableSimulators)
                it = known_.erase(it);
            else
                ++it;
        }
    }
    return report;
}

std::future<CleanupReport> CleanupSession::clean(std::vector<std::string> ids, CleanupApproval approval,
                                                 DeleteMode mode, Progress progress, CancelProbe isCancelled) {
    return executor_->submit(
        [this, ids = std::move(ids), approval = std::move(approval), mode, progress = std::move(progress),
         isCancelled = std::move(isCancelled)] { return cleanNow(ids, approval, mode, progress, isCancelled); });
}

void CleanupSession::clean(std::vector<std::string> ids, CleanupApproval approval, DeleteMode mode,
                           quorvel::Executor& deliverOn, Done<CleanupReport> done, Progress progress,
                           CancelProbe isCancelled) {
    Progress posted;
    // An empty progress leaves posted empty, so cleanNow receives no callback to run.
    if (progress) {
        posted = [&deliverOn, progress = std::move(progress)](std::size_t position, const CleanupItem& item) {
            // The item is captured by value, because the reference may be gone by the time the
            // posted task runs.
            deliverOn.post([progress, position, item] { progress(position, item); });
        };
    }
    executor_->submit([this, ids = std::move(ids), approval = std::move(approval), mode, &deliverOn,
                       done = std::move(done), posted = std::move(posted),
                       isCancelled = std::move(isCancelled)]() mutable {
        // Progress posts are made while cleanNow runs and the result is posted afterwards, so an
        // executor that keeps order calls done last.
        deliver(deliverOn, std::move(done), cleanNow(ids, approval, mode, posted, isCancelled));
    });
}

}  // namespace brenlix
