/*
 * Builds offers from three places in the home folder: project node_modules folders,
 * virtual-machine folders and byte-identical installer files in Downloads. Each pass fills
 * CleanupItem records of kind personal, and scan joins them in that order. The node_modules pass
 * collects paths during the walk and dates the projects afterwards. The installer pass narrows by
 * extension, then size, then content, so file contents are compared only within a group of equal
 * size. The records also carry what Cleaner::run checks again later, such as a blocked reason or
 * the copy that must remain.
 */
#include "BrenlixCore/Cleanup/ApprovalScanner.h"

#include <algorithm>
#include <set>

#include "BrenlixCore/Cleanup/FolderWalks.h"
#include "BrenlixCore/Cleanup/SafetyPolicy.h"

namespace brenlix {

using quorvel::WallClock;

// Each row gives the id, title, folder below home and the process names that block it. Both ids
// end in "-vm", the suffix Cleaner::run looks for before it asks which machines are running, so a
// new row needs that ending too.
const std::array<ApprovalScanner::VMPath, 2> ApprovalScanner::vmPaths = {{
    {"docker-vm",
     "Docker Desktop VM",
     ".docker/desktop/vms",
     {"com.docker.backend", "com.docker.virtualization", "com.docker.hyperkit", "com.docker.vmnetd"}},
    {"colima-vm", "Colima VM", ".colima", {"colima", "limactl"}},
}};

// The reader is kept as a plain pointer and is not owned, so one passed in must outlive the
// scanner.
ApprovalScanner::ApprovalScanner(std::filesystem::path homeFolder, const ProcessReader* reader)
        : home(std::move(homeFolder)), reader_(reader ? reader : &liveProcessReader()) {}

namespace {

// A lone "/" survives: "/home/a//" becomes "/home/a", while "/" stays as it is.
std::string withoutTrailingSlash(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

std::string lastComponent(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::vector<CleanupItem> ApprovalScanner::nodeModules(WallClock::time_point now,
                                                      const std::function<bool()>& isCancelled) const {
    const std::vector<std::string> roots = NeverTouch::roots(home);
    const std::string shownHome = withoutTrailingSlash(home.string());
    const std::string realHome = NeverTouch::resolvedHome(home);
    // Two spellings of home are kept: the shown one for paths in the items, the resolved one for
    // comparison with the protected roots. The walk's relative paths are appended directly, so a
    // home of "/" becomes an empty base to avoid a doubled slash.
    const std::string shownBase = shownHome == "/" ? "" : shownHome;
    const std::string realBase = realHome == "/" ? "" : realHome;
    std::vector<std::string> found;
    const bool started = FolderWalks::walk(shownHome, [&](const FolderWalks::WalkEntry& entry) {
        using Step = FolderWalks::Step;
        // Asked at each visited entry, so a cancel takes effect in the middle of a long walk.
        if (isCancelled && isCancelled()) return Step::stop;
        if (entry.name.front() == '.') return Step::pass;  // hidden, with everything below
        if (!entry.isFolder) return Step::pass;            // files and links
        // Only the Library directly below home is passed over; a project folder of that name
        // deeper down is still searched.
        if (entry.level == 1 && entry.name == "Library") return Step::pass;
        // Application packages are single things, not project folders;
        // protected libraries and backups are refused by the policy anyway.
        if (entry.name.ends_with(".app") || NeverTouch::hasProtectedComponent(entry.name)) return Step::pass;
        // The walk never follows a link, so below the resolved home the
        // folder's real path is the same relative path.
        const std::string realPath = realBase + entry.relative;
        // Tested before the name, so a node_modules folder inside a protected root is never
        // collected.
        if (std::any_of(roots.begin(), roots.end(), [&](const std::string& root) { return isWithin(realPath, root); }))
            return Step::pass;
        // Passing instead of entering keeps nested folders out: for
        // web/node_modules/x/node_modules only the outer one is listed, and deleting it covers the
        // inner one.
        if (entry.name == "node_modules") {
            found.push_back(shownBase + entry.relative);
            return Step::pass;
        }
        // The name test comes first, so with maxDepth 6 a node_modules at level 6 is still found,
        // while other folders at level 6 are not entered.
        return entry.level >= maxDepth ? Step::pass : Step::enter;
    });
    if (!started) return {};

    std::vector<CleanupItem> items;
    for (const std::string& folder : found) {
        // The path is cut at its last slash: "/home/a/web/node_modules" gives the project
        // "/home/a/web" and the title "web".
        const std::string project = folder.substr(0, folder.rfind('/'));
        const auto activity = lastActivity(project);
        CleanupItem item;
        item.id = "node_modules:" + folder;
        item.title = lastComponent(project);
        item.detail = "node_modules \u2014 reinstall with your package manager.";
        item.url = folder;
        item.kind = CleanupKind::personal;
        item.action = CleanupAction::deletePath;
        if (activity) {
            const double age = std::chrono::duration<double>(now - *activity).count();
            // With the default window of 2592000 seconds, a project touched 29 days ago is active
            // and one touched exactly 30 days ago is not. A date in the future gives a negative
            // age and counts as active.
            item.isActive = age < activeWindow;
            item.note = "Last activity " + relative(*activity, now);
        } else {
            item.isActive = false;
            item.note = "Last activity unknown";
        }
        items.push_back(std::move(item));
    }
    return items;
}

std::optional<WallClock::time_point> ApprovalScanner::lastActivity(const std::filesystem::path& project) const {
    const std::string base = withoutTrailingSlash(project.string());
    // The first path with a readable time wins, not the newest one. Git's own records come before
    // the project folder, which is the empty last entry and also serves projects without a .git.
    for (const char* relativePath : {"/.git/logs/HEAD", "/.git/index", "/.git", ""})
        if (auto modified = FolderWalks::modificationTime(base + relativePath)) return modified;
    return std::nullopt;
}

std::string ApprovalScanner::relative(WallClock::time_point date, WallClock::time_point now) {
    const double seconds = std::chrono::duration<double>(now - date).count();
    // Counts full spans of 24 hours, not calendar days: 23 hours give 0 and "today", 47 hours give
    // 1 and "yesterday", 48 hours give "2 days ago". A date in the future also reads "today".
    const auto days = static_cast<long long>(seconds / 86400.0);  // toward zero
    if (days < 1) return "today";
    if (days == 1) return "yesterday";
    return std::to_string(days) + " days ago";
}

std::vector<CleanupItem> ApprovalScanner::virtualMachines() const {
    // Names are gathered once, so the table rows below need only set lookups.
    std::set<std::string> running;
    for (const std::int32_t pid : reader_->allPIDs())
        if (const auto info = reader_->bsdInfo(pid)) running.insert(info->name);

    std::vector<CleanupItem> items;
    const std::string base = withoutTrailingSlash(home.string());
    for (const VMPath& row : vmPaths) {
        const std::string folder = base + "/" + std::string(row.relative);
        if (!EntryLookup::existsFollowingLinks(folder)) continue;
        CleanupItem item;
        item.id = row.id;
        item.title = row.title;
        item.detail = "Deleting removes all images, containers and volumes.";
        item.url = folder;
        item.kind = CleanupKind::personal;
        item.action = CleanupAction::deletePath;
        for (const std::string_view process : row.processes) {
            if (running.count(std::string(process))) {
                // A running machine is still listed, but blocked. Cleaner::run skips such an item,
                // and Cleaner::runningVirtualMachines recognises running machines by this same
                // field. One matching process is enough.
                item.blockedReason = std::string(row.title) + " is running \u2014 quit it first";
                break;
            }
        }
        items.push_back(std::move(item));
    }
    return items;
}

bool ApprovalScanner::isInstallerImageExtension(const std::string& lowerCased) {
    // The disk images and packages installers come as on Linux, and the
    // Mac's disk image.
    static constexpr const char* kInstallerImages[] = {"dmg", "iso", "img", "appimage", "deb", "rpm"};
    return std::any_of(std::begin(kInstallerImages), std::end(kInstallerImages),
                       [&](const char* known) { return lowerCased == known; });
}

std::vector<CleanupItem> ApprovalScanner::duplicateInstallers() const {
    const std::string downloads = withoutTrailingSlash(home.string()) + "/Downloads";
    const auto listing = FolderWalks::files(downloads);
    if (!listing) return {};
    struct Candidate {
        std::string name;
        std::uint64_t size;
        WallClock::time_point date;
        FileIdentity identity;
    };
    std::vector<Candidate> candidates;
    for (const FolderWalks::FileEntry& entry : *listing) {
        if (entry.name.front() == '.') continue;
        const auto dot = entry.name.rfind('.');
        if (dot == std::string::npos || dot == 0) continue;
        std::string extension = entry.name.substr(dot + 1);
        // The cast to unsigned char matters because std::tolower is undefined for negative values,
        // which bytes outside ASCII can give as plain char.
        std::transform(extension.begin(), extension.end(), extension.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (!isInstallerImageExtension(extension)) continue;
        // Empty files are left out, since they would all count as identical to each other.
        if (!entry.regular || entry.size < 1) continue;
        candidates.push_back({entry.name, entry.size, entry.modified, entry.identity});
    }

    // Groups of equal size, in listing order.
    std::vector<std::vector<const Candidate*>> groups;
    // The groups hold pointers into candidates, so that vector must not grow or be reordered from
    // here on.
    for (const Candidate& candidate : candidates) {
        auto group = std::find_if(groups.begin(), groups.end(),
                                  [&](const auto& g) { return g.front()->size == candidate.size; });
        if (group == groups.end())
            groups.push_back({&candidate});
        else
            group->push_back(&candidate);
    }

    std::vector<CleanupItem> items;
    for (const auto& group : groups) {
        if (group.size() < 2) continue;
        std::vector<std::filesystem::path> paths;
        for (const Candidate* c : group) paths.push_back(downloads + "/" + c->name);
        for (const auto& cluster : identicalClusters(paths)) {
            if (cluster.size() < 2) continue;
            auto candidateOf = [&](const std::filesystem::path& path) {
                const std::string name = path.filename().string();
                // The result is dereferenced without an end check because each path was built from
                // a name in this same group, and names within one folder are unique.
                return *std::find_if(group.begin(), group.end(), [&](const Candidate* c) { return c->name == name; });
            };
            const Candidate* kept = candidateOf(cluster.front());
            for (std::size_t i = 1; i < cluster.size(); ++i) {
                const Candidate* next = candidateOf(cluster[i]);
                // The newest copy is kept, and on equal dates the name that sorts first. If a.dmg
                // and b.dmg share a date, a.dmg stays; if b.dmg is newer, b.dmg stays.
                if (next->date == kept->date) {
                    if (next->name < kept->name) kept = next;
                } else if (kept->date < next->date) {
                    kept = next;
                }
            }
            // Every copy but the kept one becomes an item, so three identical files give two
            // items.
            for (const auto& path : cluster) {
                const Candidate* c = candidateOf(path);
                if (c == kept) continue;
                CleanupItem item;
                item.id = "dmg:" + path.string();
                item.title = c->name;
                item.detail = "Byte-identical to " + kept->name + ", which is kept.";
                item.url = path;
                item.kind = CleanupKind::personal;
                item.action = CleanupAction::deletePath;
                item.size = c->size;
                item.note = "Duplicate of " + kept->name;
                // Lets Cleaner::run confirm, just before deleting, that the kept copy still exists
                // and still has the same bytes.
                item.requiresExisting = std::filesystem::path(downloads + "/" + kept->name);
                item.offeredIdentity = c->identity;
                items.push_back(std::move(item));
            }
        }
    }
    std::stable_sort(items.begin(), items.end(),
                     [](const CleanupItem& a, const CleanupItem& b) { return a.title < b.title; });
    return items;
}

std::vector<CleanupItem> ApprovalScanner::scan(WallClock::time_point now,
                                               const std::function<bool()>& isCancelled) const {
    // The cancel probe goes to the folder walk only; the other two passes run to their end.
    std::vector<CleanupItem> items = nodeModules(now, isCancelled);
    for (auto& item : virtualMachines()) items.push_back(std::move(item));
    for (auto& item : duplicateInstallers()) items.push_back(std::move(item));
    return items;
}

std::vector<std::vector<std::filesystem::path>> ApprovalScanner::identicalClusters(
    const std::vector<std::filesystem::path>& files) {
    std::vector<std::vector<std::filesystem::path>> clusters;
    // Comparing with the first file of each cluster is enough, because byte equality carries over
    // to the rest. For A, B and a copy of A the result is {A, copy} and {B}. An unreadable file
    // matches nothing and ends up in a cluster of its own.
    for (const auto& file : files) {
        auto cluster =
            std::find_if(clusters.begin(), clusters.end(), [&](const auto& c) { return bytesEqual(c.front(), file); });
        if (cluster == clusters.end())
            clusters.push_back({file});
        else
            cluster->push_back(file);
    }
    return clusters;
}

}  // namespace brenlix
