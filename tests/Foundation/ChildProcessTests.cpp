// The shared child-process helper of the tests: a child that is gone makes
// a write fail the one test, the children themselves keep the default
// broken-pipe behaviour, and a child in a group of its own takes what it
// started along when it ends or is dropped.

#include "Support/ChildProcess.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include <gtest/gtest-spi.h>

namespace {

using quorvel::testing::ChildProcess;

TEST(ChildProcessSupport, SendingToAChildThatEndedFailsTheTestInsteadOfEndingTheExecutable) {
    ChildProcess child("/bin/true", {});
    ASSERT_EQ(child.wait(), 0);
    ::testing::TestPartResultArray failures;
    {
        ::testing::ScopedFakeTestPartResultReporter reporter(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
        child.send("anyone there?");
    }
    ASSERT_EQ(failures.size(), 1);
    EXPECT_TRUE(failures.GetTestPartResult(0).fatally_failed());
    EXPECT_NE(std::string(failures.GetTestPartResult(0).message()).find("Broken pipe"), std::string::npos)
        << failures.GetTestPartResult(0).message();
}

TEST(ChildProcessSupport, ChildrenStartWithTheDefaultBrokenPipeSignal) {
    ChildProcess child("/bin/grep", {"^SigIgn:", "/proc/self/status"});
    const std::string line = child.readLine();
    ASSERT_EQ(child.wait(), 0);
    ASSERT_EQ(line.rfind("SigIgn:\t", 0), 0u) << line;
    const unsigned long long ignored = std::stoull(line.substr(8), nullptr, 16);
    EXPECT_EQ(ignored & (1ull << (SIGPIPE - 1)), 0u) << line;
}

// Whether `pid` is gone within a few seconds: no such process, or one that
// ended and waits only for its parent to reap it.
bool endsSoon(pid_t pid) {
    for (int i = 0; i < 200; ++i) {
        if (::kill(pid, 0) != 0) return true;
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string line;
        std::getline(stat, line);
        const auto close = line.rfind(')');
        if (close != std::string::npos && line.compare(close, 4, ") Z ") == 0) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// A script that started a long-running program (an X server, a panel) and
// then stopped answering: the program would hold the test's output open
// until the test runner's time limit.
TEST(ChildProcessSupport, AChildInAGroupOfItsOwnTakesWhatItStartedAlong) {
    for (const bool endsFirst : {false, true}) {
        SCOPED_TRACE(endsFirst ? "the child ends" : "the child is dropped");
        pid_t started = 0;
        {
            ChildProcess::Options options;
            options.ownGroup = true;
            const std::string script =
                endsFirst ? "sleep 300 >/dev/null & echo $!" : "sleep 300 >/dev/null & echo $!; sleep 300";
            ChildProcess child("/bin/sh", {"-c", script}, options);
            started = static_cast<pid_t>(std::stol(child.readLine()));
            ASSERT_GT(started, 0);
            if (endsFirst) {
                ASSERT_EQ(child.wait(), 0);
            }
        }
        EXPECT_TRUE(endsSoon(started)) << "pid " << started << " still runs";
    }
}

}  // namespace
