// The shared child-process helper of the tests: a child that is gone makes
// a write fail the one test, and the children themselves keep the default
// broken-pipe behaviour.

#include "Support/ChildProcess.h"

#include <gtest/gtest.h>

#include <string>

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

}  // namespace
