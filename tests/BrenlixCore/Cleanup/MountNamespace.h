#pragma once

#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <optional>
#include <string>

namespace brenlix::cleanuptest {

// Runs `body` in a forked child that has its own private mount namespace, so
// mounts made there are never seen outside it and vanish with the child.
// Returns what `body` returned, or nothing when such a namespace cannot be
// made here (no privilege). `body` must not use test assertions.
inline std::optional<std::string> inPrivateMountNamespace(const std::function<std::string()>& body) {
    int fds[2];
    if (::pipe(fds) != 0) return std::nullopt;
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return std::nullopt;
    }
    if (pid == 0) {
        ::close(fds[0]);
        std::string answer = "\x01";  // no namespace
        if (::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0) {
            try {
                answer = "=" + body();
            } catch (const std::exception& error) {
                answer = "=uncaught: " + std::string(error.what());
            } catch (...) {
                answer = "=uncaught";
            }
        }
        std::size_t written = 0;
        while (written < answer.size()) {
            const ssize_t n = ::write(fds[1], answer.data() + written, answer.size() - written);
            if (n <= 0) break;
            written += static_cast<std::size_t>(n);
        }
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string text;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<std::size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (text.empty() || text[0] != '=') return std::nullopt;
    return text.substr(1);
}

}  // namespace brenlix::cleanuptest
