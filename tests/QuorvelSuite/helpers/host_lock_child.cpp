// A suite member as far as the host lock goes, started by the host lock tests.
//
//   host_lock_child hold <lock file>...
//       takes the locks, prints "held", then obeys lines on standard input:
//       "check" prints "held" or "lost" after HostLock::check(), "release"
//       releases and prints "released"; end of input exits.
//   host_lock_child turn <marker file> <lock file>
//       takes the lock, creates the marker exclusively (a marker already
//       there means two holders at once: prints "overlap", exits 3), prints
//       "holding" and keeps both until a line comes on standard input, then
//       removes the marker, releases, prints "done" and exits 0.

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <future>
#include <iostream>
#include <string>
#include <vector>

#include "QuorvelSuite/HostLock.h"

namespace {

void say(const char* line) {
    std::string text = std::string(line) + "\n";
    ssize_t ignored = ::write(STDOUT_FILENO, text.data(), text.size());
    (void)ignored;
}

int hold(std::vector<std::string> paths) {
    quorvel::suite::HostLock lock(std::move(paths));
    std::promise<void> acquired;
    lock.start([&acquired] { acquired.set_value(); });
    acquired.get_future().wait();
    say("held");
    std::string command;
    while (std::getline(std::cin, command)) {
        if (command == "check") {
            say(lock.check() ? "held" : "lost");
        } else if (command == "release") {
            lock.release();
            say("released");
        }
    }
    return 0;
}

int turn(const std::string& marker, const std::string& path) {
    quorvel::suite::HostLock lock(path);
    std::promise<void> acquired;
    lock.start([&acquired] { acquired.set_value(); });
    acquired.get_future().wait();
    int fd = ::open(marker.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        say(errno == EEXIST ? "overlap" : "marker failed");
        return 3;
    }
    ::close(fd);
    // Held until the test has seen every other contender wait on the lock,
    // so a second holder, if the lock let one in, finds the marker.
    say("holding");
    std::string go;
    std::getline(std::cin, go);
    ::unlink(marker.c_str());
    lock.release();
    say("done");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 3 && std::strcmp(argv[1], "hold") == 0) {
        return hold(std::vector<std::string>(argv + 2, argv + argc));
    }
    if (argc == 4 && std::strcmp(argv[1], "turn") == 0) return turn(argv[2], argv[3]);
    std::fprintf(stderr, "usage: host_lock_child hold <lock>... | turn <marker> <lock>\n");
    return 2;
}
