/*
 * Starts a tool with its output and error streams sent into two pipes and gathers both, with one
 * deadline covering the reading and the wait for exit. The streams are drained first, because a
 * full pipe would block the tool; then the child is reaped without waiting past the deadline. A
 * child not reaped by then is killed along with its process group. A failed launch, a time-out and
 * a child whose exit status was lost come back as status -1.
 */
#include "BrenlixCore/Cleanup/ToolRunner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "Foundation/Linux/FileDescriptor.h"
#include "Foundation/Utf8.h"

extern char** environ;

namespace brenlix {
namespace {

// O_CLOEXEC keeps the original descriptors from surviving an exec; the tool only gets the copies
// that dup2 makes. When pipe2 fails both ends stay unset, so testing the read end is enough.
class Pipe {
public:
    Pipe() {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) return;
        read_.reset(fds[0]);
        write_.reset(fds[1]);
    }
    bool valid() const { return static_cast<bool>(read_); }
    int readEnd() const { return read_.get(); }
    int writeEnd() const { return write_.get(); }
    void closeRead() { read_.reset(); }
    void closeWrite() { write_.reset(); }

private:
    quorvel::linuxio::UniqueFd read_;
    quorvel::linuxio::UniqueFd write_;
};

ToolResult launchFailure(const std::string& executable, int error) {
    ToolResult result;
    result.status = -1;
    result.standardError = "The tool " + executable + " could not be started: " + std::strerror(error);
    return result;
}

// A tool that exits with 3 gives 3; one killed by SIGKILL (9) gives 128 + 9 = 137.
std::int32_t statusOf(int waitStatus) {
    if (WIFEXITED(waitStatus)) return WEXITSTATUS(waitStatus);
    if (WIFSIGNALED(waitStatus)) return 128 + WTERMSIG(waitStatus);
    return -1;
}

}  // namespace

ToolResult runTool(const std::string& executable, const std::vector<std::string>& arguments,
                   std::chrono::milliseconds timeLimit) {
    Pipe out;
    Pipe err;
    if (!out.valid() || !err.valid()) return launchFailure(executable, errno);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child performs these actions in the order they are added. Closing everything from
    // descriptor 3 up has to come last, since it also closes the pipe ends that the two dup2 calls
    // copy from.
    posix_spawn_file_actions_adddup2(&actions, out.writeEnd(), STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err.writeEnd(), STDERR_FILENO);
    // Nothing else of this process leaks into the tool.
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // Blocked and ignored signals are inherited through exec, so the tool gets an empty mask and
    // the default SIGPIPE action, whatever this process has set for itself.
    sigset_t none;
    sigemptyset(&none);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    // Its own process group, so a time-out also stops whatever it started.
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);

    std::vector<char*> argv;
    // The pointers borrow the text of `executable` and `arguments`, which outlive the spawn call;
    // posix_spawn needs the closing null.
    argv.push_back(const_cast<char*>(executable.c_str()));
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    pid_t pid = -1;
    const int spawnError = ::posix_spawn(&pid, executable.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // posix_spawn returns its error number, so errno is not consulted here.
    if (spawnError != 0) return launchFailure(executable, spawnError);

    // The child holds its own copies now. With a write end still open in this process, the reads
    // would never see the end of the stream and the loop would run until the deadline.
    out.closeWrite();
    err.closeWrite();

    std::string stdoutBytes;
    std::string stderrBytes;
    bool outOpen = true;
    bool errOpen = true;
    bool timedOut = false;
    const auto deadline = std::chrono::steady_clock::now() + timeLimit;
    char buffer[65536];

    const auto remaining = [&] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
            .count();
    };
    bool broken = false;
    while ((outOpen || errOpen) && !broken) {
        const long long left = remaining();
        if (left <= 0) {
            timedOut = true;
            break;
        }
        pollfd fds[2];
        nfds_t count = 0;
        if (outOpen) fds[count++] = {out.readEnd(), POLLIN, 0};
        if (errOpen) fds[count++] = {err.readEnd(), POLLIN, 0};
        // poll takes an int, so a single wait is capped at 60000 ms; a longer limit goes round the
        // loop again with the time left computed afresh.
        const int ready = ::poll(fds, count, static_cast<int>(std::min(left, 60000LL)));
        // An interrupted wait is simply repeated. Another error sets `broken`, which skips the
        // reaping loop and leads to the kill.
        if (ready < 0) {
            broken = errno != EINTR;
            continue;
        }
        for (nfds_t i = 0; i < count; ++i) {
            // A hang-up without POLLIN is read too: bytes still in the pipe come first, then the 0
            // that closes the stream. -EAGAIN leaves it open.
            if (fds[i].revents == 0) continue;
            const bool isOut = fds[i].fd == out.readEnd();
            const ssize_t n = quorvel::linuxio::readSome(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                (isOut ? stdoutBytes : stderrBytes).append(buffer, static_cast<std::size_t>(n));
            } else if (n != -EAGAIN) {
                (isOut ? outOpen : errOpen) = false;
            }
        }
    }

    // Both streams ended; a tool that closed them and kept running is still
    // held to the same limit.
    int waitStatus = 0;
    bool exited = false;
    bool lost = false;
    // Becomes readable when the child exits, so the wait wakes at once. Without a pidfd the loop
    // looks again after at most 20 ms.
    const quorvel::linuxio::UniqueFd pidfd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
    while (!timedOut && !broken) {
        const pid_t reaped = ::waitpid(pid, &waitStatus, WNOHANG);
        if (reaped == pid) {
            exited = true;
            break;
        }
        if (reaped < 0 && errno != EINTR) {
            lost = true;  // reaped elsewhere (SIGCHLD ignored): no status to report
            break;
        }
        const long long left = remaining();
        if (left <= 0) {
            timedOut = true;
            break;
        }
        if (pidfd) {
            pollfd exit{pidfd.get(), POLLIN, 0};
            ::poll(&exit, 1, static_cast<int>(std::min(left, 60000LL)));
        } else {
            ::poll(nullptr, 0, static_cast<int>(std::min(left, 20LL)));
        }
    }
    // An unreaped child keeps its pid, so the signal cannot hit an unrelated process that reused
    // the number. The negative pid addresses the whole group.
    if (!exited && !lost) {
        ::kill(-pid, SIGKILL);
        ::kill(pid, SIGKILL);
        while (::waitpid(pid, &waitStatus, 0) < 0 && errno == EINTR) {}
    }

    ToolResult result;
    result.standardOutput = quorvel::repairUtf8(stdoutBytes);
    result.standardError = quorvel::repairUtf8(stderrBytes);
    if (timedOut) {
        // A limit of 500 ms rounds down to 0 seconds and is therefore shown as "500 milliseconds";
        // 120000 ms is shown as "120 seconds".
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(timeLimit).count();
        result.status = -1;
        result.timedOut = true;
        result.standardError =
            "The tool " + executable + " timed out after " +
            (seconds > 0 ? std::to_string(seconds) + " seconds" : std::to_string(timeLimit.count()) + " milliseconds") +
            " and was stopped.";
        return result;
    }
    result.status = exited ? statusOf(waitStatus) : -1;
    return result;
}

}  // namespace brenlix
