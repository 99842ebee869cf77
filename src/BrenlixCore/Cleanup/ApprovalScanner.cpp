#include "BrenlixCore/Cleanup/ApprovalScanner.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <set>

#include "BrenlixCore/Cleanup/SafetyPolicy.h"

namespace brenlix {

using quorvel::WallClock;

const std::array<ApprovalScanner::VMPath, 2> ApprovalScanner::vmPaths = {{
    {"docker-vm", "Docker Desktop VM", ".docker/desktop/vms",
     {"com.docker.backend", "com.docker.virtualization", "com.docker.hyperkit", "com.docker.vmnetd"}},
    {"colima-vm", "Colima VM", ".colima", {"colima", "limactl"}},
}};

ApprovalScanner::ApprovalScanner(std::filesystem::path homeFolder, const ProcessReader* reader)
    : home(std::move(homeFolder)), reader_(reader ? reader : &liveProcessReader()) {}

namespace {

std::string withoutTrailingSlash(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

std::string lastComponent(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

WallClock::time_point toTimePoint(const struct timespec& ts) {
    return WallClock::time_point(std::chrono::duration_cast<WallClock::duration>(
        std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec)));
}

struct Entry {
    std::string name;
    unsigned char type;
};

// The entries of an open folder, by name, "." and ".." left out.
std::vector<Entry> listEntries(int dirFd) {
    std::vector<Entry> entries;
    const int copy = ::fcntl(dirFd, F_DUPFD_CLOEXEC, 0);  // never inherited by a program started meanwhile
    if (copy < 0) return entries;
    DIR* dir = ::fdopendir(copy);
    if (!dir) {
        ::close(copy);
        return entries;
    }
    while (const dirent* e = ::readdir(dir)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
        entries.push_back({e->d_name, e->d_type});
    }
    ::closedir(dir);
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
    return entries;
}

struct NodeModulesWalk {
    const std::vector<std::string>& roots;
    const std::function<bool()>& isCancelled;
    int maxDepth;
    std::vector<std::string> found;  // paths below the given home
    bool stopped = false;

    // `shown` is the folder's path below the home as given, `real` the same
    // folder below the resolved home (the walk never follows a link).
    void walk(int dirFd, const std::string& shown, const std::string& real, int level) {
        for (const Entry& entry : listEntries(dirFd)) {
            if (isCancelled && isCancelled()) {
                stopped = true;
                return;
            }
            if (entry.name.front() == '.') continue;  // hidden, with everything below
            bool isFolder = entry.type == DT_DIR;
            if (entry.type == DT_UNKNOWN) {
                struct stat st {};
                if (::fstatat(dirFd, entry.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
                isFolder = S_ISDIR(st.st_mode);
            }
            if (!isFolder) continue;  // files and links
            if (level == 1 && entry.name == "Library") continue;
            // Application packages are single things, not project folders;
            // protected libraries and backups are refused by the policy anyway.
            if (entry.name.ends_with(".app") || NeverTouch::hasProtectedComponent(entry.name)) continue;
            const std::string realPath = real + "/" + entry.name;
            const std::string shownPath = shown + "/" + entry.name;
            const bool isProtected = std::any_of(roots.begin(), roots.end(),
                                                 [&](const std::string& root) { return isWithin(realPath, root); });
            if (isProtected) continue;
            if (entry.name == "node_modules") {
                found.push_back(shownPath);
                continue;
            }
            if (level >= maxDepth) continue;
            const int child = ::openat(dirFd, entry.name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (child < 0) continue;
            walk(child, shownPath, realPath, level + 1);
            ::close(child);
            if (stopped) return;
        }
    }
};

}  // namespace

std::vector<CleanupItem> ApprovalScanner::nodeModules(WallClock::time_point now,
                                                      const std::function<bool()>& isCancelled) const {
    const std::vector<std::string> roots = NeverTouch::roots(home);
    const std::string shownHome = withoutTrailingSlash(home.string());
    const std::string realHome = NeverTouch::resolvedHome(home);
    const int homeFd = ::open(shownHome.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (homeFd < 0) return {};
    NodeModulesWalk walk{roots, isCancelled, maxDepth, {}};
    walk.walk(homeFd, shownHome == "/" ? "" : shownHome, realHome == "/" ? "" : realHome, 1);
    ::close(homeFd);

    std::vector<CleanupItem> items;
    for (const std::string& folder : walk.found) {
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
    for (const char* relativePath : {"/.git/logs/HEAD", "/.git/index", "/.git", ""}) {
        struct stat st {};
        if (::stat((base + relativePath).c_str(), &st) == 0) return toTimePoint(st.st_mtim);
    }
    return std::nullopt;
}

std::string ApprovalScanner::relative(WallClock::time_point date, WallClock::time_point now) {
    const double seconds = std::chrono::duration<double>(now - date).count();
    const auto days = static_cast<long long>(seconds / 86400.0);  // toward zero
    if (days < 1) return "today";
    if (days == 1) return "yesterday";
    return std::to_string(days) + " days ago";
}

std::vector<CleanupItem> ApprovalScanner::virtualMachines() const {
    std::set<std::string> running;
    for (const std::int32_t pid : reader_->allPIDs())
        if (const auto info = reader_->bsdInfo(pid)) running.insert(info->name);

    std::vector<CleanupItem> items;
    const std::string base = withoutTrailingSlash(home.string());
    for (const VMPath& row : vmPaths) {
        const std::string folder = base + "/" + std::string(row.relative);
        struct stat st {};
        if (::stat(folder.c_str(), &st) != 0) continue;
        CleanupItem item;
        item.id = row.id;
        item.title = row.title;
        item.detail = "Deleting removes all images, containers and volumes.";
        item.url = folder;
        item.kind = CleanupKind::personal;
        item.action = CleanupAction::deletePath;
        for (const std::string_view process : row.processes) {
            if (running.count(std::string(process))) {
                item.blockedReason = std::string(row.title) + " is running \u2014 quit it first";
                break;
            }
        }
        items.push_back(std::move(item));
    }
    return items;
}

std::vector<CleanupItem> ApprovalScanner::duplicateInstallers() const {
    const std::string downloads = withoutTrailingSlash(home.string()) + "/Downloads";
    const int dirFd = ::open(downloads.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) return {};
    struct Candidate {
        std::string name;
        std::uint64_t size;
        WallClock::time_point date;
        FileIdentity identity;
    };
    std::vector<Candidate> candidates;
    for (const Entry& entry : listEntries(dirFd)) {
        if (entry.name.front() == '.') continue;
        const auto dot = entry.name.rfind('.');
        if (dot == std::string::npos || dot == 0) continue;
        std::string extension = entry.name.substr(dot + 1);
        std::transform(extension.begin(), extension.end(), extension.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (extension != "dmg") continue;
        struct stat st {};
        if (::fstatat(dirFd, entry.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (!S_ISREG(st.st_mode) || st.st_size < 1) continue;
        candidates.push_back({entry.name, static_cast<std::uint64_t>(st.st_size), toTimePoint(st.st_mtim),
                              FileIdentity{st.st_dev, st.st_ino, false, false}});
    }
    ::close(dirFd);

    // Groups of equal size, in listing order.
    std::vector<std::vector<const Candidate*>> groups;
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
                return *std::find_if(group.begin(), group.end(), [&](const Candidate* c) { return c->name == name; });
            };
            const Candidate* kept = candidateOf(cluster.front());
            for (std::size_t i = 1; i < cluster.size(); ++i) {
                const Candidate* next = candidateOf(cluster[i]);
                if (next->date == kept->date) {
                    if (next->name < kept->name) kept = next;
                } else if (kept->date < next->date) {
                    kept = next;
                }
            }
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
    std::vector<CleanupItem> items = nodeModules(now, isCancelled);
    for (auto& item : virtualMachines()) items.push_back(std::move(item));
    for (auto& item : duplicateInstallers()) items.push_back(std::move(item));
    return items;
}

std::vector<std::vector<std::filesystem::path>> ApprovalScanner::identicalClusters(
    const std::vector<std::filesystem::path>& files) {
    std::vector<std::vector<std::filesystem::path>> clusters;
    for (const auto& file : files) {
        auto cluster = std::find_if(clusters.begin(), clusters.end(),
                                    [&](const auto& c) { return bytesEqual(c.front(), file); });
        if (cluster == clusters.end())
            clusters.push_back({file});
        else
            cluster->push_back(file);
    }
    return clusters;
}

namespace {

constexpr std::size_t kChunk = 1048576;

// Fills `buffer` as far as the file allows; the byte count, or -1 on error.
long long readChunk(int fd, char* buffer) {
    std::size_t filled = 0;
    while (filled < kChunk) {
        const ssize_t n = ::read(fd, buffer + filled, kChunk - filled);
        if (n < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        if (n == 0) break;
        filled += static_cast<std::size_t>(n);
    }
    return static_cast<long long>(filled);
}

bool isRegular(int fd) {
    struct stat st {};
    return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

bool ApprovalScanner::bytesEqual(int fdA, int fdB) {
    if (fdA < 0 || fdB < 0 || !isRegular(fdA) || !isRegular(fdB)) return false;
    if (::lseek(fdA, 0, SEEK_SET) != 0 || ::lseek(fdB, 0, SEEK_SET) != 0) return false;
    auto a = std::make_unique<char[]>(kChunk);
    auto b = std::make_unique<char[]>(kChunk);
    for (;;) {
        const long long na = readChunk(fdA, a.get());
        const long long nb = readChunk(fdB, b.get());
        if (na < 0 || nb < 0) return false;
        if (na != nb || std::memcmp(a.get(), b.get(), static_cast<std::size_t>(na)) != 0) return false;
        if (na == 0) return true;
    }
}

bool ApprovalScanner::bytesEqual(const std::filesystem::path& a, const std::filesystem::path& b) {
    constexpr int flags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    const int fdA = ::open(a.c_str(), flags);
    const int fdB = ::open(b.c_str(), flags);
    const bool equal = bytesEqual(fdA, fdB);
    if (fdA >= 0) ::close(fdA);
    if (fdB >= 0) ::close(fdB);
    return equal;
}

}  // namespace brenlix
