/*
 * Decides at startup which folders and defaults the process works with, and then starts the right
 * entry. The snapshot command is split off before any of this. Otherwise the arguments are
 * resolved against the permitted temporary roots, and the outcome is either a launch description
 * or a line of text saying why not. A good launch is installed once for the whole process before
 * the desktop entry runs, so code started from there can read it through current().
 */
#include "QuorvelBrenlix/Services/SuiteLaunch.h"

#include "BrenlixCore/Util/SuiteFolderArgument.h"
#include "QuorvelBrenlix/Models/FileUserDefaults.h"
#include "QuorvelBrenlix/Services/SnapshotCommand.h"

#include <algorithm>
#include <mutex>
#include <ostream>

namespace brenlix::app {

std::vector<std::string> SuiteLaunch::temporaryRoots(const Environment& environment) {
    std::vector<std::string> roots;
    for (const char* name : {"XDG_RUNTIME_DIR", "TMPDIR"}) {
        // Unset, empty and relative values are skipped: "tmp" is dropped, "/run/user/1000" is
        // kept. "/tmp" is added in any case, so the list is never empty.
        if (auto value = environmentValue(environment, name); value && !value->empty() && value->front() == '/')
            roots.push_back(*value);
    }
    roots.push_back("/tmp");
    return roots;
}

std::string SuiteLaunch::realSuiteFolder() {
    return quorvel::suite::SuiteFolder::plain(quorvel::suite::SuiteFolder::realHome()).url().string();
}

std::variant<SuiteLaunch, std::string> SuiteLaunch::compute(const std::vector<std::string>& arguments,
                                                            const Environment& environment,
                                                            const std::vector<std::string>& roots,
                                                            const std::string& realFolder) {
    SuiteLaunch launch;
    const auto resolution = SuiteFolderArgument::resolve(arguments, roots, realFolder);
    if (resolution.problem) return resolution.problem->description();
    if (resolution.folder) {
        // A shared temporary folder: what lies below it must be ours before
        // the suite writes there.
        if (!SuiteFolderArgument::claim(*resolution.root, *resolution.folder)) {
            // The message quotes the argument as it was typed after the option, not the resolved
            // folder.
            const auto it = std::find(arguments.begin(), arguments.end(), SuiteFolderArgument::name);
            return SuiteFolderArgument::Problem::outsideTemporaryFolder(*std::next(it)).description();
        }
        launch.folders.emplace_back(*resolution.folder);
    } else {
        launch.folders = quorvel::suite::SuiteFolder::reachable(std::nullopt);
    }
    const bool qa = std::find(arguments.begin(), arguments.end(), SuiteFolderArgument::name) != arguments.end();
    launch.defaults =
        FileUserDefaults::shared(qa ? FileUserDefaults::qaDomain : FileUserDefaults::standardDomain, environment);
    // Missing defaults stop only a QA launch. An ordinary launch goes on with `defaults` null, so
    // its users must allow for that.
    if (!launch.defaults) {
        if (qa) return std::string("the QA defaults domain is not available");
    }
    return launch;
}

namespace {
std::mutex currentMutex;
// Built on first use, and both callers hold currentMutex when they come here.
SuiteLaunch& currentSlot() {
    static SuiteLaunch launch;
    return launch;
}
// Guarded by currentMutex. Once set, later installs are dropped, so the first launch stands for
// the life of the process.
bool installed = false;
}  // namespace

// Before install() this gives a default-built launch. The lock covers the lookup, not later reads
// through the reference.
const SuiteLaunch& SuiteLaunch::current() {
    std::lock_guard lock(currentMutex);
    return currentSlot();
}

void SuiteLaunch::install(SuiteLaunch launch) {
    std::lock_guard lock(currentMutex);
    if (installed) return;
    installed = true;
    currentSlot() = std::move(launch);
}

int runMain(const std::vector<std::string>& arguments, const Environment& environment, std::ostream& err,
            MainEntries entries) {
    // Comes first, so a snapshot neither claims a folder nor opens the defaults, and bad suite
    // arguments cannot stop it.
    if (std::find(arguments.begin(), arguments.end(), "--snapshot-json") != arguments.end())
        return entries.snapshot ? entries.snapshot() : SnapshotCommand::run();
    // Empty fields in `entries` stand for the real folder and roots; filled ones replace them.
    const std::string realFolder = entries.realSuiteFolder.empty() ? SuiteLaunch::realSuiteFolder()
                                                                   : entries.realSuiteFolder;
    const std::vector<std::string> roots =
        entries.temporaryRoots.empty() ? SuiteLaunch::temporaryRoots(environment) : entries.temporaryRoots;
    auto computed = SuiteLaunch::compute(arguments, environment, roots, realFolder);
    if (auto* line = std::get_if<std::string>(&computed)) {
        err << "QuorvelBrenlix: " << *line << '\n';
        err.flush();
        return 2;
    }
    // Installs a copy, because the desktop entry below is given the launch held in `computed`.
    SuiteLaunch::install(std::get<SuiteLaunch>(computed));
    const SuiteLaunch& launch = std::get<SuiteLaunch>(computed);
    if (entries.desktop) return entries.desktop(launch);
    err << "QuorvelBrenlix: the desktop app is not built yet; use --snapshot-json\n";
    err.flush();
    return 2;
}

}  // namespace brenlix::app
