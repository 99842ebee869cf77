/*
 * Maps processes to installed apps through three tables. A refresh rereads the cgroup tree into a
 * table from pid to app id each time, but rebuilds the two desktop entry tables, by id and by
 * program path, only when none were built yet or the folder timestamps differ from those of the
 * last build. A lookup does no file access: it tries the pid's unit first and falls back to the
 * executable path. Refresh must therefore come before the lookups that rely on it, and as no lock
 * guards the tables, the two must not overlap.
 */
#include "BrenlixCore/Monitor/Linux/LinuxAppDirectory.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <climits>
#include <cstdlib>
#include <set>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "BrenlixCore/Monitor/DesktopEntry.h"
#include "Foundation/Linux/FileDescriptor.h"

namespace brenlix {
namespace {

namespace linuxio = quorvel::linuxio;
using linuxio::UniqueFd;

constexpr std::size_t entryLimit = 1 << 20;  // a desktop entry larger than this is not one
constexpr int unitDepthLimit = 12;
constexpr int entryDepthLimit = 8;

// Programs that start another program named in their arguments: an entry that
// starts through one of them does not make every process of it that app.
const std::set<std::string_view> launchers = {"env", "sh",   "bash", "dash", "zsh",
                                              "ksh", "fish", "csh",  "tcsh", "flatpak"};

std::vector<std::string> splitList(const char* value) {
    std::vector<std::string> out;
    if (value == nullptr) return out;
    std::string_view rest(value);
    while (!rest.empty()) {
        const std::size_t colon = rest.find(':');
        const std::string_view part = rest.substr(0, colon);
        // Only absolute folders count; a relative one would depend on where
        // the program was started.
        if (!part.empty() && part.front() == '/') out.emplace_back(part);
        if (colon == std::string_view::npos) break;
        rest.remove_prefix(colon + 1);
    }
    return out;
}

// Links are resolved because lookups compare whole path strings: a program reached through a link
// is filed under its target.
std::optional<std::string> realPath(const std::string& path) {
    char buffer[PATH_MAX];
    if (::realpath(path.c_str(), buffer) == nullptr) return std::nullopt;
    return std::string(buffer);
}

bool isExecutableFile(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// Entries are often links (Flatpak exports every app's entry as one), so
// links are followed; only a regular file of sane size is read.
std::optional<std::string> readSmallFile(int dirFd, const std::string& name) {
    // O_NONBLOCK keeps the open of a FIFO with such a name from waiting for a writer; the type
    // check then turns it away. That check uses the open descriptor, so it concerns the very file
    // that is read.
    const UniqueFd fd(linuxio::openAt(dirFd, name.c_str(), O_RDONLY | O_NONBLOCK));
    if (!fd) return std::nullopt;
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    std::string text;
    bool truncated = false;
    if (linuxio::readUpTo(fd.get(), entryLimit, text, &truncated) < 0 || truncated) return std::nullopt;
    return text;
}

bool isFolder(int dirFd, const linuxio::DirEntry& entry) {
    if (entry.type == DT_DIR) return true;
    // Some file systems leave the type unknown in a listing, and only then is a stat needed. A
    // link is not a folder here, whatever it points at, which keeps the walks from following links
    // into loops.
    if (entry.type != DT_UNKNOWN) return false;
    struct stat info {};
    return ::fstatat(dirFd, entry.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(info.st_mode);
}

class LinuxAppDirectory final : public AppDirectory {
public:
    explicit LinuxAppDirectory(LinuxAppDirectoryOptions options) : options_(std::move(options)) {}

    void refresh() override {
        readUnits();
        // Stamps are taken before the index is built, so a change made during the build shows up
        // as a difference at the next refresh.
        const std::vector<Stamp> stamps = folderStamps();
        if (!indexed_ || stamps != stamps_) {
            buildIndex();
            stamps_ = stamps;
            indexed_ = true;
        }
    }

    std::optional<InstalledApp> appOf(std::int32_t pid,
                                      const std::optional<std::string>& executablePath) const override {
        if (const auto unit = unitApps_.find(pid); unit != unitApps_.end()) {
            if (const auto app = byId_.find(unit->second); app != byId_.end()) return app->second;
        }
        if (!executablePath) return std::nullopt;
        std::string_view path = *executablePath;
        // A program replaced on disk while it runs (an upgrade) is still that program.
        if (path.ends_with(" (deleted)")) path.remove_suffix(10);
        if (const auto app = byProgram_.find(std::string(path)); app != byProgram_.end()) return app->second;
        return std::nullopt;
    }

private:
    struct Stamp {
        std::string folder;
        std::int64_t seconds = 0;
        std::int64_t nanoseconds = 0;
        bool operator==(const Stamp&) const = default;
    };

    std::vector<Stamp> folderStamps() const {
        std::vector<Stamp> stamps;
        for (const std::string& data : options_.dataFolders) {
            const std::string folder = data + "/applications";
            struct stat info {};
            // A missing folder adds no stamp, so its appearing or vanishing changes the list and
            // with it the comparison in refresh.
            if (::stat(folder.c_str(), &info) != 0) continue;
            stamps.push_back({folder, info.st_mtim.tv_sec, info.st_mtim.tv_nsec});
        }
        return stamps;
    }

    // The hierarchy that names units: the unified one, else systemd's own.
    std::string unitHierarchy() const {
        const std::string& root = options_.cgroupRoot;
        struct stat info {};
        if (::stat((root + "/cgroup.controllers").c_str(), &info) == 0) return root;
        for (const char* named : {"/unified", "/systemd"}) {
            if (::stat((root + named + "/cgroup.procs").c_str(), &info) == 0) return root + named;
        }
        return {};
    }

    // Which app unit each process of the users' managers runs in.
    void readUnits() {
        // Cleared first, so a process that ended or moved does not keep its old app; when no
        // hierarchy is found the table stays empty.
        unitApps_.clear();
        const std::string hierarchy = unitHierarchy();
        if (hierarchy.empty()) return;
        const UniqueFd users(linuxio::openAt(AT_FDCWD, (hierarchy + "/user.slice").c_str(), O_RDONLY | O_DIRECTORY));
        if (users) walkUnits(users.get(), nullptr, 0);
    }

    // Members are read before the depth test, so a group at the limit still has its own processes
    // recorded while its subgroups are left out. `app` points at an id held by an enclosing call,
    // which outlives the recursion; null means no app unit has been met on the way down.
    void walkUnits(int dirFd, const std::string* app, int depth) {
        if (app) readMembers(dirFd, *app);
        if (depth >= unitDepthLimit) return;
        std::vector<linuxio::DirEntry> entries;
        if (linuxio::listEntries(dirFd, entries) < 0) return;
        for (const linuxio::DirEntry& entry : entries) {
            if (!isFolder(dirFd, entry)) continue;
            const UniqueFd child(linuxio::openAt(dirFd, entry.name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW));
            if (!child) continue;
            // The nearest enclosing app unit is the process's.
            const std::optional<std::string> id = applicationIdOfUnit(entry.name);
            walkUnits(child.get(), id ? &*id : app, depth + 1);
        }
    }

    void readMembers(int dirFd, const std::string& app) {
        const UniqueFd fd(linuxio::openAt(dirFd, "cgroup.procs", O_RDONLY));
        if (!fd) return;
        std::string text;
        if (linuxio::readWhole(fd.get(), text) < 0) return;
        std::string_view rest(text);
        while (!rest.empty()) {
            const std::size_t end = rest.find('\n');
            const std::string_view line = rest.substr(0, end);
            rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
            std::int32_t pid = 0;
            const auto [ptr, ec] = std::from_chars(line.data(), line.data() + line.size(), pid);
            // The kernel writes 0 for a process outside the reader's PID namespace; such a line,
            // or one that is not wholly a number, is skipped.
            if (ec == std::errc() && ptr == line.data() + line.size() && pid > 0) unitApps_[pid] = app;
        }
    }

    void buildIndex() {
        byId_.clear();
        byProgram_.clear();
        // One set spans all data folders, so an id found in an earlier folder shadows the same id
        // in later ones.
        std::set<std::string> seenIds;
        for (const std::string& data : options_.dataFolders) {
            const std::string folder = data + "/applications";
            const UniqueFd fd(linuxio::openAt(AT_FDCWD, folder.c_str(), O_RDONLY | O_DIRECTORY));
            if (fd) indexFolder(fd.get(), folder, "", seenIds, 0);
        }
    }

    // Desktop file ids are the path below applications/ with "/" read as "-";
    // the first folder that has an id holds it, even when its entry is hidden.
    void indexFolder(int dirFd, const std::string& folder, const std::string& prefix, std::set<std::string>& seenIds,
                     int depth) {
        std::vector<linuxio::DirEntry> entries;
        if (linuxio::listEntries(dirFd, entries) < 0) return;
        for (const linuxio::DirEntry& entry : entries) {
            if (isFolder(dirFd, entry)) {
                if (depth >= entryDepthLimit) continue;
                const UniqueFd child(linuxio::openAt(dirFd, entry.name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW));
                if (child)
                    indexFolder(child.get(), folder + "/" + entry.name, prefix + entry.name + "-", seenIds, depth + 1);
                continue;
            }
            const std::string_view name = entry.name;
            if (!name.ends_with(".desktop") || name.size() == 8) continue;
            // With the prefix "kde-", the file "maps.desktop" gets the id "kde-maps"; 8 is the
            // length of ".desktop", and a file named only that was skipped above.
            const std::string id = prefix + std::string(name.substr(0, name.size() - 8));
            // Claimed before the file is read, so even an unreadable or malformed entry shadows
            // later ones with its id.
            if (!seenIds.insert(id).second) continue;
            const auto text = readSmallFile(dirFd, entry.name);
            if (!text) continue;
            addEntry(id, folder + "/" + entry.name, *text);
        }
    }

    void addEntry(const std::string& id, const std::string& path, std::string_view text) {
        const auto entry = DesktopEntry::parse(text);
        if (!entry || entry->string("Type") != "Application" || entry->boolean("Hidden")) return;
        const auto name = entry->string("Name");
        if (!name || name->empty()) return;
        InstalledApp app{id, path, *name, entry->string("Icon")};
        if (app.icon && app.icon->empty()) app.icon.reset();
        byId_.emplace(id, app);
        // The id table is already filled at this point: an entry that is not displayed or runs in
        // a terminal can still be found through its unit, but not through its executable.
        if (entry->boolean("NoDisplay") || entry->boolean("Terminal")) return;
        // TryExec names a file to check for, not the command that is run, so it skips the launcher
        // test: an app started as "env foo" with a TryExec of foo is still filed under foo.
        if (const auto tryExec = entry->string("TryExec")) addProgram(*tryExec, app, false);
        if (const auto exec = entry->string("Exec")) {
            const auto arguments = DesktopEntry::execArguments(*exec);
            if (arguments && !arguments->empty()) addProgram(arguments->front(), app, true);
        }
    }

    void addProgram(const std::string& program, const InstalledApp& app, bool startsIt) {
        const auto resolved = resolve(program);
        if (!resolved) return;
        if (startsIt) {
            const std::size_t slash = resolved->rfind('/');
            // realpath gives an absolute path, so a slash is found and the file name starts right
            // after it. The name tested is the link's target: with sh linked to dash, "dash" is
            // looked up.
            if (launchers.contains(std::string_view(*resolved).substr(slash + 1))) return;
        }
        // The first entry that names a program keeps it.
        byProgram_.emplace(*resolved, app);
    }

    std::optional<std::string> resolve(const std::string& program) const {
        if (program.empty()) return std::nullopt;
        if (program.find('/') != std::string::npos) {
            // A relative path containing a slash is refused, since it would depend on the working
            // directory; only a bare name goes on to the folder search, where the first executable
            // match wins.
            if (program.front() != '/' || !isExecutableFile(program)) return std::nullopt;
            return realPath(program);
        }
        for (const std::string& folder : options_.searchPath) {
            const std::string candidate = folder + "/" + program;
            if (isExecutableFile(candidate)) return realPath(candidate);
        }
        return std::nullopt;
    }

    LinuxAppDirectoryOptions options_;
    std::unordered_map<std::int32_t, std::string> unitApps_;
    std::unordered_map<std::string, InstalledApp> byId_;
    // Keyed by the resolved path of the executable.
    std::unordered_map<std::string, InstalledApp> byProgram_;
    std::vector<Stamp> stamps_;
    // Makes the first refresh build the index even when both stamp lists are empty.
    bool indexed_ = false;
};

}  // namespace

LinuxAppDirectoryOptions appDirectoryOptionsFromEnvironment() {
    LinuxAppDirectoryOptions options;
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    // A relative or empty XDG_DATA_HOME counts as unset, so HOME is tried next; with neither
    // usable there is no personal folder. It goes in first, which gives its entries precedence
    // over the system folders.
    if (dataHome && dataHome[0] == '/') {
        options.dataFolders.emplace_back(dataHome);
    } else if (const char* home = std::getenv("HOME"); home && home[0] == '/') {
        options.dataFolders.push_back(std::string(home) + "/.local/share");
    }
    std::vector<std::string> dataDirs = splitList(std::getenv("XDG_DATA_DIRS"));
    // Also taken when the variable is set but holds no absolute folder.
    if (dataDirs.empty()) dataDirs = {"/usr/local/share", "/usr/share"};
    options.dataFolders.insert(options.dataFolders.end(), dataDirs.begin(), dataDirs.end());
    options.searchPath = splitList(std::getenv("PATH"));
    if (options.searchPath.empty()) options.searchPath = {"/usr/local/bin", "/usr/bin", "/bin"};
    return options;
}

std::shared_ptr<AppDirectory> makeLinuxAppDirectory(LinuxAppDirectoryOptions options) {
    return std::make_shared<LinuxAppDirectory>(std::move(options));
}

std::shared_ptr<AppDirectory> makeSystemAppDirectory() {
    return makeLinuxAppDirectory(appDirectoryOptionsFromEnvironment());
}

}  // namespace brenlix
