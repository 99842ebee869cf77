#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "BrenlixCore/Monitor/AppGroup.h"
#include "QuorvelBrenlix/Services/ProcessIdentity.h"
#include "QuorvelBrenlix/Services/RunningApps.h"

namespace brenlix::app {

// The running application behind an app group, as found at one moment: the
// quit request later checks that the pid still names this very process.
struct QuitTarget {
    std::int32_t pid = 0;
    std::string bundlePath;
    linuxproc::ProcessIdentity identity;
    bool operator==(const QuitTarget&) const = default;
};

// Finds the running application of an app group and asks it to quit
// politely: its windows get the window manager's close request; only an app
// without windows gets SIGTERM, through a pidfd. Main thread only.
class AppQuitter {
public:
    enum class Outcome {
        windowsAsked,    // its windows were asked to close
        terminateSent,   // SIGTERM, for an app without windows
        notSameProcess,  // gone, or the pid now names another process
        refused,         // this program itself, or pid 1
        failed,          // the signal could not be sent
    };

    // `windows` may be null (no display): every quit is then a SIGTERM.
    AppQuitter(const RunningApps& apps, WindowCloser* windows, std::string procRoot = "/proc");

    // The first listed application whose standardised entry path equals the
    // group's, preferring one whose pid is among the group's; nothing for a
    // group without a bundle path or when none runs.
    std::optional<QuitTarget> runningApplication(const AppGroup& group) const;
    // Whether a quit may be offered: not this program, not pid 1.
    bool canQuit(const QuitTarget& target) const;
    Outcome quit(const QuitTarget& target) const;

    // "." and ".." resolved, no trailing "/".
    static std::string standardPath(const std::string& path);

private:
    const RunningApps& apps_;
    WindowCloser* windows_;
    std::string procRoot_;
};

}  // namespace brenlix::app
