/*
 * Turns the command line and environment into the folders and defaults of one run, then starts the
 * snapshot or the desktop app. runMain returns early for a snapshot; otherwise it gathers the
 * permitted roots, has compute decide the values, installs a copy for the process and hands them
 * to the desktop entry. compute only checks a given folder, so claimFolder has to run before
 * anything is written there.
 */
#include "QuorvelBrenlix/Models/SuiteLaunch.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <mutex>
#include <ostream>

#include "BrenlixCore/Util/SuiteFolderArgument.h"
#include "Foundation/Log.h"
#include "QuorvelBrenlix/Models/FileUserDefaults.h"
#include "QuorvelBrenlix/Services/SnapshotCommand.h"

namespace brenlix::app {

// Relative or empty values are skipped: XDG_RUNTIME_DIR=/run/user/1000 with TMPDIR=tmp gives
// /run/user/1000, /tmp. The list is never empty.
std::vector<std::string> SuiteLaunch::temporaryRoots(const Environment& environment) {
    std::vector<std::string> roots;
    for (const char* name : {"XDG_RUNTIME_DIR", "TMPDIR"}) {
        if (auto value = environmentValue(environment, name); value && !value->empty() && value->front() == '/')
            roots.push_back(*value);
    }
    roots.push_back("/tmp");
    return roots;
}

std::string SuiteLaunch::realSuiteFolder() {
    return quorvel::suite::SuiteFolder::plain(quorvel::suite::SuiteFolder::realHome()).url().string();
}

namespace {

// Whether a domain's file can be kept where it belongs: the nearest existing
// folder on its path is a folder, and the file, if there, is a regular file
// of ours (the store leaves anything else alone and would keep nothing).
bool domainUsable(const FileUserDefaults& store) {
    // lstat does not follow a symbolic link, so a link in place of the file fails S_ISREG even
    // when its target is a regular file of ours.
    struct stat status {};
    if (::lstat(store.file().c_str(), &status) == 0) return S_ISREG(status.st_mode) && status.st_uid == ::geteuid();
    if (errno != ENOENT) return false;
    for (std::filesystem::path folder = store.file().parent_path();; folder = folder.parent_path()) {
        if (::stat(folder.c_str(), &status) == 0) return S_ISDIR(status.st_mode);
        if (errno != ENOENT) return false;  // ENOTDIR: a file on the way
        // The root, or an empty relative path, is its own parent; without this test the loop would
        // not end.
        if (folder == folder.parent_path()) return false;
    }
}

}  // namespace

std::variant<SuiteLaunch, std::string> SuiteLaunch::compute(const std::vector<std::string>& arguments,
                                                            const Environment& environment,
                                                            const std::vector<std::string>& roots,
                                                            const std::string& realFolder) {
    SuiteLaunch launch;
    const auto resolution = SuiteFolderArgument::resolve(arguments, roots, realFolder);
    if (resolution.problem) return resolution.problem->description();
    const auto option = std::find(arguments.begin(), arguments.end(), SuiteFolderArgument::name);
    if (resolution.folder) {
        // A shared temporary folder: what lies below it must be ours before
        // the suite writes there. Checked now, made later.
        if (!SuiteFolderArgument::check(*resolution.root, *resolution.folder))
            return SuiteFolderArgument::Problem::outsideTemporaryFolder(*std::next(option)).description();
        launch.folders.emplace_back(*resolution.folder);
        launch.folderRoot = resolution.root;
        launch.folderValue = *std::next(option);
    } else {
        launch.folders = quorvel::suite::SuiteFolder::reachable(std::nullopt);
    }
    // The presence of the option, not of a resolved folder, selects the QA domain.
    const bool qa = option != arguments.end();
    if (qa) {
        auto store = FileUserDefaults::shared(FileUserDefaults::qaDomain, environment);
        if (!store || !domainUsable(*store)) return std::string("the QA defaults domain is not available");
        launch.defaults = std::move(store);
    }
    launch.monitorDefaults = FileUserDefaults::shared(FileUserDefaults::standardDomain, environment);
    // Without the option both pointers share one store.
    if (!qa) launch.defaults = launch.monitorDefaults;
    return launch;
}

// Nothing means either that no claim was needed or that it succeeded; text comes back only on
// failure. The front folder is the one compute accepted against folderRoot.
std::optional<std::string> SuiteLaunch::claimFolder() const {
    if (!folderRoot || folders.empty()) return std::nullopt;
    if (SuiteFolderArgument::claim(*folderRoot, folders.front().url().string())) return std::nullopt;
    return SuiteFolderArgument::Problem::outsideTemporaryFolder(folderValue.value_or(std::string())).description();
}

namespace {
std::mutex currentMutex;
SuiteLaunch& currentSlot() {
    static SuiteLaunch launch;
    return launch;
}
bool installed = false;
}  // namespace

const SuiteLaunch& SuiteLaunch::current() {
    // The lock ends on return, so callers read the reference without it; they must come after
    // install, which assigns the slot only once.
    std::lock_guard lock(currentMutex);
    return currentSlot();
}

void SuiteLaunch::install(SuiteLaunch launch) {
    std::lock_guard lock(currentMutex);
    // A second call is dropped silently, so references from current() keep their values.
    if (installed) return;
    installed = true;
    currentSlot() = std::move(launch);
}

// A variable that is set but empty counts as absent.
bool isBusActivation(const Environment& environment) {
    for (const char* name : {"DBUS_STARTER_BUS_TYPE", "DBUS_STARTER_ADDRESS"})
        if (auto value = environmentValue(environment, name); value && !value->empty()) return true;
    return false;
}

bool applyLaunchRole(const Environment& environment) {
    if (!isBusActivation(environment)) return false;
    // The tray role is the app's only role here; nothing is switched but the log says what happened.
    static const quorvel::Logger log("com.quorvel.brenlix", "launch");
    log.info("Launched background-only (an intent): switched to the menu bar app role");
    return true;
}

int runMain(const std::vector<std::string>& arguments, const Environment& environment, std::ostream& err,
            MainEntries entries) {
    // Tested before the suite options, so a bad folder option does not stop a snapshot.
    if (std::find(arguments.begin(), arguments.end(), "--snapshot-json") != arguments.end())
        return entries.snapshot ? entries.snapshot() : SnapshotCommand::run();
    const std::string realFolder =
        entries.realSuiteFolder.empty() ? SuiteLaunch::realSuiteFolder() : entries.realSuiteFolder;
    const std::vector<std::string> roots =
        entries.temporaryRoots.empty() ? SuiteLaunch::temporaryRoots(environment) : entries.temporaryRoots;
    auto computed = SuiteLaunch::compute(arguments, environment, roots, realFolder);
    if (auto* line = std::get_if<std::string>(&computed)) {
        err << "QuorvelBrenlix: " << *line << '\n';
        err.flush();
        return 2;
    }
    // Copies, because launch below still reads computed; moving would leave it emptied.
    SuiteLaunch::install(std::get<SuiteLaunch>(computed));
    const SuiteLaunch& launch = std::get<SuiteLaunch>(computed);
    if (entries.desktop) return entries.desktop(launch);
    err << "QuorvelBrenlix: the desktop app is not built yet; use --snapshot-json\n";
    err.flush();
    return 2;
}

}  // namespace brenlix::app
