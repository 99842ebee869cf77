#include "BrenlixCore/Cleanup/CleanupSession.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "BrenlixCore/Cleanup/DiskSpace.h"
#include "BrenlixCore/Cleanup/HomeFolder.h"
#include "BrenlixCore/Cleanup/SizeMeasurer.h"

namespace brenlix {

using quorvel::WallClock;

CleanupApproval::Token secureRandomToken() {
    std::uint64_t words[2] = {0, 0};
    auto* bytes = reinterpret_cast<unsigned char*>(words);
    std::size_t filled = 0;
    while (filled < sizeof words) {
        const ssize_t n = ::getrandom(bytes + filled, sizeof words - filled, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            // Approvals must not be guessable: without a secure source there
            // is no safe way on.
            std::abort();
        }
        filled += static_cast<std::size_t>(n);
    }
    return CleanupApproval::Token{words[0], words[1]};
}

std::uint64_t MeasureResult::regenerableBytes() const {
    std::uint64_t sum = 0;
    for (const auto& item : regenerable) sum += item.size.value_or(0);
    return sum;
}

namespace {

std::filesystem::path currentUserHome() {
    // No entry in the database: "/" offers nothing and refuses every clean.
    return HomeFolder::fromPasswordDatabase().value_or(std::filesystem::path("/"));
}

std::uint64_t freeBytesNow() {
    const auto volume = DiskSpace::dataVolume();
    return volume ? volume->free : 0;
}

}  // namespace

CleanupSession::CleanupSession(std::shared_ptr<FileOperations> fileOperations)
    : CleanupSession(currentUserHome(), std::move(fileOperations)) {}

CleanupSession::CleanupSession(std::filesystem::path home, std::shared_ptr<FileOperations> fileOperations)
    : home_(std::move(home)),
      homeRefusal_(HomeFolder::refusal(home_)),
      catalog_(home_),
      scanner_(home_),
      cleaner_(home_, SafetyPolicy(home_), std::move(fileOperations)),
      identity_(secureRandomToken()),
      homeExecutor_(std::make_unique<quorvel::SerialExecutor>()),
      executor_(std::make_unique<quorvel::SerialExecutor>()) {}

CleanupSession::~CleanupSession() {
    stopping_->store(true);
    executor_.reset();
    homeExecutor_.reset();
}

std::vector<CleanupItem> CleanupSession::withSizes(std::vector<CleanupItem> items) const {
    std::vector<std::size_t> positions;
    std::vector<std::filesystem::path> paths;
    for (std::size_t i = 0; i < items.size(); ++i) {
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
    for (CleanupItem& item : items)
        if (!item.offeredIdentity && item.action == CleanupAction::deletePath)
            item.offeredIdentity = EntryLookup::lookAt(item.url.native());
    return items;
}

std::future<MeasureResult> CleanupSession::measure() {
    return executor_->submit([this] {
        MeasureResult result;
        if (const auto volume = DiskSpace::dataVolume()) {
            result.freeBytes = volume->free;
            result.totalBytes = volume->total;
        }
        if (homeRefusal_) return result;
        result.regenerable = withSizes(catalog_.regenerableItems());
        for (const auto& item : result.regenerable) known_.insert_or_assign(item.id, item);
        return result;
    });
}

namespace {

// The top-level folders of `home` (hidden ones included, links, plain files
// and ".Trash" left out), largest first.
std::vector<FolderUsage> measureHomeFolders(const std::filesystem::path& home,
                                            const CleanupSession::CancelProbe& isCancelled) {
    std::vector<FolderUsage> usage;
    const int fd = ::open(home.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return usage;
    std::vector<std::string> names;
    if (DIR* dir = ::fdopendir(fd)) {
        while (const dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (name == "." || name == ".." || name == ".Trash") continue;
            struct stat st {};
            if (::fstatat(::dirfd(dir), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
            if (S_ISDIR(st.st_mode)) names.push_back(name);  // links are not folders here
        }
        ::closedir(dir);
    } else {
        ::close(fd);
    }
    std::sort(names.begin(), names.end());
    std::vector<std::filesystem::path> paths;
    for (const auto& name : names) paths.push_back(home / name);
    const auto sizes = SizeMeasurer::allocatedSizes(paths, isCancelled);
    for (std::size_t i = 0; i < paths.size() && i < sizes.size(); ++i)
        usage.push_back(FolderUsage{names[i], paths[i], sizes[i].bytes, sizes[i].unreadable});
    std::stable_sort(usage.begin(), usage.end(),
                     [](const FolderUsage& a, const FolderUsage& b) { return a.bytes > b.bytes; });
    return usage;
}

}  // namespace

std::future<std::vector<FolderUsage>> CleanupSession::homeUsage(CancelProbe isCancelled) {
    // Reads only the fixed home and touches no session state, so it runs on
    // an executor of its own: measuring a large home must not hold back a
    // measure, a scan or a clean queued behind it.
    return homeExecutor_->submit([home = home_, refused = homeRefusal_.has_value(), stopping = stopping_,
                                  isCancelled = std::move(isCancelled)] {
        if (refused) return std::vector<FolderUsage>{};
        return measureHomeFolders(home, [&] { return stopping->load() || (isCancelled && isCancelled()); });
    });
}

std::future<std::vector<CleanupItem>> CleanupSession::scanPersonal(CancelProbe isCancelled) {
    return executor_->submit([this, isCancelled = std::move(isCancelled)] {
        if (homeRefusal_) return std::vector<CleanupItem>{};
        std::vector<CleanupItem> items = withSizes(scanner_.scan(WallClock::now(), isCancelled));
        for (const auto& item : items) known_.insert_or_assign(item.id, item);
        std::stable_sort(items.begin(), items.end(), [](const CleanupItem& a, const CleanupItem& b) {
            return a.size.value_or(0) > b.size.value_or(0);
        });
        return items;
    });
}

CleanupApproval CleanupSession::approve(std::vector<std::string> ids) const {
    return CleanupApproval(secureRandomToken(), identity_, std::move(ids));
}

std::optional<std::string> CleanupSession::consume(const CleanupApproval& approval,
                                                   const std::vector<std::string>& ids) {
    if (approval.session() != identity_) return std::string("The approval came from another cleanup session.");
    if (usedApprovals_.count(approval.nonce())) return std::string("The approval was already used.");
    usedApprovals_.insert(approval.nonce());
    if (approval.ids() != ids) return std::string("The items differ from the ones approved.");
    return std::nullopt;
}

CleanupReport CleanupSession::refusalReport(DeleteMode mode, std::string text) const {
    CleanupReport report;
    report.startedAt = WallClock::now();
    report.finishedAt = WallClock::now();
    report.requestedMode = mode;
    report.freeBefore = report.freeAfter = freeBytesNow();
    report.refusal = std::move(text);
    return report;
}

namespace {

// The path an id names, for the report of an id that was never offered.
std::string pathInId(const std::string& id) {
    for (const char* prefix : {"node_modules:", "dmg:"})
        if (id.rfind(prefix, 0) == 0) return id.substr(std::strlen(prefix));
    return "";
}

}  // namespace

std::future<CleanupReport> CleanupSession::clean(std::vector<std::string> ids, CleanupApproval approval,
                                                 DeleteMode mode, Progress progress, CancelProbe isCancelled) {
    return executor_->submit([this, ids = std::move(ids), approval = std::move(approval), mode,
                              progress = std::move(progress), isCancelled = std::move(isCancelled)] {
        if (homeRefusal_) return refusalReport(mode, *homeRefusal_);
        if (auto refusal = consume(approval, ids)) return refusalReport(mode, *refusal);

        std::vector<CleanupItem> items;
        std::vector<CleanupReport::Skipped> unknown;
        for (const auto& id : ids) {
            const auto it = known_.find(id);
            if (it != known_.end())
                items.push_back(it->second);
            else
                unknown.push_back(CleanupReport::Skipped{id, pathInId(id), notOfferedReason});
        }
        std::vector<std::filesystem::path> allowedRoots;
        for (const auto& [id, item] : known_) allowedRoots.push_back(item.url);

        CleanupReport report = cleaner_.run(items, allowedRoots, mode, progress, isCancelled);
        report.skipped.insert(report.skipped.begin(), unknown.begin(), unknown.end());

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
    });
}

}  // namespace brenlix
