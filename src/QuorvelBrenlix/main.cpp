#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "QuorvelBrenlix/Models/Environment.h"
#include "QuorvelBrenlix/Models/SuiteLaunch.h"
#include "QuorvelBrenlix/Services/DesktopLauncher.h"
#include "QuorvelBrenlix/Services/SnapshotCommand.h"

// The launcher: answers "--snapshot-json" and checks the options without
// loading any desktop library, then becomes the desktop program.
int main(int argc, char** argv) {
    std::vector<std::string> arguments(argv, argv + argc);
    brenlix::app::MainEntries entries;
    // The snapshot is written straight to its descriptor, so nothing is left
    // to flush: the kernel takes back the thousands of kept /proc descriptors
    // at exit for a fraction of closing them one by one.
    entries.snapshot = []() -> int { std::_Exit(brenlix::app::SnapshotCommand::run()); };
    entries.desktop = [&arguments](const brenlix::app::SuiteLaunch&) {
        return brenlix::app::execDesktopProgram(arguments, std::cerr);
    };
    return brenlix::app::runMain(arguments, brenlix::app::processEnvironment(), std::cerr, std::move(entries));
}
