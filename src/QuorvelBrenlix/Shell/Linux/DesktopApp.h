#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace brenlix::app {

struct SuiteLaunch;

// The desktop app: asks a running instance to reopen and ends (status 0),
// else builds the app in one main-loop turn and runs the event loop until
// the app quits. Without a display it says so in one line on `err` and
// answers 2, as for any start it refuses.
int runDesktopApp(const SuiteLaunch& launch, const std::vector<std::string>& arguments, std::ostream& err);

}  // namespace brenlix::app
