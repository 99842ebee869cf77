/*
 * Turns termination signals into bytes on a non-blocking pipe that a main loop can watch.
 * install() makes the pipe and swaps the handlers in, onSignal writes the signal's number, take()
 * reads one back and uninstall() undoes it all. The pipe ends, saved handlers and `installed` are
 * process-wide; the mutex covers install() and uninstall(), not fd() or take().
 */
#include "QuorvelBrenlix/Services/Linux/QuitSignals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <mutex>

#include "Foundation/Linux/FileDescriptor.h"

namespace brenlix::app {
namespace {

constexpr int quitSignals[] = {SIGTERM, SIGINT, SIGHUP};

std::atomic<int> writeEnd{-1};
int readEnd = -1;
struct sigaction previous[3];
std::mutex installMutex;
QuitSignals* installed = nullptr;

void onSignal(int number) {
    // write() may change errno under the interrupted code, so the old value is put back at the
    // end.
    const int saved = errno;
    const int fd = writeEnd.load();
    if (fd >= 0) {
        const unsigned char byte = static_cast<unsigned char>(number);
        // A full pipe already holds enough requests; the byte may be dropped.
        (void)!::write(fd, &byte, 1);
    }
    errno = saved;
}

}  // namespace

QuitSignals* QuitSignals::install() {
    std::lock_guard lock(installMutex);
    if (installed) return installed;
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return nullptr;
    quorvel::linuxio::UniqueFd readOwned(ends[0]);  // until the handlers are in place
    quorvel::linuxio::UniqueFd writeOwned(ends[1]);
    // Both ends are set before the first handler goes in, so an early signal already finds the
    // pipe.
    readEnd = ends[0];
    writeEnd.store(ends[1]);
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int i = 0; i < 3; ++i) {
        if (::sigaction(quitSignals[i], &action, &previous[i]) != 0) {
            // Only the handlers before i were replaced: a failure at i = 2 restores SIGTERM and
            // SIGINT.
            for (int j = 0; j < i; ++j) ::sigaction(quitSignals[j], &previous[j], nullptr);
            readEnd = -1;
            writeEnd.store(-1);
            return nullptr;
        }
    }
    readOwned.release();
    writeOwned.release();
    static QuitSignals instance;
    installed = &instance;
    return installed;
}

void QuitSignals::uninstall() {
    std::lock_guard lock(installMutex);
    if (!installed) return;
    // Handlers go back before the pipe closes, so later signals no longer reach onSignal.
    for (int i = 0; i < 3; ++i) ::sigaction(quitSignals[i], &previous[i], nullptr);
    // The ends are plain ints: the signal handler reads the write end from
    // an atomic, which a UniqueFd cannot be.
    const int fd = writeEnd.exchange(-1);
    ::close(fd);
    ::close(readEnd);
    readEnd = -1;
    installed = nullptr;
}

int QuitSignals::fd() const {
    return readEnd;
}

std::optional<int> QuitSignals::take() {
    unsigned char byte = 0;
    for (;;) {
        const ssize_t n = ::read(readEnd, &byte, 1);
        if (n == 1) return static_cast<int>(byte);
        // An interrupted read is tried again; an empty pipe fails with EAGAIN and ends as nothing.
        if (n < 0 && errno == EINTR) continue;
        return std::nullopt;
    }
}

}  // namespace brenlix::app
