#pragma once

#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "QuorvelBrenlix/Models/Environment.h"
#include "QuorvelBrenlix/Models/UserDefaults.h"
#include "QuorvelSuite/SuiteFolder.h"

namespace brenlix::app {

// The suite folders and the defaults of this run, decided from the command
// line before anything is created.
struct SuiteLaunch {
    std::vector<quorvel::suite::SuiteFolder> folders;
    // The suite participant's own preferences: the QA domain under
    // "--suite-folder", else the standard one.
    std::shared_ptr<UserDefaults> defaults;
    // The monitor's settings: always the standard domain.
    std::shared_ptr<UserDefaults> monitorDefaults;
    // A "--suite-folder" folder is only checked here; it is made once the
    // start is known to go on (claimFolder).
    std::optional<std::string> folderRoot;   // the temporary root that accepted it
    std::optional<std::string> folderValue;  // the value as given

    // Where a "--suite-folder" may point: $XDG_RUNTIME_DIR, $TMPDIR (each
    // when absolute), then /tmp.
    static std::vector<std::string> temporaryRoots(const Environment& environment);
    // The real suite folder, the one the suite layer uses.
    static std::string realSuiteFolder();

    // The values for `arguments`, or the one line (without "QuorvelBrenlix: "
    // and line feed) that ends the process with status 2. Creates nothing.
    static std::variant<SuiteLaunch, std::string> compute(const std::vector<std::string>& arguments,
                                                          const Environment& environment,
                                                          const std::vector<std::string>& temporaryRoots,
                                                          const std::string& realFolder);

    // Makes the "--suite-folder" folder ours (SuiteFolderArgument::claim);
    // nothing to do without the option. The line that ends the start when
    // the folder cannot be made.
    std::optional<std::string> claimFolder() const;

    // The values of this process, set once by runMain; empty before.
    static const SuiteLaunch& current();
    static void install(SuiteLaunch launch);
};

// The launch step. A start by D-Bus activation (the bus sets
// DBUS_STARTER_BUS_TYPE or DBUS_STARTER_ADDRESS) is the background-only start
// of a desktop action: the app takes its usual tray role and logs one line
// (category "launch"). Answers whether it was such a start.
bool isBusActivation(const Environment& environment);
bool applyLaunchRole(const Environment& environment);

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
