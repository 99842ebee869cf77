#pragma once

#include "BrenlixCore/Monitor/MonitorSnapshot.h"

namespace brenlix::app {

// The headless "--snapshot-json" command.
struct SnapshotCommand {
    // Takes the baselines of a priming pass, waits one second, takes the snapshot and
    // writes it as JSON and a newline to standard output. Returns the exit
    // status: 0, or 1 when the snapshot could not be encoded or written
    // (after one line on standard error).
    static int run();

    // Encodes `snapshot` and writes it and a newline to `outFd`; on failure
    // writes one "QuorvelBrenlix: " line to `errFd` and returns 1.
    static int write(const MonitorSnapshot& snapshot, int outFd, int errFd);
};

}  // namespace brenlix::app
