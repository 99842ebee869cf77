#pragma once

#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "QuorvelBrenlix/Models/Environment.h"
#include "QuorvelBrenlix/Models/UserDefaults.h"
#include "QuorvelSuite/SuiteFolder.h"

namespace brenlix::app {

// The suite folders and the suite participant's defaults of this run,
// decided from the command line before anything is created.
struct SuiteLaunch {
    std::vector<quorvel::suite::SuiteFolder> folders;
    std::shared_ptr<UserDefaults> defaults;

    // Where a "--suite-folder" may point: $XDG_RUNTIME_DIR, $TMPDIR (each
    // when absolute), then /tmp.
    static std::vector<std::string> temporaryRoots(const Environment& environment);
    // The real suite folder, the one the suite layer uses.
    static std::string realSuiteFolder();

    // The values for `arguments`, or the one line (without "QuorvelBrenlix: "
    // and line feed) that ends the process with status 2. A folder given by
    // "--suite-folder" is made ours (see SuiteFolderArgument::claim).
    static std::variant<SuiteLaunch, std::string> compute(const std::vector<std::string>& arguments,
                                                          const Environment& environment,
                                                          const std::vector<std::string>& temporaryRoots,
                                                          const std::string& realFolder);

    // The values of this process, set once by runMain; empty before.
    static const SuiteLaunch& current();
    static void install(SuiteLaunch launch);
};

struct MainEntries {
    // "--snapshot-json": answers the exit status. Default: the snapshot command.
    std::function<int()> snapshot;
    // The desktop app, given the suite values; answers the exit status.
    // Default: one line saying the desktop app is not built, status 2.
    std::function<int(const SuiteLaunch&)> desktop;
    // Default: SuiteLaunch::realSuiteFolder().
    std::string realSuiteFolder;
    // Default: SuiteLaunch::temporaryRoots(environment).
    std::vector<std::string> temporaryRoots;
};

// The program: "--snapshot-json" first, else the suite values (a bad option
// prints one line on `err` and answers 2), then the desktop app.
int runMain(const std::vector<std::string>& arguments, const Environment& environment, std::ostream& err,
            MainEntries entries = {});

}  // namespace brenlix::app
