#pragma once

// Runs a test body in a forked child without root's rights, so that paths
// taken only when a read is refused (mode 000 files and folders) run under
// root as well: root reads those regardless.

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <functional>
#include <string>

namespace quorvel::testing {

// The "nobody" ids; any uid other than 0 without capabilities would do.
constexpr uid_t unprivilegedUid = 65534;
constexpr gid_t unprivilegedGid = 65534;

// Runs `body` in a forked child that first drops to an unprivileged user
// when this process is root. `body` may use test assertions: a failure in
// the child is printed there and fails the test here, and so does a child
// that dies or cannot drop its rights. The child makes whatever files it
// needs itself, as that user, and removes them before it ends.
inline void runUnprivileged(const std::function<void()>& body) {
    std::fflush(nullptr);  // buffered output must not be written twice
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0) << "fork failed";
    if (pid == 0) {
        int code = 0;
        if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(unprivilegedGid) != 0 ||
                                 ::setuid(unprivilegedUid) != 0 || ::geteuid() == 0)) {
            code = 3;
        } else {
            const ::testing::TestResult* result = ::testing::UnitTest::GetInstance()->current_test_info()->result();
            const int before = result->total_part_count();
            try {
                body();
                for (int i = before; i < result->total_part_count(); ++i)
                    if (result->GetTestPartResult(i).failed()) code = 1;
            } catch (const std::exception& error) {
                std::fprintf(stderr, "uncaught exception: %s\n", error.what());
                code = 2;
            } catch (...) {
                code = 2;
            }
        }
        std::fflush(nullptr);
        ::_exit(code);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        ASSERT_EQ(errno, EINTR) << "waitpid failed";
    }
    ASSERT_FALSE(WIFSIGNALED(status)) << "the unprivileged child died of signal " << WTERMSIG(status);
    ASSERT_TRUE(WIFEXITED(status));
    switch (WEXITSTATUS(status)) {
        case 0:
            return;
        case 1:
            FAIL() << "the unprivileged body failed (its failures are printed above)";
        case 2:
            FAIL() << "the unprivileged body threw";
        case 3:
            FAIL() << "could not drop to uid " << unprivilegedUid;
        default:
            FAIL() << "the unprivileged child exited with " << WEXITSTATUS(status);
    }
}

}  // namespace quorvel::testing
