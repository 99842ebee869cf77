#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace brenlix::app {

// One running application as the desktop knows it: a process and the
// installed entry it was started from (the entry's path stands for its
// bundle).
struct RunningApp {
    std::int32_t pid = 0;
    std::optional<std::string> bundlePath;
    bool operator==(const RunningApp&) const = default;
};

// The running applications, in the order the system lists them.
class RunningApps {
public:
    virtual ~RunningApps() = default;
    virtual std::vector<RunningApp> list() const = 0;
};

// Asks the top-level windows of a process to close, the way the window
// manager's close button does.
class WindowCloser {
public:
    virtual ~WindowCloser() = default;
    // How many windows were asked to close; 0 when the process has none
    // (or no display is reachable).
    virtual int closeWindowsOf(std::int32_t pid) = 0;
};

}  // namespace brenlix::app
