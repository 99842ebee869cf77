#include <iostream>
#include <string>
#include <vector>

#include "QuorvelBrenlix/Models/Environment.h"
#include "QuorvelBrenlix/Models/SuiteLaunch.h"
#include "QuorvelBrenlix/Services/DesktopLauncher.h"

// The launcher: answers "--snapshot-json" and checks the options without
// loading any desktop library, then becomes the desktop program.
int main(int argc, char** argv) {
    std::vector<std::string> arguments(argv, argv + argc);
    brenlix::app::MainEntries entries;
    entries.desktop = [&arguments](const brenlix::app::SuiteLaunch&) {
        return brenlix::app::execDesktopProgram(arguments, std::cerr);
    };
    return brenlix::app::runMain(arguments, brenlix::app::processEnvironment(), std::cerr, std::move(entries));
}
