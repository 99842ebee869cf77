#include "BrenlixCore/Monitor/MonitorEngine.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "BrenlixCore/Monitor/Linux/LinuxProcessReader.h"
#include "BrenlixCore/Monitor/Linux/LinuxSystemProbe.h"
#include "BrenlixCore/Monitor/LiveProc.h"
#include "BrenlixCore/Monitor/ProcTree.h"
#include "BrenlixCore/Monitor/SystemFixtureTree.h"
#include "Foundation/IsoDate.h"
#include "Support/ChildProcess.h"
#include "Support/ManualClock.h"
#include "Support/ManualExecutor.h"

namespace brenlix {
namespace {

using testing::FixtureProcess;
using testing::ProcTree;

const AppGroup* groupOf(const MonitorSnapshot& snapshot, std::int32_t pid) {
    for (const AppGroup& app : snapshot.apps) {
        for (std::int32_t member : app.pids) {
            if (member == pid) return &app;
        }
    }
    return nullptr;
}

TEST(MonitorEngine, AFixturePassCountsGroupsAndNamesParents) {
    ProcTree tree;
    FixtureProcess parent;  // io unreadable: hidden, but its BSD information reads
    parent.pid = 100;
    parent.comm = "supervisor";
    parent.readBytes.reset();
    parent.startTicks = 10;
    tree.add(parent);
    FixtureProcess big;
    big.pid = 200;
    big.ppid = 100;
    big.comm = "Studio";
    big.exe = "/opt/Studio.app/bin/Studio";
    big.rssAnonKiB = 9ULL * 1024 * 1024;  // 9 GiB
    big.startTicks = 20;
    tree.add(big);
    FixtureProcess helper = big;
    helper.pid = 201;
    helper.comm = "Helper";
    helper.exe = "/opt/Studio.app/lib/Helper.app/Helper";
    helper.rssAnonKiB = 1024;
    tree.add(helper);
    FixtureProcess shell;
    shell.pid = 300;
    shell.comm = "bash";
    shell.exe = "/usr/bin/bash";
    shell.cmdline = std::string("-bash\0", 6);
    tree.add(shell);

    const WallTime fixed = *quorvel::parseIso8601("2026-05-06T07:08:09Z");
    auto clock = std::make_shared<quorvel::testing::ManualClock>();
    clock->setWall(fixed);
    MonitorEngine engine(ProcessSampler(MachClock(1000000000, 100), makeLinuxProcessReader(tree.root())),
                         SystemSampler(), clock);
    const MonitorSnapshot s = engine.snapshot().get();
    EXPECT_EQ(s.date, fixed);
    EXPECT_EQ(s.readableProcessCount, 3);
    EXPECT_EQ(s.hiddenProcessCount, 1);
    ASSERT_EQ(s.apps.size(), 2u);
    EXPECT_EQ(s.apps[0].id, "/opt/Studio.app");
    EXPECT_EQ(s.apps[0].pids, (std::vector<std::int32_t>{200, 201}));
    EXPECT_EQ(s.apps[1].id, "cmd:bash");
    ASSERT_EQ(s.heavyProcesses.size(), 1u);
    EXPECT_EQ(s.heavyProcesses[0], (HeavyProcess{200, "Studio", 9ULL << 30, 100, "supervisor"}));
    for (const AppGroup& app : s.apps) EXPECT_FALSE(app.cpuPercent) << "a fresh engine has no rates";

    // The parent's pid now belongs to a process that started after the child.
    parent.startTicks = 30;
    tree.add(parent);
    EXPECT_FALSE(engine.snapshot().get().heavyProcesses.at(0).parentName);
}

// An engine wholly over fixtures: a /proc tree for the processes, a /proc and
// /sys tree for the machine, and a clock the test sets.
struct FixtureEngine {
    ProcTree tree;
    testing::SystemFixtureTree system;
    std::shared_ptr<quorvel::testing::ManualClock> clock = std::make_shared<quorvel::testing::ManualClock>();
    std::unique_ptr<MonitorEngine> engine;

    FixtureEngine() {
        FixtureProcess p;
        p.pid = 42;
        p.comm = "worker";
        p.rssAnonKiB = 100;
        tree.add(p);
        system.write("proc/meminfo", "MemTotal: 1000 kB\nMemAvailable: 250 kB\n");
        LinuxSystemProbeOptions options;
        options.procRoot = system.proc();
        options.sysRoot = system.sys();
        options.volumePaths = {system.root().string()};
        auto probe = makeLinuxSystemProbe(options);
        engine = std::make_unique<MonitorEngine>(
            ProcessSampler(MachClock(1000000000, 100), makeLinuxProcessReader(tree.root())), SystemSampler(probe),
            clock);
    }
};

// Posted results arrive from the engine's thread; the wait is for them to be
// queued, with a deadline far beyond any pass.
bool waitForPosted(const quorvel::testing::ManualExecutor& executor, std::size_t count) {
    for (int i = 0; i < 60000 && executor.pending() < count; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return executor.pending() >= count;
}

TEST(MonitorEngine, CallbacksDeliverOnTheGivenExecutor) {
    FixtureEngine fixture;
    fixture.clock->setWall(*quorvel::parseIso8601("2026-03-04T05:06:07Z"));
    quorvel::testing::ManualExecutor main;
    std::optional<MonitorSnapshot> snapshot;
    std::optional<SystemGlance> glance;
    fixture.engine->snapshot(main, [&](MonitorSnapshot s) { snapshot = std::move(s); });
    fixture.engine->glance(main, [&](SystemGlance g) { glance = g; });
    ASSERT_TRUE(waitForPosted(main, 2));
    EXPECT_FALSE(snapshot) << "nothing runs before the executor runs it";
    EXPECT_EQ(main.runAll(), 2);
    ASSERT_TRUE(snapshot);
    EXPECT_EQ(snapshot->date, *quorvel::parseIso8601("2026-03-04T05:06:07Z"));
    EXPECT_EQ(snapshot->readableProcessCount, 1);
    EXPECT_EQ(snapshot->apps.at(0).id, "cmd:worker");
    EXPECT_EQ(snapshot->system.memoryTotal, 1024000u);
    ASSERT_TRUE(glance);
    EXPECT_EQ(glance->memoryUsed, 750u * 1024);

    // The futures still serve, on the same baselines.
    fixture.clock->advance(std::chrono::seconds(5));
    EXPECT_EQ(fixture.engine->snapshot().get().date, *quorvel::parseIso8601("2026-03-04T05:06:12Z"));
}

TEST(MonitorEngine, AnEngineThatGoesDropsWhatItDidNotDeliver) {
    FixtureEngine fixture;
    quorvel::testing::ManualExecutor main;
    int delivered = 0;
    fixture.engine->snapshot(main, [&](MonitorSnapshot) { ++delivered; });
    fixture.engine->glance(main, [&](SystemGlance) { ++delivered; });
    fixture.engine.reset();
    main.runAll();
    EXPECT_EQ(delivered, 0);
}

TEST(MonitorEngine, LiveCountsMatchTheUserSpaceProcesses) {
    MonitorEngine engine;
    MonitorSnapshot s;
    // Other processes come and go, and one may live just between two
    // listings; a pass whose count equals both independent listings around
    // it must come soon. Counting kernel threads, or dropping processes,
    // never gets there.
    bool compared = false;
    // Under a parallel test run processes churn for seconds; a short pause
    // between attempts lets the listing reach a quiet moment.
    for (int attempt = 0; attempt < 3000 && !compared; ++attempt) {
        if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        const std::set<std::int32_t> before = testing::liveUserSpacePids();
        s = engine.snapshot().get();
        const std::set<std::int32_t> after = testing::liveUserSpacePids();
        compared = before == after &&
                   s.readableProcessCount + s.hiddenProcessCount == static_cast<std::int64_t>(before.size());
    }
    EXPECT_TRUE(compared) << "no pass counted exactly the user-space processes";
    ASSERT_TRUE(groupOf(s, ::getpid()));
    EXPECT_EQ(groupOf(s, ::getpid())->id, "cmd:BrenlixCoreTests");
    std::int64_t members = 0;
    for (const AppGroup& app : s.apps) members += static_cast<std::int64_t>(app.pids.size());
    EXPECT_EQ(members, s.readableProcessCount);
}

TEST(MonitorEngine, LiveMemoryTotalIsMemTotal) {
    const std::uint64_t total = testing::liveMemTotalBytes();
    ASSERT_GT(total, 0u);
    MonitorEngine engine;
    EXPECT_EQ(engine.snapshot().get().system.memoryTotal, total);
    EXPECT_EQ(engine.glance().get().memoryTotal, total);
}

TEST(MonitorEngine, AChildSpinningOneCoreShowsNearOneHundredPercent) {
    using Clock = std::chrono::steady_clock;
    const quorvel::testing::ChildProcess child(quorvel::testing::helperPath("brenlix_spinner"), {});
    const double hz = static_cast<double>(::sysconf(_SC_CLK_TCK));
    const auto ticks = [&] {
        const std::optional<std::uint64_t> now = testing::liveCpuTicks(child.pid());
        EXPECT_TRUE(now) << "the spinner is gone";
        return now.value_or(0);
    };
    const auto seconds = [](Clock::duration d) { return std::chrono::duration<double>(d).count(); };

    MonitorEngine engine;
    // The engine's window lies between the outer marks and holds the inner
    // ones, so the child's own ticks bound the rate it may show from both
    // sides, however little of a core a loaded machine gives the child.
    const Clock::time_point outerStart = Clock::now();
    const std::uint64_t outerStartTicks = ticks();
    engine.snapshot().get();
    const Clock::time_point innerStart = Clock::now();
    const std::uint64_t innerStartTicks = ticks();
    // Lets the child run for a while: until it has used half a second of a core.
    const Clock::time_point deadline = innerStart + quorvel::testing::patience;
    while (ticks() < innerStartTicks + static_cast<std::uint64_t>(hz / 2) && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const std::uint64_t innerEndTicks = ticks();
    const Clock::time_point innerEnd = Clock::now();
    const MonitorSnapshot s = engine.snapshot().get();
    const std::uint64_t outerEndTicks = ticks();
    const Clock::time_point outerEnd = Clock::now();

    const AppGroup* group = groupOf(s, child.pid());
    ASSERT_TRUE(group);
    EXPECT_EQ(group->id, "cmd:brenlix_spinner");
    ASSERT_TRUE(group->cpuPercent);
    // A tick of rounding at either end of the engine's reading.
    const double lowest =
        (static_cast<double>(innerEndTicks - innerStartTicks) - 2) / hz / seconds(outerEnd - outerStart) * 100;
    const double highest =
        (static_cast<double>(outerEndTicks - outerStartTicks) + 2) / hz / seconds(innerEnd - innerStart) * 100;
    EXPECT_GE(*group->cpuPercent, lowest);
    EXPECT_LE(*group->cpuPercent, highest);
    EXPECT_GT(*group->cpuPercent, 0.0);
    EXPECT_LT(*group->cpuPercent, 115.0);
    ASSERT_TRUE(s.system.cpuLoad);
    EXPECT_GT(*s.system.cpuLoad, 0.0);
    RecordProperty("cpuPercent", std::to_string(*group->cpuPercent));
    RecordProperty("lowest", std::to_string(lowest));
}

}  // namespace
}  // namespace brenlix
