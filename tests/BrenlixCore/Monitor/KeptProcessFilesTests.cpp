// Sampling passes keep each process's record files open between passes.
// These tests hold the reader to what path reads gave: the files of a process
// that is gone are dropped, a new process never reads through an old one's
// descriptors, and no more descriptors are kept than the budget allows.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "BrenlixCore/Monitor/Linux/LinuxProcessReader.h"
#include "BrenlixCore/Monitor/ProcTree.h"
#include "Foundation/Linux/FileDescriptor.h"
#include "Support/ChildProcess.h"

namespace brenlix {
namespace {

using quorvel::testing::ChildProcess;
using testing::FixtureProcess;
using testing::ProcTree;

// This process's open descriptors that name a file below `prefix`, as their
// links in /proc/self/fd show them.
std::vector<std::string> openBelow(const std::string& prefix) {
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        const std::string target = std::filesystem::read_symlink(entry.path(), error).string();
        if (!error && target.starts_with(prefix)) files.push_back(target);
    }
    std::sort(files.begin(), files.end());
    return files;
}

const ProcessReader::Reading* find(const std::vector<ProcessReader::Reading>& pass, std::int32_t pid) {
    const auto it = std::find_if(pass.begin(), pass.end(), [pid](const auto& r) { return r.pid == pid; });
    return it == pass.end() ? nullptr : &*it;
}

LinuxProcessReaderOptions budget(std::size_t descriptors, bool outsideProcfs = false) {
    LinuxProcessReaderOptions options;
    options.descriptorBudget = descriptors;
    options.keepOutsideProcfs = outsideProcfs;
    return options;
}

// What the whole approach stands on: a descriptor of a process's record file
// fails once the process is gone, rather than reading anything.
TEST(KeptProcessFiles, ADescriptorOfAnEndedProcessFails) {
    ChildProcess child("/bin/sleep", {"1000"});
    const std::string dir = "/proc/" + std::to_string(child.pid());
    const quorvel::linuxio::UniqueFd statFile(::open((dir + "/stat").c_str(), O_RDONLY | O_CLOEXEC));
    const quorvel::linuxio::UniqueFd folder(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    ASSERT_TRUE(statFile && folder);
    char buffer[1024];
    ASSERT_GT(::pread(statFile.get(), buffer, sizeof buffer, 0), 0);
    child.killHard();
    ASSERT_NE(child.wait(), -1);
    errno = 0;
    EXPECT_EQ(::pread(statFile.get(), buffer, sizeof buffer, 0), -1);
    EXPECT_EQ(errno, ESRCH);
    EXPECT_EQ(::openat(folder.get(), "stat", O_RDONLY | O_CLOEXEC), -1);
}

TEST(KeptProcessFiles, AnEndedChildsFilesAreDroppedByTheNextPass) {
    const auto reader = makeLinuxProcessReader("/proc", budget(100000));
    auto child = std::make_unique<ChildProcess>("/bin/sleep", std::vector<std::string>{"1000"});
    const std::int32_t pid = child->pid();
    const std::string prefix = "/proc/" + std::to_string(pid) + "/";

    std::vector<ProcessReader::Reading> pass;
    reader->readPass(pass);
    const ProcessReader::Reading* reading = find(pass, pid);
    ASSERT_NE(reading, nullptr);
    ASSERT_TRUE(reading->usage && reading->info);
    const std::vector<std::string> kept = openBelow(prefix);
    ASSERT_EQ(kept.size(), 3u) << "stat, a memory file and io";
    EXPECT_EQ(kept.front(), prefix + "io");
    EXPECT_EQ(kept[1], prefix + "stat");
    EXPECT_GE(keptDescriptors(*reader), 3u);

    // The same descriptors serve the next pass.
    reader->readPass(pass);
    ASSERT_NE(find(pass, pid), nullptr);
    EXPECT_EQ(openBelow(prefix), kept);

    child.reset();  // killed and reaped
    reader->readPass(pass);
    EXPECT_EQ(find(pass, pid), nullptr);
    EXPECT_TRUE(openBelow(prefix).empty());
}

TEST(KeptProcessFiles, KeptDescriptorsReadFreshCounters) {
    const auto reader = makeLinuxProcessReader("/proc", budget(100000));
    ChildProcess busy("/bin/sh", {"-c", "while :; do :; done"});
    std::vector<ProcessReader::Reading> pass;
    reader->readPass(pass);
    const ProcessReader::Reading* first = find(pass, busy.pid());
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(first->usage);
    const std::uint64_t before = first->usage->cpuTicks;
    const std::vector<std::string> kept = openBelow("/proc/" + std::to_string(busy.pid()) + "/");
    ASSERT_EQ(kept.size(), 3u);

    bool advanced = false;
    const auto deadline = std::chrono::steady_clock::now() + quorvel::testing::patience;
    while (!advanced && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        reader->readPass(pass);
        const ProcessReader::Reading* now = find(pass, busy.pid());
        ASSERT_NE(now, nullptr);
        ASSERT_TRUE(now->usage);
        advanced = now->usage->cpuTicks > before;
    }
    EXPECT_TRUE(advanced) << "a spinning child's CPU time, read again through a kept descriptor";
    EXPECT_EQ(openBelow("/proc/" + std::to_string(busy.pid()) + "/"), kept) << "no file reopened";
}

// A pid taken by a new process cannot be forced here; on a fixture tree a
// new start time in stat stands for it, with the old process's other files
// gone and new ones in their place (as procfs gives a new process new files).
TEST(KeptProcessFiles, ANewProcessAtTheSamePidReadsItsOwnFiles) {
    ProcTree tree;
    FixtureProcess old;
    old.pid = 40;
    old.startTicks = 100;
    old.readBytes = 1000;
    old.rssAnonKiB = 64;
    tree.add(old);
    const auto reader = makeLinuxProcessReader(tree.root(), budget(100, true));
    std::vector<ProcessReader::Reading> pass;
    reader->readPass(pass);
    ASSERT_EQ(pass.size(), 1u);
    ASSERT_TRUE(pass[0].usage);
    EXPECT_EQ(pass[0].usage->diskRead, 1000u);
    EXPECT_EQ(keptDescriptors(*reader), 3u);

    FixtureProcess fresh = old;
    fresh.startTicks = 900;
    fresh.readBytes = 5;
    fresh.rssAnonKiB = 8;
    tree.remove("40/io");
    tree.remove("40/status");
    tree.add(fresh);  // stat rewritten in place, reached by the kept descriptor
    reader->readPass(pass);
    ASSERT_EQ(pass.size(), 1u);
    ASSERT_TRUE(pass[0].usage && pass[0].info);
    EXPECT_EQ(pass[0].info->startTime, reader->bsdInfo(40)->startTime);
    EXPECT_EQ(pass[0].usage->diskRead, 5u);
    EXPECT_EQ(pass[0].usage->footprint, 8u * 1024u);
    EXPECT_EQ(keptDescriptors(*reader), 3u);

    tree.remove("40");
    reader->readPass(pass);
    EXPECT_TRUE(pass.empty());
    EXPECT_EQ(keptDescriptors(*reader), 0u);
}

TEST(KeptProcessFiles, NoMoreDescriptorsThanTheBudgetAndEveryProcessStillRead) {
    struct Case {
        std::size_t budget;
        std::size_t kept;  // of 5 processes × stat, status, io
    };
    const Case cases[] = {{0, 0}, {1, 1}, {4, 4}, {15, 15}, {1000, 15}};
    for (const Case& c : cases) {
        ProcTree tree;
        for (std::int32_t pid = 70; pid < 75; ++pid) {
            FixtureProcess p;
            p.pid = pid;
            p.utime = static_cast<std::uint64_t>(pid);
            p.readBytes = static_cast<std::uint64_t>(pid) * 10;
            tree.add(p);
        }
        const auto reader = makeLinuxProcessReader(tree.root(), budget(c.budget, true));
        for (int round = 0; round < 2; ++round) {
            std::vector<ProcessReader::Reading> pass;
            reader->readPass(pass);
            ASSERT_EQ(pass.size(), 5u) << c.budget;
            for (const ProcessReader::Reading& reading : pass) {
                ASSERT_TRUE(reading.usage && reading.info) << c.budget << " " << reading.pid;
                EXPECT_EQ(reading.usage->cpuTicks, static_cast<std::uint64_t>(reading.pid) + round) << c.budget;
                EXPECT_EQ(reading.usage->diskRead, static_cast<std::uint64_t>(reading.pid) * 10) << c.budget;
            }
            EXPECT_EQ(keptDescriptors(*reader), c.kept) << c.budget;
            // The next round's CPU time, kept descriptor or not.
            for (std::int32_t pid = 70; pid < 75; ++pid) {
                FixtureProcess p;
                p.pid = pid;
                p.utime = static_cast<std::uint64_t>(pid) + 1;
                p.readBytes = static_cast<std::uint64_t>(pid) * 10;
                tree.add(p);
            }
        }
    }
}

// In a child of its own, with only the standard descriptors open, so that
// what the test process holds elsewhere does not count.
TEST(KeptProcessFiles, TheDefaultBudgetIsHalfTheSoftDescriptorLimit) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close_range(3, ~0U, 0);
        rlimit limit{};
        ::getrlimit(RLIMIT_NOFILE, &limit);
        limit.rlim_cur = 64;
        if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) ::_exit(10);
        const auto reader = makeLinuxProcessReader("/proc");
        std::vector<ProcessReader::Reading> pass;
        for (int round = 0; round < 2; ++round) {
            reader->readPass(pass);
            const ProcessReader::Reading* self = find(pass, ::getpid());
            if (self == nullptr || !self->usage) ::_exit(11);
            if (keptDescriptors(*reader) == 0) ::_exit(12);
            if (keptDescriptors(*reader) > 32) ::_exit(13);
        }
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "10 no limit, 11 not read, 12 nothing kept, 13 over half the limit";
}

// When the program runs short of descriptors, whatever the budget said,
// the kept ones are given back and passes read by path again.
TEST(KeptProcessFiles, RunningShortOfDescriptorsGivesThemAllBack) {
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    const auto reader = makeLinuxProcessReader("/proc", budget(100000));
    // A limit that leaves 24 numbers free, wherever they lie: the test may
    // have inherited a high descriptor with free numbers below it.
    std::set<int> open;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        open.insert(std::stoi(entry.path().filename().string()));
    }
    rlim_t limit = 0;
    for (int free = 0; free < 24; ++limit) {
        if (open.count(static_cast<int>(limit)) == 0) ++free;
    }
    rlimit low = saved;
    low.rlim_cur = limit;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
    std::vector<ProcessReader::Reading> first, second;
    reader->readPass(first);
    const std::size_t keptAfterFirst = keptDescriptors(*reader);
    reader->readPass(second);
    const std::size_t keptAfterSecond = keptDescriptors(*reader);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &saved), 0);
    EXPECT_EQ(keptAfterFirst, 0u);
    EXPECT_EQ(keptAfterSecond, 0u);
    for (const auto* pass : {&first, &second}) {
        const ProcessReader::Reading* self = find(*pass, ::getpid());
        ASSERT_NE(self, nullptr);
        EXPECT_TRUE(self->usage && self->info);
    }
}

TEST(KeptProcessFiles, NothingIsKeptOutsideProcfsUnlessAsked) {
    ProcTree tree;
    FixtureProcess p;
    p.pid = 80;
    tree.add(p);
    const auto reader = makeLinuxProcessReader(tree.root(), budget(100));
    std::vector<ProcessReader::Reading> pass;
    reader->readPass(pass);
    ASSERT_EQ(pass.size(), 1u);
    EXPECT_EQ(keptDescriptors(*reader), 0u);
}

}  // namespace
}  // namespace brenlix
