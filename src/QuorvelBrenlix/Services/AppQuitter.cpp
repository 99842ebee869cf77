/*
 * Finds the running process behind an app group and asks it to quit without hitting a different
 * process that has taken over its pid. runningApplication() records the pid together with the
 * process identity, and quit() later compares that identity with a fresh reading. Closing windows
 * is tried first, with SIGTERM as the fallback.
 */
#include "QuorvelBrenlix/Services/AppQuitter.h"

#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include "Foundation/Linux/FileDescriptor.h"
#include "Foundation/Log.h"

namespace brenlix::app {
namespace {

const quorvel::Logger& log() {
    static const quorvel::Logger logger("com.quorvel.brenlix", "quit");
    return logger;
}

int openPidfd(pid_t pid) {
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
}

int sendSignal(int pidfd, int signal) {
    return static_cast<int>(::syscall(SYS_pidfd_send_signal, pidfd, signal, nullptr, 0));
}

}  // namespace

AppQuitter::AppQuitter(const RunningApps& apps, WindowCloser* windows, std::string procRoot)
        : apps_(apps), windows_(windows), procRoot_(std::move(procRoot)) {}

std::string AppQuitter::standardPath(const std::string& path) {
    // Works on the text alone, so symbolic links are not followed. "/opt/x/../tool/" normalises to
    // "/opt/tool/" and then loses its slash to give "/opt/tool"; the size check keeps a bare "/"
    // intact.
    std::string text = std::filesystem::path(path).lexically_normal().string();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return text;
}

std::optional<QuitTarget> AppQuitter::runningApplication(const AppGroup& group) const {
    if (!group.bundlePath) return std::nullopt;
    const std::string wanted = standardPath(*group.bundlePath);
    std::optional<RunningApp> found;
    for (const RunningApp& app : apps_.list()) {
        if (!app.bundlePath || standardPath(*app.bundlePath) != wanted) continue;
        const bool member = std::find(group.pids.begin(), group.pids.end(), app.pid) != group.pids.end();
        // A pid from the group settles the search at once. Otherwise the first app with the same
        // path is kept as a fallback while the loop looks on for a member.
        if (member) {
            found = app;
            break;
        }
        if (!found) found = app;
    }
    if (!found) return std::nullopt;
    const auto identity = linuxproc::readProcessIdentity(procRoot_, found->pid);
    // Without an identity quit() would have nothing to compare, so a process that cannot be read
    // yields no target.
    if (!identity) return std::nullopt;
    return QuitTarget{found->pid, wanted, *identity};
}

bool AppQuitter::canQuit(const QuitTarget& target) const {
    // The lower bound also rejects zero and negative pids, including the 0 of a
    // default-constructed target.
    return target.pid > 1 && target.pid != ::getpid();
}

AppQuitter::Outcome AppQuitter::quit(const QuitTarget& target) const {
    if (!canQuit(target)) return Outcome::refused;
    // Hold the process first, then check it: whatever the checks see is the
    // process the descriptor signals, even if the pid is reused meanwhile.
    const int fd = openPidfd(target.pid);
    if (fd < 0) {
        if (errno == ESRCH) return Outcome::notSameProcess;
        log().error("Cannot hold process " + std::to_string(target.pid) + ": " + quorvel::linuxio::errnoText(errno));
        return Outcome::failed;
    }
    quorvel::linuxio::UniqueFd pidfd(fd);
    const auto now = linuxproc::readProcessIdentity(procRoot_, target.pid);
    // An unreadable identity is treated like a changed one, so neither windows nor signal are
    // touched. The descriptor closes itself on every return from here on.
    if (!now || *now != target.identity) return Outcome::notSameProcess;

    if (windows_ && windows_->closeWindowsOf(target.pid) > 0) return Outcome::windowsAsked;
    if (sendSignal(pidfd.get(), SIGTERM) != 0) {
        // The process can still exit after the identity check; ESRCH reports that as gone, not as
        // a failure.
        if (errno == ESRCH) return Outcome::notSameProcess;
        log().error("Cannot ask process " + std::to_string(target.pid) +
                    " to quit: " + quorvel::linuxio::errnoText(errno));
        return Outcome::failed;
    }
    return Outcome::terminateSent;
}

}  // namespace brenlix::app
