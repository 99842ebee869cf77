/*
 * Checks how the records below a procfs root turn into names, usage, paths, arguments and open
 * files. Most tests write a small fixture tree, point a reader at its root and compare the answers
 * with the figures they wrote; the live ones read the running system and look for this very
 * process. The same records are reached by two routes, lookups of one pid and passes over all
 * processes. Several tests hold both routes to the same answers, except for the fields that a pass
 * fills differently or leaves out.
 */
#include "BrenlixCore/Monitor/Linux/LinuxProcessReader.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "BrenlixCore/Monitor/LiveProc.h"
#include "BrenlixCore/Monitor/ProcTree.h"
#include "BrenlixCore/Monitor/ProcessReader.h"
#include "Support/Unprivileged.h"

namespace brenlix {
namespace {

using testing::FixtureProcess;
using testing::ProcTree;

// Process times in stat are counted in clock ticks, so a test that wants a given number of seconds
// has to scale by the running system's rate.
std::uint64_t ticksPerSecond() {
    return static_cast<std::uint64_t>(::sysconf(_SC_CLK_TCK));
}

// In stat the name stands between parentheses and may hold some itself. For the name )( the field
// reads ()(), where stopping at the first closing one would give an empty name and shift the later
// fields, hence the ppid check. The byte 0xFF is not valid UTF-8 and comes back as U+FFFD, which
// takes three bytes.
TEST(LinuxProcessReader, ReadsNamesHoldingParenthesesAndSpaces) {
    struct Case {
        std::string comm;
        std::string expected;
    };
    const Case cases[] = {
        {"a) b", "a) b"},
        {"x (y)", "x (y)"},
        {")(", ")("},
        {"two  spaces", "two  spaces"},
        {"((", "(("},
        {"", ""},
        {"bad\xff", "bad\xEF\xBF\xBD"},
    };
    ProcTree tree;
    std::int32_t pid = 100;
    for (const Case& c : cases) {
        FixtureProcess p;
        p.pid = ++pid;
        p.comm = c.comm;
        p.ppid = 42;
        tree.add(p);
    }
    const auto reader = makeLinuxProcessReader(tree.root());
    // Both loops count up from the same start; that is what ties a pid to its table row.
    pid = 100;
    for (const Case& c : cases) {
        const auto info = reader->bsdInfo(++pid);
        ASSERT_TRUE(info) << c.comm;
        EXPECT_EQ(info->name, c.expected) << c.comm;
        EXPECT_EQ(info->ppid, 42) << c.comm;
    }
}

TEST(LinuxProcessReader, BsdInfoTakesEffectiveUidAndStartTimeFromBootTime) {
    ProcTree tree(1700000000);
    FixtureProcess p;
    p.pid = 7;
    // The two ids differ, so taking the wrong column of the Uid line would show.
    p.realUid = 1000;
    p.effectiveUid = 0;  // a set-user-id program
    // 12.34 seconds after boot when the tick is 1/100 s.
    p.startTicks = 12 * ticksPerSecond() + ticksPerSecond() * 34 / 100;
    tree.add(p);
    const auto info = makeLinuxProcessReader(tree.root())->bsdInfo(7);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->uid, 0u);
    // Boot time in microseconds plus 12.34 seconds. At 100 ticks a second startTicks is 1200 + 34
    // = 1234 ticks, which makes 12340000 microseconds.
    EXPECT_EQ(info->startTime, 1700000000ULL * 1000000 + 12340000);
}

TEST(LinuxProcessReader, UsageCombinesStatusStatAndIo) {
    ProcTree tree;
    FixtureProcess p;
    p.pid = 9;
    p.rssAnonKiB = 2048;
    p.swapKiB = 512;
    p.utime = 300;
    p.stime = 45;
    p.readBytes = 4096;
    p.writeBytes = 8192;
    tree.add(p);
    const auto usage = makeLinuxProcessReader(tree.root())->usage(9);
    ASSERT_TRUE(usage);
    EXPECT_EQ(usage->footprint, (2048u + 512u) * 1024u);  // file-backed pages do not count
    // User and system time are added as raw ticks, 300 + 45, without conversion to seconds.
    EXPECT_EQ(usage->cpuTicks, 345u);
    EXPECT_EQ(usage->diskRead, 4096u);
    EXPECT_EQ(usage->diskWritten, 8192u);
}

TEST(LinuxProcessReader, MemoryLinesAfterALongGroupsLineAreRead) {
    // A member of thousands of groups has a status file far longer than
    // usual, with the memory lines well after the "Groups:" line.
    ProcTree tree;
    FixtureProcess p;
    p.pid = 12;
    p.rssAnonKiB = 2048;
    p.swapKiB = 16;
    tree.add(p);
    std::string groups = "Groups:";
    // 6000 ids of a tab and six digits add 42000 bytes. A reader that took only a first block of
    // 32 KiB would miss the memory lines and report a footprint of 0 without any sign of failure.
    for (int gid = 100000; gid < 106000; ++gid) groups += "\t" + std::to_string(gid);
    std::ifstream in(tree.root() + "/12/status");
    std::stringstream status;
    status << in.rdbuf();
    std::string text = status.str();
    const std::size_t gidLine = text.find("Gid:");
    // The groups go in right after the end of the Gid line, and so ahead of the memory lines.
    text.insert(text.find('\n', gidLine) + 1, groups + "\n");
    // Guards the test itself: with a shorter file it would pass without reaching the long read.
    ASSERT_GT(text.size(), 32768u);
    tree.write("12/status", text);

    const auto reader = makeLinuxProcessReader(tree.root());
    const auto usage = reader->usage(12);
    ASSERT_TRUE(usage);
    EXPECT_EQ(usage->footprint, (2048u + 16u) * 1024u);
    std::vector<ProcessReader::Reading> readings;
    // A pass has to read the long file to its end as well, not just the single lookup above.
    reader->readAll(readings);
    ASSERT_EQ(readings.size(), 1u);
    ASSERT_TRUE(readings[0].usage);
    EXPECT_EQ(readings[0].usage->footprint, (2048u + 16u) * 1024u);
}

// A zombie has given up its memory, so its status file lacks the RssAnon and VmSwap lines. That
// counts as 0 bytes and not as unreadable, unlike a status file that is missing altogether, which
// leaves the process without usage.
TEST(LinuxProcessReader, StatusWithoutMemoryLinesGivesZeroFootprint) {
    ProcTree tree;
    FixtureProcess zombie;
    zombie.pid = 11;
    zombie.state = 'Z';
    zombie.rssAnonKiB.reset();
    zombie.swapKiB.reset();
    tree.add(zombie);
    const auto usage = makeLinuxProcessReader(tree.root())->usage(11);
    ASSERT_TRUE(usage);
    EXPECT_EQ(usage->footprint, 0u);
}

// usage needs stat, status and io together, while bsdInfo needs only stat and status, so a missing
// file costs just the answers built from it. A damaged stat record fails as a whole and never
// yields half-filled values. For a pid that does not exist the optionals are empty and the list of
// open files is empty too.
TEST(LinuxProcessReader, MissingOrBrokenFilesGiveNothing) {
    ProcTree tree;
    FixtureProcess noIo;
    noIo.pid = 20;
    noIo.readBytes.reset();
    tree.add(noIo);

    FixtureProcess noStatus;
    noStatus.pid = 21;
    tree.add(noStatus);
    tree.remove("21/status");

    FixtureProcess truncatedStat;
    truncatedStat.pid = 22;
    tree.add(truncatedStat);
    // The record ends after the session field, well before the CPU times and the start time.
    tree.write("22/stat", "22 (cut) S 1 100 100");

    FixtureProcess noParen;
    noParen.pid = 23;
    tree.add(noParen);
    // The fields reach as far as the start time; only the parentheses around the name are missing,
    // and with them the mark from which the later fields are counted.
    tree.write("23/stat", "23 name S 1 100 100 0 -1 4194560 10 0 0 0 1 2 0 0 20 0 1 0 5\n");

    const auto reader = makeLinuxProcessReader(tree.root());
    EXPECT_FALSE(reader->usage(20));
    EXPECT_TRUE(reader->bsdInfo(20)) << "io only matters for usage";
    EXPECT_FALSE(reader->usage(21));
    EXPECT_FALSE(reader->bsdInfo(21));
    EXPECT_FALSE(reader->usage(22));
    EXPECT_FALSE(reader->bsdInfo(22));
    EXPECT_FALSE(reader->bsdInfo(23));
    EXPECT_FALSE(reader->usage(99));
    EXPECT_FALSE(reader->bsdInfo(99));
    EXPECT_FALSE(reader->executablePath(99));
    EXPECT_FALSE(reader->arguments(99));
    EXPECT_TRUE(reader->openFiles(99).empty());
}

TEST(LinuxProcessReader, UnreadableIoByPermissionGivesNoUsage) {
    // Root reads files of mode 000, so the body runs as another user.
    quorvel::testing::runUnprivileged([] {
        ProcTree tree;
        FixtureProcess p;
        p.pid = 30;
        tree.add(p);
        // The same tree must be readable first, so that the refusal after chmod can only come from
        // the file mode.
        ASSERT_TRUE(makeLinuxProcessReader(tree.root())->usage(30));
        ASSERT_EQ(::chmod((tree.root() + "/30/io").c_str(), 0), 0);
        EXPECT_FALSE(makeLinuxProcessReader(tree.root())->usage(30));
    });
}

// Kernel threads carry the PF_KTHREAD bit in the flags field of stat. Parentage alone would not
// do: init and kthreadd both have ppid 0, yet the first must be listed and the second must not.
TEST(LinuxProcessReader, ListsUserSpaceProcessesOnly) {
    ProcTree tree;
    FixtureProcess user;
    user.pid = 300;
    tree.add(user);
    FixtureProcess kthreadd;
    kthreadd.pid = 2;
    kthreadd.ppid = 0;
    kthreadd.flags = 0x00208040;  // PF_KTHREAD among others
    kthreadd.comm = "kthreadd";
    tree.add(kthreadd);
    FixtureProcess worker = kthreadd;
    worker.pid = 40;
    worker.ppid = 2;
    worker.comm = "kworker/0:1-events";
    tree.add(worker);
    FixtureProcess init;
    init.pid = 1;
    init.ppid = 0;
    tree.add(init);
    // Entries whose names are not plain pids have to be passed over, even when they hold a stat
    // file.
    tree.write("self/stat", "not a process");
    tree.write("0123/stat", "leading zero is not a pid");
    tree.write("sys/x", "");

    const auto reader = makeLinuxProcessReader(tree.root());
    std::vector<std::int32_t> pids = reader->allPIDs();
    std::sort(pids.begin(), pids.end());
    EXPECT_EQ(pids, (std::vector<std::int32_t>{1, 300}));

    std::vector<ProcessReader::Reading> readings;
    reader->readAll(readings);
    std::vector<std::int32_t> read;
    for (const auto& r : readings) read.push_back(r.pid);
    std::sort(read.begin(), read.end());
    EXPECT_EQ(read, pids);
    // The filter holds for single lookups too, so asking for a kernel thread by its pid gives
    // nothing.
    EXPECT_FALSE(reader->usage(40));
    EXPECT_FALSE(reader->bsdInfo(2));
}

// The kernel cuts comm to 15 bytes. When comm begins the executable's file name, that longer name
// is taken instead, even if comm was not cut, as python3 shows. A trailing (deleted) is dropped
// first, and at most 32 characters are kept: the alphabet and the digits 0 to 5 make 26 + 6. A
// comm that does not begin the file name stays, so a process that renamed itself keeps its choice.
TEST(LinuxProcessReader, LongNameComesFromTheExecutableWhenCommIsItsPrefix) {
    struct Case {
        std::string comm;
        std::optional<std::string> exe;
        std::string expected;
    };
    const Case cases[] = {
        {"a-very-long-pro", "/usr/bin/a-very-long-program-name", "a-very-long-program-name"},
        {"a-very-long-pro", "/usr/bin/a-very-long-program-name (deleted)", "a-very-long-program-name"},
        {"abcdefghijklmno", "/opt/abcdefghijklmnopqrstuvwxyz0123456789", "abcdefghijklmnopqrstuvwxyz012345"},
        {"worker", "/usr/bin/python3.11", "worker"},  // renamed itself
        {"python3", "/usr/bin/python3.11", "python3.11"},
        {"bash", std::nullopt, "bash"},  // link unreadable
        {"name", "/weird/name\xff\xfe", "name\xEF\xBF\xBD\xEF\xBF\xBD"},
    };
    ProcTree tree;
    std::int32_t pid = 500;
    for (const Case& c : cases) {
        FixtureProcess p;
        p.pid = ++pid;
        p.comm = c.comm;
        p.exe = c.exe;
        tree.add(p);
    }
    const auto reader = makeLinuxProcessReader(tree.root());
    std::vector<ProcessReader::Reading> readings;
    reader->readAll(readings);
    pid = 500;
    for (const Case& c : cases) {
        const auto info = reader->bsdInfo(++pid);
        ASSERT_TRUE(info);
        EXPECT_EQ(info->name, c.expected) << c.comm;
        const auto reading =
            std::find_if(readings.begin(), readings.end(), [&](const auto& r) { return r.pid == pid; });
        ASSERT_NE(reading, readings.end());
        ASSERT_TRUE(reading->info);
        // A pass reads only the short name; the rest must agree.
        EXPECT_TRUE(reading->shortName);
        EXPECT_EQ(reading->info->name, c.comm);
        EXPECT_EQ(reading->info->ppid, info->ppid);
        EXPECT_EQ(reading->info->uid, info->uid);
        EXPECT_EQ(reading->info->startTime, info->startTime);
    }
}

// image is the start address of the program's code, or 0 when it is not known. procfs shows 1 for
// both ends to a reader that may not see the addresses, so 1 must not be taken for an address.
TEST(LinuxProcessReader, PassReadingsCarryTheTextMappingWhenShown) {
    struct Case {
        std::uint64_t startCode, endCode, image;
    };
    const Case cases[] = {
        {0x5600000000, 0x5600020000, 0x5600000000},
        {1, 1, 0},  // hidden from this reader
        {0, 0, 0},  // no memory: a zombie
    };
    ProcTree tree;
    std::int32_t pid = 600;
    for (const Case& c : cases) {
        FixtureProcess p;
        p.pid = ++pid;
        p.startCode = c.startCode;
        p.endCode = c.endCode;
        tree.add(p);
    }
    std::vector<ProcessReader::Reading> readings;
    makeLinuxProcessReader(tree.root())->readAll(readings);
    ASSERT_EQ(readings.size(), std::size(cases));
    // Readings are paired with table rows by position, so this counts on the pass giving the pids
    // in rising order.
    for (std::size_t i = 0; i < readings.size(); ++i) EXPECT_EQ(readings[i].image, cases[i].image) << i;
}

// Each argument in cmdline ends with a zero byte, so two in a row mean a real empty argument. Text
// without a final zero byte still counts as one argument, blanks included. An empty file gives an
// empty list, not an absent one.
TEST(LinuxProcessReader, ArgumentsSplitAtZeroBytes) {
    struct Case {
        std::string cmdline;
        std::vector<std::string> expected;
    };
    // The lengths are spelled out because a string built from the literal alone would stop at its
    // first zero byte: 19 is 8 + 3 + 8, each argument with its terminator.
    const Case cases[] = {
        {std::string("/bin/sh\0-c\0echo hi\0", 19), {"/bin/sh", "-c", "echo hi"}},
        {std::string("tool\0\0", 6), {"tool", ""}},
        {"postgres: checkpointer ", {"postgres: checkpointer "}},  // rewritten title, no terminator
        {"", {}},                                                  // a zombie's
        {std::string("bad\xff\0", 5), {"bad\xEF\xBF\xBD"}},
    };
    ProcTree tree;
    std::int32_t pid = 600;
    for (const Case& c : cases) {
        FixtureProcess p;
        p.pid = ++pid;
        p.cmdline = c.cmdline;
        tree.add(p);
    }
    const auto reader = makeLinuxProcessReader(tree.root());
    pid = 600;
    for (const Case& c : cases) {
        const auto args = reader->arguments(++pid);
        ASSERT_TRUE(args);
        EXPECT_EQ(*args, c.expected);
    }
}

// exe and cwd are symbolic links whose targets are returned as written, so neither path has to
// exist on the test machine.
TEST(LinuxProcessReader, PathsComeFromTheLinks) {
    ProcTree tree;
    FixtureProcess p;
    p.pid = 700;
    p.exe = "/opt/Tool.app/bin/tool";
    p.cwd = "/home/someone/project";
    tree.add(p);
    const auto reader = makeLinuxProcessReader(tree.root());
    EXPECT_EQ(reader->executablePath(700), "/opt/Tool.app/bin/tool");
    EXPECT_EQ(reader->currentDirectory(700), "/home/someone/project");
}

// Files in use come from two places, the links in fd and the mappings in maps, and each path is
// listed once: db file.sqlite is both open and mapped, and /usr/bin/tool is mapped twice. Sockets,
// pipes, anonymous inodes, [heap], [stack] and unnamed mappings are not paths and drop out.
TEST(LinuxProcessReader, OpenFilesJoinsDescriptorsAndMappingsOnce) {
    ProcTree tree;
    FixtureProcess p;
    p.pid = 800;
    tree.add(p);
    tree.link("800/fd/0", "/dev/null");
    tree.link("800/fd/3", "socket:[12345]");
    tree.link("800/fd/4", "pipe:[999]");
    tree.link("800/fd/5", "/home/u/.cache/tool/db file.sqlite");
    tree.link("800/fd/6", "anon_inode:[eventfd]");
    // The path is all that follows the inode and its padding, so blanks inside it belong to the
    // name; splitting the line at every blank would cut db file.sqlite short.
    tree.write(
        "800/maps",
        "55d0c0000000-55d0c0001000 r--p 00000000 08:01 131 /usr/bin/tool\n"
        "55d0c0001000-55d0c0002000 r-xp 00001000 08:01 131 /usr/bin/tool\n"
        "55d0c1000000-55d0c1021000 rw-p 00000000 00:00 0                          [heap]\n"
        "7f0000000000-7f0000001000 r--s 00000000 08:01 999                        /home/u/.cache/tool/db file.sqlite\n"
        "7f0000002000-7f0000003000 r--p 00000000 08:01 1000                       /home/u/.cache/tool/index with "
        "spaces\n"
        "7f0000004000-7f0000005000 rw-p 00000000 00:00 0 \n"
        "7ffd00000000-7ffd00021000 rw-p 00000000 00:00 0                          [stack]\n");
    std::vector<std::string> files = makeLinuxProcessReader(tree.root())->openFiles(800);
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"/dev/null", "/home/u/.cache/tool/db file.sqlite",
                                               "/home/u/.cache/tool/index with spaces", "/usr/bin/tool"}));
}

TEST(LinuxProcessReader, LiveListingHoldsThisProcessAndNoKernelThreads) {
    const ProcessReader& reader = liveProcessReader();
    std::vector<ProcessReader::Reading> readings;
    // Other processes come and go, and one may live just between two
    // listings; a pass whose listing equals both independent listings
    // around it must come soon. A reader that lists kernel threads or
    // misses processes never gets there.
    bool compared = false;
    // Under a parallel test run processes churn for seconds; a short pause
    // between attempts lets the listing reach a quiet moment.
    for (int attempt = 0; attempt < 3000 && !compared; ++attempt) {
        if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        const std::set<std::int32_t> before = testing::liveUserSpacePids();
        reader.readAll(readings);
        const std::set<std::int32_t> after = testing::liveUserSpacePids();
        std::set<std::int32_t> listed;
        for (const auto& r : readings) listed.insert(r.pid);
        // The size comparison catches a pid that was read twice in one pass, which the set would
        // hide.
        compared = before == after && listed == before && listed.size() == readings.size();
    }
    EXPECT_TRUE(compared) << "no pass listed exactly the user-space processes";

    const auto self = std::find_if(readings.begin(), readings.end(), [](const auto& r) { return r.pid == ::getpid(); });
    ASSERT_NE(self, readings.end());
    ASSERT_TRUE(self->usage);
    ASSERT_TRUE(self->info);
    EXPECT_EQ(self->info->ppid, ::getppid());
    EXPECT_EQ(self->info->uid, ::geteuid());
    // The pass gives the first 15 bytes of the program's name, the lookup on the next line all 16
    // letters taken from the executable. Both lines depend on what the test binary is called, so
    // renaming it means changing them.
    EXPECT_EQ(self->info->name, "BrenlixCoreTest") << "the kernel's short name";
    EXPECT_EQ(reader.bsdInfo(::getpid())->name, "BrenlixCoreTests");
    EXPECT_GT(self->usage->footprint, 0u);
    EXPECT_EQ(reader.executablePath(::getpid()), std::filesystem::read_symlink("/proc/self/exe").string());
    EXPECT_EQ(reader.currentDirectory(::getpid()), std::filesystem::current_path().string());
    // The start time lies between boot and now.
    const auto nowMicros = static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count());
    // procfs gives the boot time in whole seconds, so a computed start time can be off by a
    // fraction of one; the extra second allows for that.
    EXPECT_LE(self->info->startTime, nowMicros + 1000000);
    // One year back is loose, but it catches a start time counted from boot, which would be far
    // smaller than one counted from the epoch.
    EXPECT_GT(self->info->startTime, nowMicros - 3600ULL * 24 * 365 * 1000000);
}

TEST(LinuxProcessReader, LiveOpenFilesSeeAnOpenDescriptor) {
    // A writable array, since mkstemp puts the chosen name in place of the Xs. The search below
    // then looks for the real path, and the descriptor has to stay open until the list has been
    // read.
    char pattern[] = "/tmp/brenlix-open-XXXXXX";
    const int fd = ::mkstemp(pattern);
    ASSERT_GE(fd, 0);
    const std::vector<std::string> files = liveProcessReader().openFiles(::getpid());
    EXPECT_NE(std::find(files.begin(), files.end(), std::string(pattern)), files.end());
    EXPECT_NE(std::find(files.begin(), files.end(), std::filesystem::read_symlink("/proc/self/exe").string()),
              files.end())
        << "the mapped executable";
    ::close(fd);
    ::unlink(pattern);
}

}  // namespace
}  // namespace brenlix

namespace brenlix {
namespace {

// statm counts in pages, so expected byte figures must use the running system's page size and not
// a fixed 4096.
std::uint64_t pageSize() {
    return static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
}

// A pass reads statm only while no swap is in use: then RssAnon is exactly
// statm's resident less shared pages, and VmSwap is 0 for every process.
TEST(LinuxProcessReader, APassReadsStatmWhileNoSwapIsInUse) {
    struct Case {
        std::string meminfo;  // absent file when empty
        bool statm;           // the pass takes statm's figure
    };
    // No swap is in use when SwapFree equals SwapTotal, whether both are 0 or both 2048 kB.
    // Without the SwapTotal line, or without the file, that cannot be told, and the pass reads
    // status instead.
    const Case cases[] = {
        {"MemTotal: 100 kB\nSwapTotal:       0 kB\nSwapFree:        0 kB\n", true},
        {"MemTotal: 100 kB\nSwapTotal: 2048 kB\nSwapFree: 2048 kB\n", true},
        {"MemTotal: 100 kB\nSwapTotal: 2048 kB\nSwapFree: 1024 kB\n", false},  // swap in use
        {"MemTotal: 100 kB\nSwapFree: 0 kB\n", false},                         // cannot tell
        {"", false},
    };
    for (const Case& c : cases) {
        testing::ProcTree tree;
        testing::FixtureProcess p;
        p.pid = 50;
        // statm and status disagree here, so the footprint shows which one was read. statm gives
        // 900 - 600 = 300 pages, or 1228800 bytes at 4096 a page; status gives 2048 + 16 KiB, or
        // 2113536 bytes.
        p.rssAnonKiB = 2048;
        p.swapKiB = 16;
        p.realUid = p.effectiveUid = 1234;
        tree.add(p);
        // 900 resident pages, 600 of them file-backed or shared.
        tree.write("50/statm", "5000 900 600 10 0 700 0\n");
        testing::FixtureProcess noStatm;  // a process whose statm cannot be read
        noStatm.pid = 51;
        noStatm.rssAnonKiB = 64;
        noStatm.swapKiB = 0;
        tree.add(noStatm);
        if (!c.meminfo.empty()) tree.write("meminfo", c.meminfo);

        const auto reader = makeLinuxProcessReader(tree.root());
        std::vector<ProcessReader::Reading> pass;
        reader->readPass(pass);
        ASSERT_EQ(pass.size(), 2u);
        ASSERT_TRUE(pass[0].usage && pass[0].info) << c.meminfo;
        EXPECT_EQ(pass[0].usage->footprint, c.statm ? 300 * pageSize() : (2048u + 16u) * 1024u) << c.meminfo;
        // The user id stands in status but not in statm. A pass that took statm leaves uid at 0
        // and marks it as not read, so callers must check uidRead before they take a 0 for root.
        EXPECT_EQ(pass[0].uidRead, !c.statm);
        EXPECT_EQ(pass[0].info->uid, c.statm ? 0u : 1234u);
        EXPECT_EQ(pass[0].info->startTime, reader->bsdInfo(50)->startTime);
        ASSERT_TRUE(pass[1].usage) << "falls back to status";
        EXPECT_EQ(pass[1].usage->footprint, 64u * 1024u);
        // The choice of file is made for each process: pid 51 falls back to status and so gets its
        // user id even in the cases where pid 50 does not.
        EXPECT_TRUE(pass[1].uidRead);

        // readAll always reads the user id.
        std::vector<ProcessReader::Reading> all;
        reader->readAll(all);
        ASSERT_EQ(all.size(), 2u);
        EXPECT_TRUE(all[0].uidRead);
        EXPECT_EQ(all[0].info->uid, 1234u);
        EXPECT_EQ(all[0].usage->footprint, (2048u + 16u) * 1024u);
    }
}

// CPU time comes from stat and disk bytes from io, so the removed status file of pid 60 does no
// harm: its ticks are still 30 + 12 = 42. No user id is read on this route, and uidRead says so.
// io remains required, and pid 61 is listed but has no usage.
TEST(LinuxProcessReader, CountersNeedNeitherStatusNorStatm) {
    testing::ProcTree tree;
    testing::FixtureProcess p;
    p.pid = 60;
    p.utime = 30;
    p.stime = 12;
    p.readBytes = 500;
    p.writeBytes = 700;
    tree.add(p);
    tree.remove("60/status");
    testing::FixtureProcess noIo;
    noIo.pid = 61;
    noIo.readBytes.reset();
    tree.add(noIo);
    std::vector<ProcessReader::Reading> counters;
    makeLinuxProcessReader(tree.root())->readCounters(counters);
    ASSERT_EQ(counters.size(), 2u);
    ASSERT_TRUE(counters[0].usage && counters[0].info);
    EXPECT_EQ(counters[0].usage->cpuTicks, 42u);
    EXPECT_EQ(counters[0].usage->diskRead, 500u);
    EXPECT_EQ(counters[0].usage->diskWritten, 700u);
    EXPECT_FALSE(counters[0].uidRead);
    EXPECT_FALSE(counters[1].usage) << "unreadable io still hides the process";
}

TEST(LinuxProcessReader, LiveStatmAgreesWithStatus) {
    // Whatever the machine's swap, a pass's footprint of this process is
    // its RssAnon (+ VmSwap) give or take what it allocated in between.
    std::vector<ProcessReader::Reading> pass;
    // The pass may take its figure from statm while the lookup below takes its own from status, at
    // a slightly later moment, so the two can be close but not equal.
    liveProcessReader().readPass(pass);
    const auto self = std::find_if(pass.begin(), pass.end(), [](const auto& r) { return r.pid == ::getpid(); });
    ASSERT_NE(self, pass.end());
    ASSERT_TRUE(self->usage);
    const auto usage = liveProcessReader().usage(::getpid());
    ASSERT_TRUE(usage);
    // Either reading may be the larger one. Signed numbers keep a small negative difference small,
    // where an unsigned subtraction would wrap round to a huge value.
    const auto difference =
        static_cast<std::int64_t>(self->usage->footprint) - static_cast<std::int64_t>(usage->footprint);
    // The allowance is 4 MiB, or 4194304 bytes. It covers memory this process takes up or gives
    // back between the two reads, yet would still expose a figure that is wrong by a whole unit,
    // such as pages taken for bytes, once the process is larger than that.
    EXPECT_LT(std::llabs(difference), 4 << 20);
}

}  // namespace
}  // namespace brenlix
