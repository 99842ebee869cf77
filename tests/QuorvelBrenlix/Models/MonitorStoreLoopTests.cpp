#include <gtest/gtest.h>

#include "QuorvelBrenlix/Support/MonitorFixture.h"

namespace brenlix::app::testing {
namespace {

using namespace std::chrono_literals;

// --- interval choice ---------------------------------------------------------

struct IntervalCase {
    const char* name;
    bool alertsOn;
    DockBadgeMode badges;
    bool surfaceVisible;
    std::vector<double> ticks;  // within the first 25 seconds
};

class IntervalChoice : public ::testing::TestWithParam<IntervalCase> {};

TEST_P(IntervalChoice, TicksComeAtTheChosenInterval) {
    const IntervalCase& c = GetParam();
    MonitorFixture f;
    if (!c.alertsOn) f.defaults->setValue("alertSettings", alertsOff().toJson());
    f.defaults->setValue("dock.badges", std::string(quorvel::rawValue(c.badges)));
    f.create();
    f.settle();
    if (c.surfaceVisible) f.store->surfaceAppeared();
    f.runFor(25s);
    EXPECT_EQ(f.tickTimes, c.ticks);
}

void PrintTo(const IntervalCase& c, std::ostream* os) {
    *os << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, IntervalChoice,
    ::testing::Values(
        IntervalCase{"nothingNeedsFastSamples", false, DockBadgeMode::off, false, {0, 10, 20}},
        IntervalCase{
            "alertsOnByDefault", true, DockBadgeMode::off, false, {0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24}},
        IntervalCase{"dockBadges", false, DockBadgeMode::cpu, false, {0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24}},
        // The surface's restart samples at once (a second tick at 0).
        IntervalCase{
            "visibleSurface", false, DockBadgeMode::off, true, {0, 0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MonitorStoreLoop, FirstTickAndGlanceRunOnTheNextTurnWithHooksInPlace) {
    MonitorFixture f;
    f.create();
    int glances = 0;
    f.store->onGlance = [&](const SystemGlance&) { ++glances; };  // installed after construction
    EXPECT_TRUE(f.tickTimes.empty());
    f.settle();
    EXPECT_EQ(f.tickTimes, (std::vector<double>{0}));
    EXPECT_EQ(glances, 1);
}

TEST(MonitorStoreLoop, OpeningASurfaceAtTheSlowRateSamplesAtOnceThenEveryTwoSeconds) {
    MonitorFixture f;
    f.defaults->setValue("alertSettings", alertsOff().toJson());
    f.create();
    f.runFor(13s);  // ticks 0, 10
    f.store->surfaceAppeared();
    f.runFor(5s);  // 13 at once, 15, 17
    f.store->surfaceDisappeared();
    f.runFor(20s);  // no tick at once; 19 was chosen before closing, then 10 s apart
    EXPECT_EQ(f.tickTimes, (std::vector<double>{0, 10, 13, 15, 17, 19, 29}));
}

TEST(MonitorStoreLoop, ASecondSurfaceDoesNotRestartAndTheCountNeverGoesBelowZero) {
    MonitorFixture f;
    f.defaults->setValue("alertSettings", alertsOff().toJson());
    f.create();
    f.runFor(1s);
    f.store->surfaceAppeared();
    f.runFor(1s);
    f.store->surfaceAppeared();  // second: no restart
    f.runFor(1s);
    EXPECT_EQ(f.tickTimes, (std::vector<double>{0, 1, 3}));
    f.store->surfaceDisappeared();
    f.store->surfaceDisappeared();
    f.store->surfaceDisappeared();  // one too many
    f.runFor(3s);                   // 5 was already due; after it, 10 s
    f.store->surfaceAppeared();     // count 1 again: restart with a sample
    f.runFor(3s);
    EXPECT_EQ(f.tickTimes, (std::vector<double>{0, 1, 3, 5, 6, 8}));
}

TEST(MonitorStoreLoop, AssigningAlertSettingsOrBadgesRestartsWithoutASample) {
    for (const bool viaBadges : {false, true}) {
        MonitorFixture f;
        f.create();
        f.runFor(3s);  // 0, 2
        if (viaBadges)
            f.store->dockBadges.set(DockBadgeMode::off);  // unchanged value
        else
            f.store->alertSettings.set(AlertSettings());  // unchanged value
        f.runFor(4s);                                     // the timer of 4 was dropped: next at 3 + 2
        EXPECT_EQ(f.tickTimes, (std::vector<double>{0, 2, 5, 7})) << viaBadges;
    }
}

// --- restart while a tick is in flight ------------------------------------------

TEST(MonitorStoreLoop, ATickInFlightDuringARestartAppliesButKeepsNoCadence) {
    MonitorFixture f;
    f.defaults->setValue("alertSettings", alertsOff().toJson());
    f.create();
    f.settle();                // tick at 0
    f.scheduler.advance(10s);  // the timer fires: the tick asks for a sample
    ASSERT_EQ(f.source.pendingSnapshots(), 1u);
    f.store->alertSettings.set(alertsOff());  // restart, no sample: next at 20
    f.main.runAll();
    f.scheduler.advance(1s);
    f.nextSnapshot.system.memoryUsed = 1;
    f.settle();  // the old tick completes at 11 and applies its sample
    ASSERT_TRUE(f.store->snapshot.get());
    EXPECT_EQ(f.store->snapshot.get()->system.memoryUsed, 1u);
    EXPECT_EQ(f.scheduler.pending(), 2u);  // the new loop's timer and the glance timer, nothing more
    f.runFor(30s);
    EXPECT_EQ(f.tickTimes, (std::vector<double>{0, 11, 20, 30, 40}));
}

TEST(MonitorStoreLoop, TwoTicksInFlightAfterARestartWithASampleLeaveOneCadence) {
    MonitorFixture f;
    f.defaults->setValue("alertSettings", alertsOff().toJson());
    f.create();
    f.settle();
    f.scheduler.advance(10s);
    ASSERT_EQ(f.source.pendingSnapshots(), 1u);  // old tick waiting
    f.store->surfaceAppeared();                  // restart with a sample
    f.main.runAll();
    ASSERT_EQ(f.source.pendingSnapshots(), 2u);  // both in flight
    f.settle();                                  // both apply, in order
    EXPECT_EQ(f.scheduler.pending(), 2u);
    f.runFor(5s);
    EXPECT_EQ(f.tickTimes, (std::vector<double>{0, 10, 10, 12, 14}));
}

// --- prefetch --------------------------------------------------------------------

TEST(MonitorStorePrefetch, TheFirstTickWaitsForThePrefetchAndOnlyItUsesIt) {
    LogSinkScope log;
    MonitorFixture f;
    f.create();
    EXPECT_EQ(f.source.snapshotRequests(), 1);  // the prefetch, started during creation
    f.main.runAll();                            // the first tick waits for it
    EXPECT_EQ(f.source.snapshotRequests(), 1);
    EXPECT_TRUE(f.tickTimes.empty());
    f.clock.advance(1234ms);
    f.nextSnapshot.system.memoryUsed = 42;
    f.source.answerSnapshot(f.nextSnapshot);  // delivered on the engine's side
    EXPECT_EQ(log.sink->messages("monitor"), (std::vector<std::string>{"first-sample-ready 1234 ms"}));
    f.clock.advance(6ms);
    f.main.runAll();
    ASSERT_EQ(f.tickTimes.size(), 1u);
    EXPECT_EQ(f.store->snapshot.get()->system.memoryUsed, 42u);
    f.settle();
    f.runFor(4s);
    EXPECT_EQ(f.source.snapshotRequests(), 3);  // later ticks sample themselves
    EXPECT_EQ(log.sink->messages("monitor"),
              (std::vector<std::string>{"first-sample-ready 1234 ms", "first-sample-delivered 1240 ms"}));
}

TEST(MonitorStorePrefetch, APrefetchReadyBeforeTheFirstTickIsUsedAtOnce) {
    LogSinkScope log;
    MonitorFixture f;
    f.create();
    f.source.answerSnapshot(f.nextSnapshot);
    f.main.runAll();
    EXPECT_EQ(f.tickTimes.size(), 1u);
    EXPECT_EQ(f.source.snapshotRequests(), 1);
    EXPECT_EQ(log.sink->messages("monitor"),
              (std::vector<std::string>{"first-sample-ready 0 ms", "first-sample-delivered 0 ms"}));
}

TEST(MonitorStorePrefetch, APrefetchThatEndsAfterTheStoreIsGoneHarmsNothing) {
    MonitorFixture f;
    f.create();
    f.main.runAll();
    f.store.reset();
    f.source.answerSnapshot(f.nextSnapshot);
    f.main.runAll();
    EXPECT_TRUE(f.tickTimes.empty());
}

// --- a tick ----------------------------------------------------------------------

TEST(MonitorStoreTick, ATickStoresSnapshotGlanceAndHistoryBeforeItsHook) {
    MonitorFixture f;
    f.create();
    bool consistent = false;
    f.store->onTick = [&] {
        const auto& s = f.store->snapshot.get();
        consistent = s && f.store->glance.get() == s->glance() && f.store->history.get().points().size() == 1;
    };
    f.settle();
    EXPECT_TRUE(consistent);
}

TEST(MonitorStoreTick, AnUnchangedGlanceNotifiesNobody) {
    MonitorFixture f;
    f.create();
    int glanceChanges = 0;
    int historyChanges = 0;
    auto a = f.store->glance.subscribe([&](const auto&) { ++glanceChanges; });
    auto b = f.store->history.subscribe([&](const auto&) { ++historyChanges; });
    f.runFor(5s);  // ticks at 0, 2, 4 and glance passes, all with one sample
    EXPECT_EQ(glanceChanges, 1);
    EXPECT_EQ(historyChanges, 3);
}

MonitorSnapshot alarmingSnapshot() {
    MonitorSnapshot s = quietSnapshot();
    s.system.diskFree = 1000000000ULL;  // below 10 GB: low disk
    AppGroup heavy;
    heavy.id = "cmd:big";
    heavy.name = "big";
    heavy.footprint = 9ULL << 30;  // above 8 GiB
    s.apps.push_back(heavy);
    return s;
}

TEST(MonitorStoreAlerts, AlertsArePostedOneAfterAnotherAndAFailedPostIsRecorded) {
    MonitorFixture f;
    f.nextSnapshot = alarmingSnapshot();
    f.create();
    f.settle();
    ASSERT_EQ(f.poster->posted.size(), 1u);  // the second waits for the first's answer
    EXPECT_EQ(f.poster->posted[0].kind, AlertKind::lowDisk);
    EXPECT_EQ(f.scheduler.pending(), 1u);  // only the glance timer: the tick has not ended
    f.poster->answer(false);
    ASSERT_EQ(f.poster->posted.size(), 2u);
    EXPECT_EQ(f.poster->posted[1].kind, AlertKind::heavyApp);
    EXPECT_TRUE(f.store->hasUndeliveredAlert.get());
    f.poster->answer(true);
    EXPECT_TRUE(f.store->hasUndeliveredAlert.get());
    EXPECT_EQ(f.scheduler.pending(), 2u);  // the tick ended: its next one is scheduled
    f.store->surfaceAppeared();
    EXPECT_FALSE(f.store->hasUndeliveredAlert.get());
}

TEST(MonitorStoreAlerts, NoAlertDueLeavesTheFlagAndEndsTheTick) {
    MonitorFixture f;
    f.create();
    f.settle();
    EXPECT_TRUE(f.poster->posted.empty());
    EXPECT_FALSE(f.store->hasUndeliveredAlert.get());
    EXPECT_EQ(f.scheduler.pending(), 2u);
}

// --- glance loop -----------------------------------------------------------------

TEST(MonitorStoreGlance, TheGlanceLoopFeedsItsHookEveryTwoSecondsAndTheGlanceOnlyWhenShown) {
    MonitorFixture f;
    f.defaults->setValue("menuBarDisplay", "iconOnly");
    f.defaults->setValue("alertSettings", alertsOff().toJson());
    f.create();
    std::vector<double> glanceTimes;
    f.store->onGlance = [&](const SystemGlance&) { glanceTimes.push_back(f.seconds()); };
    f.settle();
    f.nextGlance.memoryUsed = 7;  // light samples differ from the full one
    f.runFor(7s);
    EXPECT_EQ(glanceTimes, (std::vector<double>{0, 2, 4, 6}));
    EXPECT_EQ(f.store->glance.get(), f.store->snapshot.get()->glance());  // only ticks wrote it
    f.store->menuBarDisplay.set(MenuBarDisplay::bar);                     // republished at once
    EXPECT_EQ(f.store->glance.get()->memoryUsed, 7u);
}

TEST(MonitorStoreGlance, TurningTheFloatingMonitorOnRepublishesTheLatestGlance) {
    MonitorFixture f;
    f.defaults->setValue("menuBarDisplay", "iconOnly");
    f.create();
    f.nextGlance.memoryUsed = 9;
    f.settle();
    EXPECT_NE(f.store->glance.get()->memoryUsed, 9u);
    f.store->floatingVisible.set(true);
    EXPECT_EQ(f.store->glance.get()->memoryUsed, 9u);
}

TEST(MonitorStoreLifetime, AnswersAfterTheStoreIsGoneAreDropped) {
    MonitorFixture f;
    f.create();
    f.settle();
    f.scheduler.advance(2s);  // a tick and a glance pass wait for answers
    f.store.reset();
    f.settle();
    f.runFor(10s);
    EXPECT_EQ(f.tickTimes, (std::vector<double>{0}));
    EXPECT_EQ(f.scheduler.pending(), 0u);
}

// --- waking from sleep ---------------------------------------------------------

// The loops' timers stand still while the machine sleeps (as Qt's do); the
// boot clock jumps on by the time slept. Times are boot-clock seconds from
// the start.
struct WakeCase {
    const char* name;
    bool alertsOn;                   // 2-second sampling, else 10
    double sleepsAt;                 // runs this long, then sleeps
    bool inFlight;                   // asleep while a sample was being taken
    std::vector<double> ticksAfter;  // within 25 s of waking
    std::vector<double> glancesAfter;
};

void PrintTo(const WakeCase& c, std::ostream* os) {
    *os << c.name;
}

class WakeFromSleep : public ::testing::TestWithParam<WakeCase> {};

TEST_P(WakeFromSleep, BothLoopsSampleAtOnceOnWaking) {
    const WakeCase& c = GetParam();
    constexpr double slept = 3600;
    MonitorFixture f;
    if (!c.alertsOn) f.defaults->setValue("alertSettings", alertsOff().toJson());
    f.create();
    const auto start = f.clock.bootNow();
    auto boot = [&] { return std::chrono::duration<double>(f.clock.bootNow() - start).count(); };
    std::vector<double> ticks, glances;
    f.store->onTick = [&] { ticks.push_back(boot()); };
    f.store->onGlance = [&](const SystemGlance&) { glances.push_back(boot()); };
    f.runFor(std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::duration<double>(c.sleepsAt)));
    if (c.inFlight) {
        // The next sample is asked for, then the machine sleeps before the answer.
        f.scheduler.advance(*f.scheduler.nextDelay());
        f.main.runAll();
        ASSERT_GT(f.source.pendingSnapshots(), 0u);
    }
    ticks.clear();
    glances.clear();
    f.clock.setBoot(f.clock.bootNow() + std::chrono::seconds(int(slept)));
    f.clock.setWall(f.clock.wallNow() + std::chrono::seconds(int(slept)));
    f.store->didWake();
    f.runFor(std::chrono::seconds(25) - std::chrono::milliseconds(1));
    std::vector<double> expectedTicks, expectedGlances;
    const double woke = (c.inFlight ? std::ceil(c.sleepsAt) : c.sleepsAt) + slept;
    for (double t : c.ticksAfter) expectedTicks.push_back(woke + t);
    for (double t : c.glancesAfter) expectedGlances.push_back(woke + t);
    EXPECT_EQ(ticks, expectedTicks);
    EXPECT_EQ(glances, expectedGlances);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WakeFromSleep,
    ::testing::Values(
        // Asleep 3 s into a 10-second wait: a sample on waking, not 7 s later.
        WakeCase{"slowRate", false, 13, false, {0, 10, 20}, {0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24}},
        WakeCase{"fastRate",
                 true,
                 5,
                 false,
                 {0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24},
                 {0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24}},
        // Asleep inside a sample: that sample is the one after waking, with
        // no second one beside it.
        WakeCase{"insideASample", false, 9.5, true, {0, 10, 20}, {0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MonitorStoreLoop, WakingTwiceBeforeTheLoopsRunStartsOneSampleEach) {
    MonitorFixture f;
    f.defaults->setValue("alertSettings", alertsOff().toJson());
    f.create();
    int glances = 0;
    f.store->onGlance = [&](const SystemGlance&) { ++glances; };
    f.runFor(std::chrono::seconds(3));  // ticks 0; glances 0, 2
    f.store->didWake();
    f.store->didWake();
    f.settle();
    EXPECT_EQ(f.tickTimes, (std::vector<double>{0, 3}));
    EXPECT_EQ(glances, 3);
    f.runFor(std::chrono::seconds(12));
    EXPECT_EQ(f.tickTimes, (std::vector<double>{0, 3, 13}));
}

}  // namespace
}  // namespace brenlix::app::testing
