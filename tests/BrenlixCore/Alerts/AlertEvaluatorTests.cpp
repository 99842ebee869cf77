/*
 * Drives an AlertEvaluator through made-up machine states at chosen times and compares the alerts
 * it returns, so that no test waits or reads a real clock. The evaluator carries state from call
 * to call: the start of the current critical period and the time each kind last fired. A sequence
 * therefore needs one evaluator and rising times, while independent table rows get a fresh one.
 * Between them the tests pin down the 30 s critical period, the 1800 s cool-down kept per kind,
 * the thresholds, the order of the alerts and their texts.
 */
#include "BrenlixCore/Alerts/AlertEvaluator.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "BrenlixCore/Support/CommandGroup.h"

namespace brenlix {
namespace {

constexpr std::uint64_t gib = 1073741824ULL;
using Kinds = std::vector<AlertKind>;

// Takes fractions of a second, which the boundary cases need: at(29.999) lies just short of the 30
// s limit. The fixed base only makes the times realistic; the tests depend on the differences
// between them.
WallTime at(double seconds) {
    return WallTime{} + std::chrono::seconds(1'800'000'000) +
           std::chrono::duration_cast<WallTime::duration>(std::chrono::duration<double>(seconds));
}

using brenlix::testing::commandGroup;

// Pressure as given; disk and apps far from every threshold unless changed.
MonitorSnapshot snapshot(MemoryPressure pressure) {
    MonitorSnapshot s;
    s.system.pressure = pressure;
    // 400 GB free is far above the default limit of 10 GB, and firefox with 2 GiB is well under
    // the default 8 GiB. An unexpected disk or app alert would therefore show up in a memory
    // scenario as an extra kind.
    s.system.diskFree = 400'000'000'000;
    s.system.diskTotal = 1'000'000'000'000;
    s.apps = {commandGroup("firefox", 2 * gib), commandGroup("bash", 4'000'000)};
    return s;
}

// Keeps the order of the alerts, so comparing with a Kinds value checks the sequence as well as
// the content.
Kinds kindsOf(const std::vector<Alert>& alerts) {
    Kinds kinds;
    for (const Alert& alert : alerts) kinds.push_back(alert.kind);
    return kinds;
}

// One call of evaluate: its time in seconds, its input, and the exact kinds it must return.
struct Step {
    double time;
    MemoryPressure pressure;
    bool memoryAlertOn;
    Kinds expected;
};

// Plays the steps in order against a single evaluator, because the critical period and the
// cool-down exist only between calls. The settings are rebuilt for each step, so a switch can
// change in the middle of a scenario. The name and the time in the message identify the step that
// failed.
void runMemoryScenario(const char* name, const std::vector<Step>& steps) {
    AlertEvaluator evaluator;
    for (const Step& step : steps) {
        AlertSettings settings;
        settings.memoryPressureEnabled = step.memoryAlertOn;
        EXPECT_EQ(kindsOf(evaluator.evaluate(snapshot(step.pressure), settings, at(step.time))), step.expected)
            << name << " at " << step.time;
    }
}

constexpr auto normal = MemoryPressure::normal;
constexpr auto warning = MemoryPressure::warning;
constexpr auto critical = MemoryPressure::critical;
const Kinds none{};
const Kinds memory{AlertKind::memoryPressure};

// The limit is inclusive: 30 s after the first critical reading fires, 29.999 s does not. Any
// other reading ends the period, warning included. In "interrupted" the count restarts at 40, so
// 69 is 29 s in and stays silent, while 70 completes the 30 s.
TEST(AlertEvaluatorTest, CriticalPressureMustLastThirtySeconds) {
    runMemoryScenario("steady", {{0, critical, true, none},
                                 {10, critical, true, none},
                                 {20, critical, true, none},
                                 {30, critical, true, memory}});
    runMemoryScenario("just short", {{0, critical, true, none}, {29.999, critical, true, none}});
    runMemoryScenario("interrupted", {{0, critical, true, none},
                                      {20, critical, true, none},
                                      {25, warning, true, none},
                                      {40, critical, true, none},
                                      {69, critical, true, none},
                                      {70, critical, true, memory}});
    runMemoryScenario("normal in between", {{0, critical, true, none},
                                            {29, normal, true, none},
                                            {30, critical, true, none},
                                            {60, critical, true, memory}});
}

// The cool-down runs from the last alert, not from the start of the critical period. After the
// alert at 30, the reading at 1829.9 is 1799.9 s later and silent, and 1830 is exactly 1800 s
// later and fires. That alert starts the next wait, which ends at 3630.
TEST(AlertEvaluatorTest, StayingCriticalRepeatsAfterTheCooldown) {
    runMemoryScenario("cool-down", {{0, critical, true, none},
                                    {30, critical, true, memory},
                                    {32, critical, true, none},
                                    {1829.9, critical, true, none},
                                    {1830, critical, true, memory},
                                    {1832, critical, true, none},
                                    {3630, critical, true, memory}});
    // The cool-down holds across a calm spell: a new critical period that
    // completes within 1800 s of the last alert stays silent.
    runMemoryScenario("cool-down across calm", {{0, critical, true, none},
                                                {30, critical, true, memory},
                                                {40, normal, true, none},
                                                {100, critical, true, none},
                                                {130, critical, true, none},
                                                {1830, critical, true, memory}});
}

TEST(AlertEvaluatorTest, SwitchedOffAlertKeepsTheCriticalPeriodAndStampsNothing) {
    // The period is counted from 0 although the alert is off. Switched on at 62, it fires at once,
    // since 30 s have long passed and nothing was stamped that could hold it back.
    runMemoryScenario("off then on", {{0, critical, false, none},
                                      {30, critical, false, none},
                                      {60, critical, false, none},
                                      {62, critical, true, memory},
                                      {64, critical, true, none}});

    AlertEvaluator evaluator;
    AlertSettings off;
    off.memoryPressureEnabled = false;
    // The same rule seen through the state: 40 s of critical pressure would have fired with the
    // alert on, yet the start stays at 0 and no firing time is recorded.
    evaluator.evaluate(snapshot(critical), off, at(0));
    evaluator.evaluate(snapshot(critical), off, at(40));
    EXPECT_EQ(evaluator.criticalSince(), at(0));
    EXPECT_TRUE(evaluator.lastFired().empty());
}

TEST(AlertEvaluatorTest, CriticalPeriodStateFollowsThePressure) {
    AlertEvaluator evaluator;
    EXPECT_FALSE(evaluator.criticalSince().has_value());
    evaluator.evaluate(snapshot(critical), AlertSettings{}, at(5));
    EXPECT_EQ(evaluator.criticalSince(), at(5));
    evaluator.evaluate(snapshot(critical), AlertSettings{}, at(35));
    EXPECT_EQ(evaluator.criticalSince(), at(5)) << "not reset when the alert fires";
    // The firing time is that of the call that returned the alert, 35, not the start of the
    // period, 5. The map's at() throws when the kind has no entry, which also fails the test.
    EXPECT_EQ(evaluator.lastFired().at(AlertKind::memoryPressure), at(35));
    evaluator.evaluate(snapshot(warning), AlertSettings{}, at(36));
    EXPECT_FALSE(evaluator.criticalSince().has_value());
}

// Elapsed time may be negative. With the alert stamped at 5000, a reading at 1400 gives -3600 s,
// which counts as still cooling down. The kind fires again only when the clock reaches 5000 + 1800
// = 6800.
TEST(AlertEvaluatorTest, ClockSetBackKeepsTheKindSilent) {
    AlertEvaluator evaluator;
    MonitorSnapshot low = snapshot(normal);
    low.system.diskFree = 1'000'000'000;
    ASSERT_EQ(kindsOf(evaluator.evaluate(low, AlertSettings{}, at(5000))), Kinds{AlertKind::lowDisk});
    // The clock goes back an hour: the entry lies in the future.
    EXPECT_EQ(kindsOf(evaluator.evaluate(low, AlertSettings{}, at(1400))), none);
    EXPECT_EQ(kindsOf(evaluator.evaluate(low, AlertSettings{}, at(6799))), none);
    EXPECT_EQ(kindsOf(evaluator.evaluate(low, AlertSettings{}, at(6800))), Kinds{AlertKind::lowDisk});
}

TEST(AlertEvaluatorTest, MemoryAlertNamesTheTopApp) {
    struct Case {
        std::vector<AppGroup> apps;
        std::string body;
    };
    const Case cases[] = {
        {{commandGroup("firefox", 3 * gib + gib / 4), commandGroup("bash", 1000)},
         "Your computer is short on memory. Top app: firefox, 3.25 GB."},
        {{commandGroup("postgres", 734'003'200)}, "Your computer is short on memory. Top app: postgres, 700 MB."},
        {{}, "Your computer is short on memory. Top app: unknown."},
    };
    for (const Case& c : cases) {
        AlertEvaluator evaluator;
        MonitorSnapshot s = snapshot(critical);
        s.apps = c.apps;
        // The first call only starts the critical period; the alert comes from the second, 30 s
        // later. The largest app has 3.25 GiB, under the heavy-app limit, so the memory alert
        // stands alone.
        evaluator.evaluate(s, AlertSettings{}, at(0));
        const auto alerts = evaluator.evaluate(s, AlertSettings{}, at(30));
        ASSERT_EQ(alerts.size(), 1u);
        // The parentheses around the Alert are needed: the preprocessor would otherwise split the
        // macro's arguments at the commas inside the braces.
        EXPECT_EQ(alerts[0], (Alert{AlertKind::memoryPressure, "Memory pressure is critical", c.body}));
    }
}

TEST(AlertEvaluatorTest, LowDiskIsStrictlyBelowAndNeedsAReadableVolume) {
    struct Case {
        std::uint64_t free, total, threshold;
        bool alerts;
    };
    const Case cases[] = {
        {9'999'999'999, 500'000'000'000, 10'000'000'000, true},
        {10'000'000'000, 500'000'000'000, 10'000'000'000, false},  // equal is not below
        {0, 500'000'000'000, 10'000'000'000, true},
        {0, 0, 10'000'000'000, false},  // volume could not be read
        {5, 0, 10'000'000'000, false},
        {1'000, 2'000, 0, false},  // nothing is below 0
    };
    for (const Case& c : cases) {
        // A new evaluator per row, or the cool-down of one row's alert would silence the next. A
        // total of 0 suppresses the alert whatever the free amount says, whereas 0 free of a known
        // total does alert.
        AlertEvaluator evaluator;
        MonitorSnapshot s = snapshot(normal);
        s.system.diskFree = c.free;
        s.system.diskTotal = c.total;
        AlertSettings settings;
        settings.lowDiskThreshold = c.threshold;
        EXPECT_EQ(kindsOf(evaluator.evaluate(s, settings, at(0))), c.alerts ? Kinds{AlertKind::lowDisk} : none)
            << c.free << " of " << c.total << " below " << c.threshold;
    }
}

TEST(AlertEvaluatorTest, LowDiskTexts) {
    AlertEvaluator evaluator;
    MonitorSnapshot s = snapshot(normal);
    s.system.diskFree = 4'200'000'000;
    const auto alerts = evaluator.evaluate(s, AlertSettings{}, at(0));
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0],
              (Alert{AlertKind::lowDisk, "Disk space is low", "4.2 GB free. Open Cleanup to reclaim space safely."}));
}

TEST(AlertEvaluatorTest, HeavyAppIsTheFirstStrictlyAboveTheThreshold) {
    // Equal to the default heavyAppThreshold of 8589934592, which the AlertSettings{} below rely
    // on. If that default changes, this value must follow.
    const std::uint64_t threshold = 8 * gib;
    struct Case {
        std::vector<AppGroup> apps;
        std::optional<std::string> named;
    };
    const Case cases[] = {
        {{commandGroup("exact", threshold)}, std::nullopt},
        {{commandGroup("over", threshold + 1)}, "over"},
        {{commandGroup("java", 12 * gib), commandGroup("chrome", 10 * gib), commandGroup("bash", 1)}, "java"},
        {{commandGroup("small", 1), commandGroup("late", 9 * gib)}, "late"},  // order of the list, not size
        {{}, std::nullopt},
    };
    // At most one app is named per call: java and chrome are both over the limit, and java wins by
    // coming first. In the "late" row the small first entry is passed over, so the search does not
    // stop at the head of the list.
    for (const Case& c : cases) {
        AlertEvaluator evaluator;
        MonitorSnapshot s = snapshot(normal);
        s.apps = c.apps;
        const auto alerts = evaluator.evaluate(s, AlertSettings{}, at(0));
        if (!c.named) {
            EXPECT_TRUE(alerts.empty());
            continue;
        }
        ASSERT_EQ(alerts.size(), 1u);
        EXPECT_EQ(alerts[0].kind, AlertKind::heavyApp);
        EXPECT_EQ(alerts[0].title, *c.named + " is using a lot of memory");
        // rfind with position 0 can match only at the start, so this is a prefix test; the amount
        // that follows is checked once, below.
        EXPECT_EQ(alerts[0].body.rfind(*c.named + " is using ", 0), 0u) << alerts[0].body;
    }

    AlertEvaluator evaluator;
    MonitorSnapshot s = snapshot(normal);
    s.apps = {commandGroup("java", 12 * gib + gib / 2)};
    EXPECT_EQ(evaluator.evaluate(s, AlertSettings{}, at(0)),
              (std::vector<Alert>{{AlertKind::heavyApp, "java is using a lot of memory", "java is using 12.50 GB."}}));
}

TEST(AlertEvaluatorTest, AllThreeInOrderAndEachWithItsOwnCooldown) {
    MonitorSnapshot s = snapshot(critical);
    s.system.diskFree = 1'000'000'000;
    s.apps = {commandGroup("java", 9 * gib)};
    AlertEvaluator evaluator;
    // The cool-downs run side by side. Disk and app fire at 0 and are due again at 1800; memory
    // has to complete its 30 s first, fires at 30 and is due at 1830.
    EXPECT_EQ(kindsOf(evaluator.evaluate(s, AlertSettings{}, at(0))), (Kinds{AlertKind::lowDisk, AlertKind::heavyApp}));
    EXPECT_EQ(kindsOf(evaluator.evaluate(s, AlertSettings{}, at(30))), memory);
    EXPECT_EQ(kindsOf(evaluator.evaluate(s, AlertSettings{}, at(1799))), none);
    EXPECT_EQ(kindsOf(evaluator.evaluate(s, AlertSettings{}, at(1800))),
              (Kinds{AlertKind::lowDisk, AlertKind::heavyApp}));
    EXPECT_EQ(kindsOf(evaluator.evaluate(s, AlertSettings{}, at(1830))), memory);

    AlertEvaluator fresh;
    // Starts the critical period with a snapshot that triggers nothing else, so at 30 all three
    // kinds are due in the same call and their full order becomes visible.
    fresh.evaluate(snapshot(critical), AlertSettings{}, at(0));
    EXPECT_EQ(kindsOf(fresh.evaluate(s, AlertSettings{}, at(30))),
              (Kinds{AlertKind::memoryPressure, AlertKind::lowDisk, AlertKind::heavyApp}));
}

TEST(AlertEvaluatorTest, SwitchedOffKindsAreDroppedWithoutStamping) {
    MonitorSnapshot s = snapshot(normal);
    s.system.diskFree = 1'000'000'000;
    s.apps = {commandGroup("java", 9 * gib)};
    AlertSettings off;
    off.lowDiskEnabled = false;
    off.heavyAppEnabled = false;
    AlertEvaluator evaluator;
    EXPECT_EQ(kindsOf(evaluator.evaluate(s, off, at(0))), none);
    EXPECT_TRUE(evaluator.lastFired().empty());
    // Only 1 s after the calls with the switches off, both kinds fire. Had the dropped alerts been
    // stamped at 0, the cool-down would hold them back until 1800.
    EXPECT_EQ(kindsOf(evaluator.evaluate(s, AlertSettings{}, at(1))), (Kinds{AlertKind::lowDisk, AlertKind::heavyApp}));
    EXPECT_EQ(evaluator.lastFired().at(AlertKind::lowDisk), at(1));
    EXPECT_EQ(evaluator.lastFired().count(AlertKind::memoryPressure), 0u);
}

}  // namespace
}  // namespace brenlix
