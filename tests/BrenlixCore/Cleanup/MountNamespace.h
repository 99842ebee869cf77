#pragma once

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>

namespace brenlix::cleanuptest {

// What a body answers when the mount it needs cannot be made here.
inline const std::string cannotMount =
    "\x01"
    "cannot mount";

struct NamespaceRun {
    enum class Status {
        answered,     // `text` is the body's answer
        unavailable,  // no private mount namespace, or no mount in it, here
        broken,       // the child died or gave no answer: `text` says how
    };
    Status status = Status::broken;
    std::string text;
};

// CI runs as root with the right to make mount namespaces: there a safety
// test that cannot make its namespace fails instead of skipping.
inline bool namespaceRequired() {
    return std::getenv("CI") != nullptr && ::geteuid() == 0;
}

// Runs `body` in a forked child that has its own private mount namespace, so
// mounts made there are never seen outside it and vanish with the child.
// Only the explicit "cannot make one" answers are `unavailable`; a child that
// crashes or answers nothing is `broken`. `body` must not use test
// assertions.
inline NamespaceRun inPrivateMountNamespace(const std::function<std::string()>& body) {
    NamespaceRun run;
    int fds[2];
    if (::pipe(fds) != 0) {
        run.text = "no pipe";
        return run;
    }
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        run.text = "no fork";
        return run;
    }
    if (pid == 0) {
        ::close(fds[0]);
        std::string answer = "\x01";  // no namespace
        if (::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0) {
            try {
                const std::string text = body();
                answer = text == cannotMount ? "\x01" : "=" + text;
            } catch (const std::exception& error) {
                answer = "!uncaught: " + std::string(error.what());
            } catch (...) {
                answer = "!uncaught";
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
    const bool exitedCleanly = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (!exitedCleanly) {
        run.text = WIFSIGNALED(status) ? "the child died of signal " + std::to_string(WTERMSIG(status))
                                       : "the child exited with " + std::to_string(WEXITSTATUS(status));
    } else if (text == "\x01") {
        run.status = NamespaceRun::Status::unavailable;
    } else if (!text.empty() && text[0] == '=') {
        run.status = NamespaceRun::Status::answered;
        run.text = text.substr(1);
    } else {
        run.text = text.empty() ? "the child gave no answer" : text.substr(1);
    }
    return run;
}

}  // namespace brenlix::cleanuptest

// In a test body: skips when no namespace can be made here (fails instead in
// CI as root), fails when the child broke, and otherwise goes on with the
// answer in `run.text`.
#define BRENLIX_REQUIRE_NAMESPACE_ANSWER(run)                                                            \
    do {                                                                                                 \
        if ((run).status == ::brenlix::cleanuptest::NamespaceRun::Status::unavailable) {                 \
            if (::brenlix::cleanuptest::namespaceRequired())                                             \
                FAIL() << "cannot make a private mount namespace with mounts, although CI runs as root"; \
            GTEST_SKIP() << "cannot make a private mount namespace with mounts here";                    \
        }                                                                                                \
        ASSERT_EQ((run).status, ::brenlix::cleanuptest::NamespaceRun::Status::answered) << (run).text;   \
    } while (false)
