/*
 * Runs a small helper program through the tool runner to check arguments, output, exit status,
 * time limits and inherited descriptors with real processes. The simulator tool tests start no
 * process: they pass in a runner that returns a prepared result and records the command it was
 * given. Together they fix how a result is filled and how the callers turn it into an answer.
 */
#include "BrenlixCore/Cleanup/ToolRunner.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "BrenlixCore/Cleanup/SimulatorTool.h"
#include "ScratchTree.h"

namespace brenlix {
namespace {

using namespace std::chrono_literals;

// The helper's first argument selects what it does, and any further ones are data for that mode.
const std::string child = std::string(QUORVEL_TEST_HELPER_DIR) + "/tool_runner_child";

TEST(ToolRunner, PassesArgumentsLiterallyWithoutAShell) {
    testing::ScratchTree tree;
    const std::string marker = (tree.root() / "made-by-shell").string();
    // The helper prints each argument on its own line, so splitting, globbing or substitution
    // would change the output. A shell would also have created the marker file.
    const ToolResult result = runTool(child, {"echo", "$(touch " + marker + ")", "a;b", "two words", "*"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.standardOutput, "$(touch " + marker + ")\na;b\ntwo words\n*\n");
    EXPECT_EQ(result.standardError, "");
    EXPECT_FALSE(std::filesystem::exists(marker));
}

TEST(ToolRunner, DrainsBothPipesAtOnce) {
    // Far more than a pipe holds on each stream: reading one stream to its
    // end before the other would leave the child blocked for ever.
    const long n = 4 * 1024 * 1024;
    const ToolResult result = runTool(child, {"flood", std::to_string(n)});
    EXPECT_EQ(result.status, 0);
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.standardOutput, std::string(static_cast<std::size_t>(n), 'o'));
    EXPECT_EQ(result.standardError, std::string(static_cast<std::size_t>(n), 'e'));
}

TEST(ToolRunner, ReportsExitStatusAndErrorText) {
    const ToolResult result = runTool(child, {"exit", "3", "no runtime"});
    EXPECT_EQ(result.status, 3);
    EXPECT_EQ(result.standardError, "no runtime");
}

// Status -1 also stands for a run that was stopped at its limit, and timedOut is what tells the
// two apart. The error text names both the path and the system's reason.
TEST(ToolRunner, LaunchFailureIsStatusMinusOneWithADescription) {
    const ToolResult result = runTool("/nonexistent/brenlix-tool", {"-p"});
    EXPECT_EQ(result.status, -1);
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.standardOutput, "");
    EXPECT_NE(result.standardError.find("/nonexistent/brenlix-tool"), std::string::npos);
    EXPECT_NE(result.standardError.find("No such file or directory"), std::string::npos);
}

TEST(ToolRunner, ChildPastItsTimeLimitIsKilled) {
    const ToolResult result = runTool(child, {"hang"}, 200ms);
    EXPECT_EQ(result.status, -1);
    EXPECT_TRUE(result.timedOut);
    // What the child wrote before it was killed is kept in the result.
    EXPECT_EQ(result.standardOutput, "started\n");
    EXPECT_NE(result.standardError.find("timed out"), std::string::npos) << result.standardError;
}

// The end of both output streams must not be taken for the end of the child, or waiting for it
// afterwards would have no limit.
TEST(ToolRunner, ChildThatClosesItsOutputIsStillHeldToTheLimit) {
    const ToolResult result = runTool(child, {"detach"}, 200ms);
    EXPECT_EQ(result.status, -1);
    EXPECT_TRUE(result.timedOut);
    EXPECT_NE(result.standardError.find("timed out"), std::string::npos) << result.standardError;
}

TEST(ToolRunner, InvalidUtf8IsReplaced) {
    const ToolResult result = runTool(child, {"garbage"});
    // The expected text holds two replacement characters, U+FFFD, with the valid text on both
    // sides unchanged.
    EXPECT_EQ(result.standardOutput, "ok \xEF\xBF\xBD\xEF\xBF\xBD end");
}

TEST(ToolRunner, OpenDescriptorsOfTheCallerDoNotLeakIntoTheTool) {
    // Without that flag a descriptor survives exec by default, so the runner itself has to keep it
    // from the child.
    const int leaked = ::open("/dev/null", O_RDONLY);  // deliberately without O_CLOEXEC
    ASSERT_GE(leaked, 0);
    const ToolResult result = runTool(child, {"fds"});
    ::close(leaked);
    EXPECT_EQ(result.standardOutput, "0\n");
}

// Builds a result as a run would leave it. Fields not set here, such as timedOut, keep their
// defaults.
ToolResult canned(std::int32_t status, std::string out, std::string err) {
    ToolResult r;
    r.status = status;
    r.standardOutput = std::move(out);
    r.standardError = std::move(err);
    return r;
}

TEST(SimulatorTool, DeveloperDirectoryOnlyFromASuccessfulNonBlankAnswer) {
    struct Case {
        ToolResult result;
        std::optional<std::string> expected;
    };
    // Blanks are trimmed at both ends, and an answer of nothing but blanks counts as none. The
    // fourth row prints a plausible path but exits with 2, so the status decides before the output
    // is looked at.
    const Case cases[] = {
        {canned(0, "/Applications/Xcode.app/Contents/Developer\n", ""), "/Applications/Xcode.app/Contents/Developer"},
        {canned(0, "  /opt/dev \t\n", ""), "/opt/dev"},
        {canned(0, "\n\n  \n", ""), std::nullopt},
        {canned(2, "/opt/dev\n", "error: unable to get active developer directory"), std::nullopt},
        {canned(-1, "", "could not be started"), std::nullopt},
    };
    for (const Case& c : cases) {
        std::vector<std::string> seen;
        const auto answer =
            SimulatorTool::developerDirectory([&](const std::string& exe, const std::vector<std::string>& args) {
                // Program and arguments go into one list, so the comparison below also fails if
                // the runner is called twice or not at all.
                seen.push_back(exe);
                seen.insert(seen.end(), args.begin(), args.end());
                return c.result;
            });
        EXPECT_EQ(answer, c.expected) << c.result.standardOutput;
        EXPECT_EQ(seen, (std::vector<std::string>{"/usr/bin/xcode-select", "-p"}));
    }
}

TEST(SimulatorTool, DeleteUnavailablePrefersStandardErrorBeforeTrimming) {
    struct Case {
        ToolResult result;
        ToolOutcome expected;
    };
    // Standard error is chosen when it is not empty, and only then is the text trimmed. In the
    // second row it holds three spaces, so it wins and shrinks to an empty message; trimming first
    // would have given "deleted" instead. The status is passed on unchanged, including -1.
    const Case cases[] = {
        {canned(0, "  deleted 3 devices\n", ""), {0, "deleted 3 devices"}},
        {canned(0, "deleted\n", "   "), {0, ""}},
        {canned(1, "out", "\nInvalid device\n"), {1, "Invalid device"}},
        {canned(-1, "", "The tool /usr/bin/xcrun timed out after 120 seconds and was stopped."),
         {-1, "The tool /usr/bin/xcrun timed out after 120 seconds and was stopped."}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> seen;
        const ToolOutcome outcome =
            SimulatorTool::deleteUnavailable([&](const std::string& exe, const std::vector<std::string>& args) {
                seen.push_back(exe);
                seen.insert(seen.end(), args.begin(), args.end());
                return c.result;
            });
        EXPECT_EQ(outcome, c.expected);
        EXPECT_EQ(seen, (std::vector<std::string>{"/usr/bin/xcrun", "simctl", "delete", "unavailable"}));
    }
}

}  // namespace
}  // namespace brenlix
