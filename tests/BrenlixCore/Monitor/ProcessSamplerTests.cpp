/*
 * Checks how the process sampler turns running totals into rates and when it works out anew which
 * program a process is. Most tests use a fake process table and an uptime moved by hand: take a
 * pass, change the table entry, move the uptime, take another pass and compare. Rates need two
 * passes with time between them, so a test that forgets to move the uptime sees none. Others send
 * fixture files through the Linux reader, and one follows a real child process through an exec.
 */
#include "BrenlixCore/Monitor/ProcessSampler.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "BrenlixCore/Monitor/FakeProcessReader.h"
#include "BrenlixCore/Monitor/Linux/LinuxProcessReader.h"
#include "BrenlixCore/Monitor/ProcTree.h"
#include "Support/ChildProcess.h"
#include "Support/TemporaryFolder.h"

namespace brenlix {
namespace {

using testing::FakeProcessReader;

// In nanoseconds, the unit of the sampler's uptime.
constexpr std::uint64_t oneSecond = 1000000000ULL;

// A sampler over a fake table whose uptime the test moves by hand.
struct Rig {
    std::shared_ptr<FakeProcessReader> reader = std::make_shared<FakeProcessReader>();
    std::shared_ptr<std::uint64_t> uptime = std::make_shared<std::uint64_t>(100 * oneSecond);
    // Declared last because it is built from the two members above. The function holds its own
    // share of the uptime value, so moving that value changes what the sampler sees. The clock
    // makes one tick 1000000000 / 100 nanoseconds, which is 10 ms; the CPU figures in these tests
    // rest on that.
    ProcessSampler sampler{MachClock(1000000000, 100), reader, [u = uptime] { return *u; }};

    // The result points into the pass, so the pass must be kept in a variable for as long as the
    // pointer is used. Null means the pid was not sampled.
    const ProcessSample* find(const ProcessSampler::Pass& pass, std::int32_t pid) const {
        for (const auto& s : pass.processes) {
            if (s.key.pid == pid) return &s;
        }
        return nullptr;
    }
};

// Fractions are cut off, not rounded: one tick at 125/3 is 41.67 and gives 41. With
// 1000000000/100, 250 ticks give 2.5 seconds. The live clock takes its denominator from the
// system's tick rate.
TEST(MachClock, ConvertsTicksWithIntegerArithmetic) {
    struct Case {
        std::uint32_t numer, denom;
        std::uint64_t ticks, nanoseconds;
    };
    const Case cases[] = {
        {125, 3, 3, 125},
        {125, 3, 1, 41},
        {1000000000, 100, 250, 2500000000ULL},
        {1000000000, 100, 18446744073709551615ULL / 100,
         18446744073709551615ULL / 100 / 100 * 1000000000ULL + (18446744073709551615ULL / 100 % 100) * 10000000ULL},
        {7, 0, 5, 35},  // a zero denominator counts as 1
        {0, 1, 12345, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MachClock(c.numer, c.denom).nanoseconds(c.ticks), c.nanoseconds) << c.numer << "/" << c.denom;
    }
    EXPECT_EQ(MachClock(7, 0).denom, 1u);
    EXPECT_EQ(MachClock::current().numer, 1000000000u);
    EXPECT_EQ(MachClock::current().denom, static_cast<std::uint64_t>(::sysconf(_SC_CLK_TCK)));
}

TEST(ProcessSampler, FirstPassHasNoRatesAndSecondMeasuresAgainstIt) {
    Rig rig;
    auto& p = rig.reader->put(10, "worker", 5);
    p.usage = ProcessReader::Usage{4096, 1000, 10000, 20000};
    // Nothing precedes this pass, so there is nothing to measure against, and the rates must be
    // absent rather than 0.
    auto first = rig.sampler.sample();
    ASSERT_EQ(first.processes.size(), 1u);
    EXPECT_FALSE(first.processes[0].cpuPercent);
    EXPECT_FALSE(first.processes[0].diskReadPerSecond);
    EXPECT_FALSE(first.processes[0].diskWritePerSecond);

    *rig.uptime += 2 * oneSecond;
    p.usage = ProcessReader::Usage{8192, 1150, 30000, 20000};  // 150 ticks of 10 ms over 2 s
    auto second = rig.sampler.sample();
    const ProcessSample* s = rig.find(second, 10);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->footprint, 8192u);
    // 1150 - 1000 is 150 ticks, or 1.5 seconds of CPU in 2 seconds of uptime. The read counter
    // grew by 20000 in the same time, giving 10000 a second. The write counter stood still, which
    // is a measured 0 and not an absent rate.
    EXPECT_DOUBLE_EQ(*s->cpuPercent, 75.0);
    EXPECT_DOUBLE_EQ(*s->diskReadPerSecond, 10000.0);
    EXPECT_DOUBLE_EQ(*s->diskWritePerSecond, 0.0);
    EXPECT_EQ(s->key, (ProcessKey{10, 5}));
    EXPECT_EQ(s->ppid, 1);
}

TEST(ProcessSampler, CpuMayExceedOneCore) {
    Rig rig;
    auto& p = rig.reader->put(10, "build", 5);
    rig.sampler.sample();
    *rig.uptime += oneSecond;
    p.usage->cpuTicks = 400;  // four cores for one second
    // 400 ticks are 4 seconds of CPU in 1 second. The figure is a share of one core and must not
    // be capped at 100.
    EXPECT_DOUBLE_EQ(*rig.sampler.sample().processes[0].cpuPercent, 400.0);
}

// Counters are judged one by one. One that fell gives no rate, since the unsigned difference would
// wrap to a huge number, but the other two still count. Standing still is not falling: the last
// case keeps all three rates.
TEST(ProcessSampler, ACounterThatWentBackDropsOnlyItsRate) {
    struct Case {
        ProcessReader::Usage next;
        bool cpu, read, write;
    };
    const Case cases[] = {
        {{0, 50, 200, 300}, false, true, true},
        {{0, 150, 50, 300}, true, false, true},
        {{0, 150, 200, 10}, true, true, false},
        {{0, 100, 100, 100}, true, true, true},  // unchanged: rates of 0
    };
    for (const Case& c : cases) {
        Rig rig;
        auto& p = rig.reader->put(3, "x", 1);
        p.usage = ProcessReader::Usage{0, 100, 100, 100};
        rig.sampler.sample();
        *rig.uptime += oneSecond;
        p.usage = c.next;
        const ProcessSample s = rig.sampler.sample().processes.at(0);
        EXPECT_EQ(s.cpuPercent.has_value(), c.cpu);
        EXPECT_EQ(s.diskReadPerSecond.has_value(), c.read);
        EXPECT_EQ(s.diskWritePerSecond.has_value(), c.write);
    }
}

// No time has passed between the first two passes, so a rate would mean dividing by zero.
TEST(ProcessSampler, PassesInTheSameNanosecondGiveNoRates) {
    Rig rig;
    rig.reader->put(3, "x", 1);
    rig.sampler.sample();
    const auto again = rig.sampler.sample();
    EXPECT_FALSE(again.processes.at(0).cpuPercent);
    EXPECT_FALSE(again.processes.at(0).diskReadPerSecond);
    *rig.uptime += oneSecond;
    EXPECT_TRUE(rig.sampler.sample().processes.at(0).cpuPercent) << "the baseline of the same-time pass counts";
}

// An instance is a pid together with its start time. Matching on the pid alone would charge the
// new process with 500 - 10 ticks in one second, 490 percent, and would also keep the old
// program's path and name.
TEST(ProcessSampler, AReusedPidIsANewProcess) {
    Rig rig;
    auto& p = rig.reader->put(50, "old", 1000);
    p.path = "/usr/bin/old";
    p.usage->cpuTicks = 10;
    rig.sampler.sample();
    *rig.uptime += oneSecond;
    rig.reader->put(50, "new", 2000).path = "/usr/bin/new";
    rig.reader->table[50].usage->cpuTicks = 500;
    const auto pass = rig.sampler.sample();
    const ProcessSample* s = rig.find(pass, 50);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->key.startTime, 2000u);
    EXPECT_FALSE(s->cpuPercent);
    EXPECT_EQ(s->name, "new");
    EXPECT_EQ(s->path, "/usr/bin/new");
    EXPECT_EQ(s->app->key, "cmd:new");
}

TEST(ProcessSampler, UnreadableProcessesAreHiddenAndLoseTheirBaseline) {
    Rig rig;
    auto& p = rig.reader->put(7, "flaky", 1);
    rig.reader->put(8, "steady", 1);
    // Indexing creates an entry with usage but no process information. Both must be readable for a
    // process to be sampled; otherwise it is only counted as hidden.
    rig.reader->table[9].usage = ProcessReader::Usage{};  // BSD information unreadable
    auto first = rig.sampler.sample();
    EXPECT_EQ(first.processes.size(), 2u);
    EXPECT_EQ(first.hidden, 1);

    *rig.uptime += oneSecond;
    const auto saved = p.usage;
    p.usage.reset();
    auto second = rig.sampler.sample();
    EXPECT_FALSE(rig.find(second, 7));
    // Pid 7 without usage joins pid 9 without information. Pid 8 is unaffected and gets its rate.
    EXPECT_EQ(second.hidden, 2);
    EXPECT_TRUE(rig.find(second, 8)->cpuPercent);

    *rig.uptime += oneSecond;
    p.usage = saved;
    const int pathReads = rig.reader->pathReads;
    auto third = rig.sampler.sample();
    ASSERT_TRUE(rig.find(third, 7));
    // The counters are the same as in the first pass, so a baseline kept across the gap would give
    // a rate of 0 here. Absent shows that it was dropped.
    EXPECT_FALSE(rig.find(third, 7)->cpuPercent);
    EXPECT_EQ(rig.reader->pathReads, pathReads + 1) << "identified afresh after missing a pass";
}

// Path and arguments are read in the first pass and reused while the process stays the same
// instance under the same name. The altered entries must therefore not show up in the three later
// passes, and the read counts stay at 1.
TEST(ProcessSampler, IdentityIsReadOncePerInstance) {
    Rig rig;
    auto& p = rig.reader->put(20, "tool", 1);
    p.path = "/usr/local/bin/tool";
    p.arguments = std::vector<std::string>{"tool", "--serve"};
    rig.sampler.sample();
    p.path = "/elsewhere/other";
    p.arguments = std::vector<std::string>{"other"};
    for (int i = 0; i < 3; ++i) {
        *rig.uptime += oneSecond;
        const ProcessSample s = rig.sampler.sample().processes.at(0);
        EXPECT_EQ(s.path, "/usr/local/bin/tool");
        EXPECT_EQ(s.argv0, "tool");
    }
    EXPECT_EQ(rig.reader->pathReads, 1);
    EXPECT_EQ(rig.reader->argumentReads, 1);
}

// An exec changes the program but neither the pid nor the start time, so the changed name is the
// sign that the kept identity is out of date. The CPU counter runs on through an exec, which is
// why the baseline survives and a rate is still given.
TEST(ProcessSampler, ANameChangedByExecIsIdentifiedAfresh) {
    Rig rig;
    auto& p = rig.reader->put(20, "launcher.sh", 1);
    p.path = "/usr/bin/bash";
    p.arguments = std::vector<std::string>{"/bin/bash", "/opt/launcher.sh"};
    EXPECT_EQ(rig.sampler.sample().processes.at(0).app->key, "cmd:bash");

    // The script exec'd the real program: same pid and start time.
    *rig.uptime += oneSecond;
    p.info->name = "Studio";
    p.path = "/opt/Studio.app/bin/Studio";
    p.arguments = std::vector<std::string>{"/opt/Studio.app/bin/Studio"};
    const ProcessSample s = rig.sampler.sample().processes.at(0);
    EXPECT_EQ(s.name, "Studio");
    EXPECT_EQ(s.app->key, "/opt/Studio.app");
    EXPECT_FALSE(s.argv0) << "processes in bundles have no argv0 read";
    EXPECT_TRUE(s.cpuPercent) << "still the same instance";
}

TEST(ProcessSampler, AnExecThatKeepsTheNameIsIdentifiedAfresh) {
    // A launcher script named like the program it execs: the kernel names the
    // process after the script's file and then after the program's, so the
    // name stays; the program's text mapping moves.
    struct Case {
        std::uint64_t startCode, endCode;  // in the pass after the exec
        bool execed;
        std::string key;
    };
    // Only the first row moves the text mapping to another real place. The pairs 0 and 0 or 1 and
    // 1 say that no mapping can be seen, which is not evidence of an exec, so those rows keep the
    // key of the first pass.
    const Case cases[] = {
        {0x5600000000, 0x5600020000, true, "cmd:brenlixprobe"},
        {0x5500000000, 0x5500080000, false, "cmd:sh"},  // the same mapping: no exec
        {0, 0, false, "cmd:sh"},                        // exited, a zombie without memory
        {1, 1, false, "cmd:sh"},                        // mapping hidden from this reader
    };
    for (const Case& c : cases) {
        testing::ProcTree tree;
        testing::FixtureProcess p;
        p.pid = 410;
        p.comm = "brenlixprobe";
        p.exe = "/usr/bin/dash";
        // The length is given because the text holds zero bytes, and without it the string would
        // end after "/bin/sh". The exe link says dash, yet the key is expected to be "cmd:sh": the
        // command is named by its first argument, not by the file behind it.
        p.cmdline = std::string("/bin/sh\0/usr/bin/brenlixprobe\0", 31);
        p.startCode = 0x5500000000;
        p.endCode = 0x5500080000;
        tree.add(p);
        auto uptime = std::make_shared<std::uint64_t>(oneSecond);
        ProcessSampler sampler(MachClock(1000000000, 100), makeLinuxProcessReader(tree.root()),
                               [uptime] { return *uptime; });
        ASSERT_EQ(sampler.sample().processes.at(0).app->key, "cmd:sh");

        if (c.execed) {
            p.exe = "/opt/probe/brenlixprobe";
            p.cmdline = std::string("/opt/probe/brenlixprobe\0--serve\0", 33);
        }
        p.startCode = c.startCode;
        p.endCode = c.endCode;
        tree.add(p);
        *uptime += oneSecond;
        const ProcessSample s = sampler.sample().processes.at(0);
        EXPECT_EQ(s.app->key, c.key) << c.startCode;
        EXPECT_EQ(s.name, "brenlixprobe");
        // The pid and start time are the same in each row, so the CPU baseline from the first pass
        // must still apply.
        EXPECT_TRUE(s.cpuPercent) << "still the same instance";
    }
}

// The same case on the live system. The script waits on a named pipe, so the first pass is sure to
// come before the exec; a line written to the pipe then lets it go on. The program is a copy of
// sleep that bears the script's name, so the process name does not change.
TEST(ProcessSampler, ALiveScriptThatExecsItsNamesakeIsIdentifiedAfresh) {
    const quorvel::testing::TemporaryFolder temp("brenlix-exec");
    const std::filesystem::path folder = temp.path();
    const std::filesystem::path program = folder / "bin" / "brenlixprobe";
    std::filesystem::create_directories(program.parent_path());
    std::filesystem::copy_file("/bin/sleep", program);
    const std::filesystem::path go = folder / "go";
    ASSERT_EQ(::mkfifo(go.c_str(), 0600), 0);
    const std::filesystem::path script = folder / "brenlixprobe";
    // The stream is a temporary that closes the file at the end of this statement. That matters
    // because Linux refuses to run a file that is still open for writing.
    std::ofstream(script) << "#!/bin/sh\nread line < '" << go.string() << "'\nexec '" << program.string() << "' 30\n";
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);

    const quorvel::testing::ChildProcess process(script, {});
    const pid_t child = process.pid();
    ProcessSampler sampler;
    // The text for a missing process matches no key, so a pass without the child fails the
    // comparison with a readable message.
    auto keyOf = [&](const ProcessSampler::Pass& pass) -> std::string {
        for (const ProcessSample& s : pass.processes) {
            if (s.key.pid == child) return s.app->key;
        }
        return "(not sampled)";
    };
    EXPECT_EQ(keyOf(sampler.sample()), "cmd:sh");

    // Lets the script exec, once it waits on the pipe (never blocking the test).
    int pipe = -1;
    for (int i = 0; i < 1000 && pipe < 0; ++i) {
        // Without O_NONBLOCK this would hang until someone reads the pipe. With it the open fails
        // while there is no reader, so success shows that the script has reached its read. The
        // attempts span about ten seconds.
        pipe = ::open(go.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (pipe < 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_GE(pipe, 0) << "the script never read its pipe";
    // The newline matters: it completes the line the script's read is waiting for.
    EXPECT_EQ(::write(pipe, "go\n", 3), 3);
    ::close(pipe);
    const std::string procExe = "/proc/" + std::to_string(child) + "/exe";
    // The exec happens some time after the write, so the next pass must wait until the kernel
    // shows the new program. The error code keeps a link that cannot be read from throwing; it
    // just counts as not yet there.
    for (int i = 0; i < 1000; ++i) {
        std::error_code error;
        if (std::filesystem::read_symlink(procExe, error) == program) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(keyOf(sampler.sample()), "cmd:brenlixprobe");
}

// The path alone settles the group for a program inside a bundle, so the arguments are never read.
// With nested bundles the outermost one counts: the renderer belongs to Editor.app, not to
// Renderer.app.
TEST(ProcessSampler, BundleProcessesSkipTheArgumentRead) {
    Rig rig;
    auto& p = rig.reader->put(30, "Renderer", 1);
    p.path = "/opt/Editor.app/Contents/Frameworks/Renderer.app/Contents/MacOS/Renderer";
    p.arguments = std::vector<std::string>{"renderer"};
    const ProcessSample s = rig.sampler.sample().processes.at(0);
    EXPECT_EQ(rig.reader->argumentReads, 0);
    EXPECT_EQ(s.app, (AppGrouper::Identity{"/opt/Editor.app", "Editor", "/opt/Editor.app"}));
}

// Programs may overwrite their first argument with a status text. Such a text must not become the
// command's name; the program file's name is used instead. Taking the last path component of
// "sshd: admin@pts/0" would even give a command called "0".
TEST(ProcessSampler, RewrittenTitlesDoNotNameTheCommand) {
    // The program's file exists only in the fake's file system.
    const std::string folder = "/opt/tools";
    const std::string spaced = folder + "/my tool";

    struct Case {
        std::string argv0;
        std::optional<std::string> cwd;
        std::string key;
    };
    const Case cases[] = {
        {"postgres: checkpointer", std::nullopt, "cmd:postgres"},
        {"sshd: admin@pts/0", "/", "cmd:postgres"},
        {spaced, std::nullopt, "cmd:my tool"},  // an existing file whose name holds a space
        {"my tool", folder, "cmd:my tool"},     // the same, relative to the working folder
        {"/usr/bin/env", std::nullopt, "cmd:env"},
    };
    for (const Case& c : cases) {
        Rig rig;
        // The one file that the fake reports as present. It is what tells a real name with a space
        // from a status text, whether the argument gives the full path or is resolved against the
        // working folder.
        rig.reader->existing.insert(spaced);
        auto& p = rig.reader->put(40, "postgres", 1);
        p.path = "/usr/lib/postgresql/15/bin/postgres";
        p.cwd = c.cwd;
        p.arguments = std::vector<std::string>{c.argv0};
        const ProcessSample s = rig.sampler.sample().processes.at(0);
        EXPECT_EQ(s.app->key, c.key) << c.argv0;
    }
}

// Priming records only the counters, so it is cheap, and the sample after it can already show
// rates. As in the two-pass test, 150 ticks over 2 seconds make 75 percent.
TEST(ProcessSampler, APrimingPassGivesTheNextSampleItsRatesAndIdentifiesNothing) {
    Rig rig;
    auto& p = rig.reader->put(10, "worker", 5);
    p.path = "/usr/bin/worker";
    p.usage = ProcessReader::Usage{4096, 1000, 10000, 20000};
    rig.reader->put(11, "gone", 5);
    rig.sampler.prime();
    EXPECT_EQ(rig.reader->pathReads, 0);
    EXPECT_EQ(rig.reader->argumentReads, 0);

    *rig.uptime += 2 * oneSecond;
    p.usage = ProcessReader::Usage{8192, 1150, 30000, 20000};
    rig.reader->table.erase(11);
    rig.reader->put(12, "fresh", 5);
    const auto pass = rig.sampler.sample();
    const ProcessSample* s = rig.find(pass, 10);
    ASSERT_TRUE(s);
    EXPECT_DOUBLE_EQ(*s->cpuPercent, 75.0);
    EXPECT_DOUBLE_EQ(*s->diskReadPerSecond, 10000.0);
    EXPECT_EQ(s->footprint, 8192u);
    EXPECT_EQ(s->path, "/usr/bin/worker");
    EXPECT_FALSE(rig.find(pass, 12)->cpuPercent) << "first seen after the priming pass";
    // One read each for pids 10 and 12, both identified in the sample. Pid 11 had left the table
    // by then and was never looked up.
    EXPECT_EQ(rig.reader->pathReads, 2);
}

// The process returns with the same pid and start time, yet has no rate: a baseline lasts only as
// long as the process is seen in each pass.
TEST(ProcessSampler, EmptyListClearsBaselines) {
    Rig rig;
    rig.reader->put(5, "a", 1);
    rig.sampler.sample();
    rig.reader->table.clear();
    *rig.uptime += oneSecond;
    EXPECT_TRUE(rig.sampler.sample().processes.empty());
    rig.reader->put(5, "a", 1);
    *rig.uptime += oneSecond;
    EXPECT_FALSE(rig.sampler.sample().processes.at(0).cpuPercent);
}

// Runs sampler and Linux reader together over four passes of one tree: a first look, a launcher
// appearing, the launcher's exec, and a change in the first process's counters. The name with a
// parenthesis and a space checks that the stat line is split in the right place.
TEST(ProcessSampler, SamplesAFixtureTreeThroughTheLinuxReader) {
    testing::ProcTree tree;
    testing::FixtureProcess p;
    p.pid = 321;
    p.comm = "odd) name";
    p.exe = "/usr/bin/odd) name";
    p.cmdline = std::string("/usr/bin/odd) name\0--flag\0", 26);
    p.utime = 100;
    p.readBytes = 1000;
    tree.add(p);
    testing::FixtureProcess hidden;
    hidden.pid = 322;
    // Without an io file the process counts as hidden and is not sampled.
    hidden.readBytes.reset();
    tree.add(hidden);

    auto uptime = std::make_shared<std::uint64_t>(oneSecond);
    ProcessSampler sampler(MachClock(1000000000, 100), makeLinuxProcessReader(tree.root()),
                           [uptime] { return *uptime; });
    auto first = sampler.sample();
    ASSERT_EQ(first.processes.size(), 1u);
    EXPECT_EQ(first.hidden, 1);
    EXPECT_EQ(first.processes[0].name, "odd) name");
    EXPECT_EQ(first.processes[0].app->key, "cmd:odd) name");

    testing::FixtureProcess launcher;  // a script with a long name that will exec
    launcher.pid = 400;
    // The kernel keeps at most 15 characters of a name, so this is "start-the-editor-now" cut
    // short. The sample must show the full name, which the exe link and the arguments still hold.
    launcher.comm = "start-the-edito";
    launcher.exe = "/usr/bin/start-the-editor-now";
    launcher.cmdline = std::string("/bin/sh\0/usr/bin/start-the-editor-now\0", 39);
    tree.add(launcher);
    const auto identified = sampler.sample();
    ASSERT_EQ(identified.processes.size(), 2u);
    // Index 1 relies on the pass listing pid 321 before pid 400.
    EXPECT_EQ(identified.processes[1].name, "start-the-editor-now");
    EXPECT_EQ(identified.processes[1].app->key, "cmd:sh");

    // The mapping fields stay at their default of 1 and 1, which tells the reader nothing, so the
    // new name is the only sign of the exec. The arguments still begin with /bin/sh, but the
    // bundle in the exe path decides the group.
    launcher.comm = "Editor";
    launcher.exe = "/opt/Editor.app/bin/Editor";
    tree.add(launcher);
    *uptime += oneSecond;
    const ProcessSample became = sampler.sample().processes.at(1);
    EXPECT_EQ(became.name, "Editor");
    EXPECT_EQ(became.app->key, "/opt/Editor.app");

    *uptime += oneSecond;
    p.utime = 150;
    p.readBytes = 500;  // went back
    tree.add(p);
    const ProcessSample s = sampler.sample().processes.at(0);
    // 150 - 100 is 50 ticks, half a second of CPU in the one second since the previous pass.
    // Measured from the first pass, two seconds back, it would be 25: each pass replaces the
    // baseline, even when the counters did not move.
    EXPECT_DOUBLE_EQ(*s.cpuPercent, 50.0);
    EXPECT_FALSE(s.diskReadPerSecond);
    EXPECT_DOUBLE_EQ(*s.diskWritePerSecond, 0.0);
}

}  // namespace
}  // namespace brenlix
