#include "QuorvelBrenlix/Services/HeadlessOutput.h"

#include "Foundation/Linux/FileDescriptor.h"

#include <signal.h>
#include <time.h>

#include <cerrno>

namespace brenlix::app::headless {

void ignoreBrokenPipe() { ::signal(SIGPIPE, SIG_IGN); }

void sleepOneSecond() {
    // The deadline is absolute, so a signal that interrupts the sleep costs
    // nothing: the rest of the second is slept.
    timespec until{};
    ::clock_gettime(CLOCK_BOOTTIME, &until);
    until.tv_sec += 1;
    while (::clock_nanosleep(CLOCK_BOOTTIME, TIMER_ABSTIME, &until, nullptr) == EINTR) {
    }
}

bool writeAll(int fd, std::string_view bytes, std::string* reason) {
    const int result = quorvel::linuxio::writeAll(fd, bytes);
    if (result < 0 && reason) *reason = quorvel::linuxio::errnoText(-result);
    return result >= 0;
}

}  // namespace brenlix::app::headless
