#include "QuorvelBrenlix/Services/SnapshotCommand.h"

#include "BrenlixCore/Monitor/MonitorEngine.h"
#include "BrenlixCore/Monitor/SnapshotJson.h"

#include "Foundation/JsonWriter.h"

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <string>
#include <string_view>

namespace brenlix::app {
namespace {

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

int fail(int errFd, std::string_view what, std::string_view reason) {
    std::string line = "QuorvelBrenlix: ";
    line += what;
    line += ": ";
    line += reason;
    line += '\n';
    writeAll(errFd, line);
    return 1;
}

// One second on the clock that keeps counting while the machine sleeps. The
// deadline is absolute, so a signal that interrupts the sleep costs nothing:
// the rest of the second is slept.
void sleepOneSecond() {
    timespec until{};
    ::clock_gettime(CLOCK_BOOTTIME, &until);
    until.tv_sec += 1;
    while (::clock_nanosleep(CLOCK_BOOTTIME, TIMER_ABSTIME, &until, nullptr) == EINTR) {
    }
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
    if (!writeAll(outFd, text)) return fail(errFd, "could not write the snapshot", std::strerror(errno));
    return 0;
}

int SnapshotCommand::run() {
    // A closed reader must show as a failed write and status 1, not as a
    // silent death by signal.
    std::signal(SIGPIPE, SIG_IGN);
    MonitorSnapshot second;
    {
        // The engine works on its own thread; this one only waits.
        MonitorEngine engine;
        engine.snapshot().get();
        sleepOneSecond();
        second = engine.snapshot().get();
    }
    return write(second, STDOUT_FILENO, STDERR_FILENO);
}

}  // namespace brenlix::app
