#include "QuorvelBrenlix/Services/SnapshotCommand.h"

#include <exception>
#include <string>
#include <string_view>

#include "BrenlixCore/Monitor/MonitorEngine.h"
#include "BrenlixCore/Monitor/SnapshotJson.h"
#include "QuorvelBrenlix/Services/HeadlessOutput.h"

namespace brenlix::app {
namespace {

int fail(int errFd, std::string_view what, std::string_view reason) {
    std::string line = "QuorvelBrenlix: ";
    line += what;
    line += ": ";
    line += reason;
    line += '\n';
    // Nothing is left to tell a failed report to.
    (void)headless::writeAll(errFd, line);
    return 1;
}

}  // namespace

int SnapshotCommand::write(const MonitorSnapshot& snapshot, int outFd, int errFd) {
    std::string text;
    try {
        text = encodeSnapshot(snapshot);
    } catch (const std::exception& error) {
        return fail(errFd, "could not encode the snapshot", error.what());
    }
    text += '\n';
    if (const auto problem = headless::writeAll(outFd, text))
        return fail(errFd, "could not write the snapshot", *problem);
    return 0;
}

int SnapshotCommand::run() {
    // A closed reader must show as a failed write and status 1, not as a
    // silent death by signal.
    headless::ignoreBrokenPipe();
    MonitorSnapshot second;
    {
        // The engine works on its own thread; this one only waits.
        MonitorEngine engine;
        // Only the second snapshot is printed: the first one's work is its
        // baselines.
        engine.prime().get();
        headless::sleepOneSecond();
        second = engine.snapshot().get();
    }
    return write(second, headless::standardOutput, headless::standardError);
}

}  // namespace brenlix::app
