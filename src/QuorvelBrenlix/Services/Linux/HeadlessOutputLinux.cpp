#include <signal.h>
#include <time.h>

#include <cerrno>

#include "Foundation/Linux/FileDescriptor.h"
#include "QuorvelBrenlix/Services/HeadlessOutput.h"

namespace brenlix::app::headless {

void ignoreBrokenPipe() {
    ::signal(SIGPIPE, SIG_IGN);
}

void sleepOneSecond() {
    // The deadline is absolute, so a signal that interrupts the sleep costs
    // nothing: the rest of the second is slept.
    timespec until{};
    ::clock_gettime(CLOCK_BOOTTIME, &until);
    until.tv_sec += 1;
    while (::clock_nanosleep(CLOCK_BOOTTIME, TIMER_ABSTIME, &until, nullptr) == EINTR) {}
}

std::optional<std::string> writeAll(int fd, std::string_view bytes) {
    const int result = quorvel::linuxio::writeAll(fd, bytes);
    if (result < 0) return quorvel::linuxio::errnoText(-result);
    return std::nullopt;
}

}  // namespace brenlix::app::headless
