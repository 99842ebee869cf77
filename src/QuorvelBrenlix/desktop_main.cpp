// The desktop program the launcher becomes: the same options, checked
// again, then the desktop app.
#include <iostream>
#include <string>
#include <vector>

#include "QuorvelBrenlix/Models/Environment.h"
#include "QuorvelBrenlix/Models/SuiteLaunch.h"
#include "QuorvelBrenlix/Shell/Linux/DesktopApp.h"

int main(int argc, char** argv) {
    std::vector<std::string> arguments(argv, argv + argc);
    brenlix::app::MainEntries entries;
    entries.desktop = [&arguments](const brenlix::app::SuiteLaunch& launch) {
        return brenlix::app::runDesktopApp(launch, arguments, std::cerr);
    };
    return brenlix::app::runMain(arguments, brenlix::app::processEnvironment(), std::cerr, std::move(entries));
}
