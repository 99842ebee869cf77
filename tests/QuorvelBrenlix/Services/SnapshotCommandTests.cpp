/*
 * Runs the built program as a child process and checks its exit status, standard output and
 * standard error when asked for a JSON snapshot. A last test calls the write function directly
 * with a hand-made snapshot, to reach a value that cannot be encoded. Status 0 goes with a printed
 * snapshot, 1 with output that failed, and 2 with arguments that do not select the command. Each
 * failure must leave exactly one prefixed line on standard error.
 */
#include "QuorvelBrenlix/Services/SnapshotCommand.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "BrenlixCore/Monitor/LiveProc.h"
#include "BrenlixCore/Monitor/SnapshotJson.h"
#include "Foundation/IsoDate.h"
#include "Support/ChildProcess.h"
#include "Support/Files.h"
#include "Support/TemporaryFolder.h"

namespace brenlix::app {
namespace {

// The path is joined by literal concatenation, so the macro must expand to a string literal.
const std::string binary = QUORVEL_BINARY_DIR "/src/QuorvelBrenlix/quorvel-brenlix";

using quorvel::testing::readFile;
using quorvel::testing::TemporaryFolder;

struct ProgramRun {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs the program with its standard output going to `outPath` (or to the
// write end `outFd` when it is not -1) and its standard error to a file.
ProgramRun runProgram(const std::vector<std::string>& args, const std::string& outPath = "", int outFd = -1) {
    const TemporaryFolder folder("brenlix-command");
    quorvel::testing::ChildProcess::Options options;
    options.outputFd = outFd;
    if (outFd < 0) options.outputFile = outPath.empty() ? folder / "out" : outPath;
    options.errorFile = folder / "err";
    ProgramRun run;
    {
        quorvel::testing::ChildProcess child(binary, args, options);
        // The child has its own copy by now. The caller hands over the descriptor and must not use
        // or close it afterwards.
        if (outFd >= 0) ::close(outFd);
        child.closeInput();
        run.status = child.wait();
    }
    // Output is read back just for the private file. With a caller's path or descriptor, `out`
    // stays empty whatever the program wrote.
    if (outFd < 0 && outPath.empty()) run.out = readFile(folder / "out");
    run.err = readFile(folder / "err");
    return run;
}

bool isOneErrorLine(const std::string& err) {
    // The first line break must also be the last character, so "QuorvelBrenlix: a\nb\n" fails. An
    // empty string already fails the prefix test, so size() - 1 is not reached with a size of 0.
    return err.starts_with("QuorvelBrenlix: ") && err.ends_with("\n") && err.find('\n') == err.size() - 1;
}

TEST(SnapshotCommand, PrintsOneSnapshotOfThisMachine) {
    // Other options beside it are not looked at, not even a bad suite folder.
    const ProgramRun run = runProgram({"--suite-folder", "not/absolute", "--snapshot-json", "--open", "cleanup"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    ASSERT_TRUE(run.out.ends_with("}\n"));
    EXPECT_FALSE(run.out.ends_with("\n\n"));
    EXPECT_TRUE(run.out.starts_with("{\n  \"apps\" : ["));

    const MonitorSnapshot snapshot = decodeSnapshot(run.out);
    EXPECT_EQ(snapshot.system.memoryTotal, testing::liveMemTotalBytes());
    EXPECT_GT(snapshot.readableProcessCount, 0);
    // A load is worked out from the difference between two samples, so a first snapshot could not
    // carry one.
    EXPECT_TRUE(snapshot.system.cpuLoad) << "the printed snapshot is the second one";
    bool anyRate = false;
    for (const AppGroup& app : snapshot.apps) anyRate = anyRate || app.cpuPercent.has_value();
    EXPECT_TRUE(anyRate);
    const auto age = std::chrono::system_clock::now() - snapshot.date;
    // The lower bound tolerates a printed date slightly ahead of this clock reading; the wide
    // upper bound catches a date that is plainly wrong.
    EXPECT_GE(age, -std::chrono::seconds(2));
    EXPECT_LE(age, std::chrono::hours(1));
}

// Near misses in case, dashes, suffix or value must not count as the option, nor may an empty
// argument list.
TEST(SnapshotCommand, OnlyTheExactOptionSelectsHeadlessMode) {
    const std::vector<std::vector<std::string>> cases{
        {}, {"--snapshot-json=1"}, {"--Snapshot-json"}, {"-snapshot-json"}, {"--snapshot-jsonx"}, {"snapshot-json"},
    };
    for (const auto& args : cases) {
        const ProgramRun run = runProgram(args);
        EXPECT_EQ(run.status, 2) << (args.empty() ? "(none)" : args[0]);
        EXPECT_EQ(run.out, "");
        EXPECT_TRUE(isOneErrorLine(run.err)) << run.err;
    }
}

TEST(SnapshotCommand, AFailedWriteIsReportedWithStatusOne) {
    // Writing to /dev/full fails with ENOSPC, as on a full disk.
    const ProgramRun full = runProgram({"--snapshot-json"}, "/dev/full");
    EXPECT_EQ(full.status, 1);
    EXPECT_TRUE(isOneErrorLine(full.err)) << full.err;

    // A reader that went away: the program must not die silently of SIGPIPE.
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    ::close(fds[0]);
    // The read end was closed before the child starts, so its write finds no reader at any time.
    // Death by a signal would not give status 1.
    const ProgramRun closed = runProgram({"--snapshot-json"}, "", fds[1]);
    EXPECT_EQ(closed.status, 1);
    EXPECT_TRUE(isOneErrorLine(closed.err)) << closed.err;
}

TEST(SnapshotCommand, WriteEncodesOrReportsTheFailure) {
    const TemporaryFolder folder("brenlix-command");
    const int out = ::open((folder / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = ::open((folder / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    MonitorSnapshot snapshot;
    snapshot.date = *quorvel::parseIso8601("2026-02-03T04:05:06Z");
    snapshot.apps.push_back(AppGroup{"cmd:x", "x", std::nullopt, {1}, 10, std::nullopt, std::nullopt, std::nullopt});
    EXPECT_EQ(SnapshotCommand::write(snapshot, out, err), 0);
    EXPECT_EQ(readFile(folder / "out"), encodeSnapshot(snapshot) + "\n");

    ::ftruncate(out, 0);
    ::lseek(out, 0, SEEK_SET);
    // The file was emptied and its offset moved back to 0; without the rewind, a later write would
    // leave a gap of zero bytes at the start. JSON has no form for NaN, so encoding has to fail
    // before anything is written.
    snapshot.apps[0].cpuPercent = NAN;
    EXPECT_EQ(SnapshotCommand::write(snapshot, out, err), 1);
    EXPECT_EQ(readFile(folder / "out"), "") << "a failure must not look like an empty success";
    EXPECT_TRUE(isOneErrorLine(readFile(folder / "err")));
    ::close(out);
    ::close(err);
}

}  // namespace
}  // namespace brenlix::app
