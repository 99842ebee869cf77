/*
 * Drives a SuiteStateMachine with made-up glance records and checks what it decides from them:
 * whether the suite is active, whether a host is missing, which rows and level to show and which
 * values go into the menu bar. Time comes in as an argument to update and didWake, so the tests
 * need no waiting and can even turn the clock back. A Scenario is a list of steps that run feeds
 * in order to one machine, since its answers depend on earlier steps. The menu bar choice is
 * tested with one update for each row of its own table.
 */
#include "QuorvelSuite/SuiteStateMachine.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

// Steps name only the expectations that matter at that moment.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {

using namespace quorvel::suite;

// The defaults describe a running app that is not hosting and has no metrics. at is the record's
// own time, which the machine compares with the time of the update to judge whether the record is
// fresh.
GlanceRecord record(SuiteApp app, double at, bool hosting = false, GlanceLevel level = GlanceLevel::ok,
                    GlanceState state = GlanceState::running, std::vector<GlanceMetric> metrics = {}) {
    return GlanceRecord(app, hosting, state, at, 10, level, std::move(metrics));
}

// A host is an ordinary running record with the hosting flag set, so it also counts towards the
// two apps that make the suite active.
GlanceRecord hosting(SuiteApp app, double at) {
    return record(app, at, true);
}
// A stopped record takes its app out of the running rows at once, however fresh its time is;
// without one, the app has to go stale first.
GlanceRecord stopped(SuiteApp app, double at) {
    return record(app, at, false, GlanceLevel::ok, GlanceState::stopped);
}
GlanceRecord level(SuiteApp app, double at, GlanceLevel l) {
    return record(app, at, false, l);
}

// One step in virtual time and what must hold after it.
struct Step {
    // May be lower than in the step before; the clock scenarios depend on that.
    double time = 0;
    std::vector<GlanceRecord> records;  // fed to update(records:now:)
    bool wake = false;                  // didWake(now:) instead of an update
    // An empty optional means that the step makes no claim. Two fresh running participants turn
    // the suite active, and it ends 10 after their number fell below two: a drop at 103 still
    // leaves it active at 112.9 and ends it at 113.
    std::optional<bool> active;
    // True in an active suite once more than 5 have passed since a host was last seen or, without
    // one, since activation: after a start at 100, 105 is still in time and 105.01 is not.
    std::optional<bool> hostMissing;
    // True while the suite is inactive or its host is missing; an active suite that has a host, or
    // is still within the grace, hides the icon.
    std::optional<bool> ownIcon;  // showsOwnIcon(optIn: false)
    // "app" for a running row, "(app)" for a not-running one, in order.
    std::optional<std::vector<std::string>> rows;
    // Taken from the running rows, so a stale alert from brenlix does not raise it, nor does a
    // fresh one from orvik, which is not a participant.
    std::optional<GlanceLevel> worst;
};

struct Scenario {
    const char* name;
    std::vector<Step> steps;
};

// Reduces the rows to short strings, so that one comparison covers membership, order and running
// state.
std::vector<std::string> describe(const std::vector<SuiteRow>& rows) {
    std::vector<std::string> result;
    for (const SuiteRow& row : rows) {
        std::string id(rawValue(row.app()));
        result.push_back(row.isRunning() ? id : "(" + id + ")");
    }
    return result;
}

void run(const Scenario& scenario) {
    // One machine lives through the whole scenario, because delays and graces build on what
    // earlier steps left in it.
    SuiteStateMachine machine;
    for (const Step& step : scenario.steps) {
        if (step.wake) {
            machine.didWake(step.time);
        } else {
            std::map<SuiteApp, GlanceRecord> records;
            // The map holds one record for each app, so a second record for the same app in a step
            // would replace the first.
            for (const GlanceRecord& r : step.records) records.insert_or_assign(r.app, r);
            machine.update(records, step.time);
        }
        const std::string where = std::string(scenario.name) + " at t=" + std::to_string(step.time);
        if (step.active) {
            EXPECT_EQ(machine.isActive(), *step.active) << where;
        }
        if (step.hostMissing) {
            EXPECT_EQ(machine.hostMissing(), *step.hostMissing) << where;
        }
        if (step.ownIcon) {
            EXPECT_EQ(machine.showsOwnIcon(false), *step.ownIcon) << where;
        }
        if (step.rows) {
            EXPECT_EQ(describe(machine.rows()), *step.rows) << where;
        }
        if (step.worst) {
            EXPECT_EQ(machine.worstLevel(), *step.worst) << where;
        }
        // Opting in always shows the own icon.
        EXPECT_TRUE(machine.showsOwnIcon(true)) << where;
    }
}

constexpr SuiteApp brenlix = SuiteApp::brenlix;
constexpr SuiteApp tamsel = SuiteApp::tamsel;
// orvik and wendi serve in the tables as apps that do not participate: their records give no row
// and do not count towards activity.
constexpr SuiteApp orvik = SuiteApp::orvik;
constexpr SuiteApp kesmar = SuiteApp::kesmar;
constexpr SuiteApp wendi = SuiteApp::wendi;
constexpr SuiteApp pellin = SuiteApp::pellin;

TEST(SuiteStateMachine, StartsInactiveWithNothingToShow) {
    SuiteStateMachine machine;
    EXPECT_FALSE(machine.isActive());
    EXPECT_TRUE(machine.rows().empty());
    EXPECT_EQ(machine.worstLevel(), GlanceLevel::ok);
    // A missing host is reported in an active suite only, so a machine without any update says
    // false here although it has seen no host.
    EXPECT_FALSE(machine.hostMissing());
    EXPECT_TRUE(machine.showsOwnIcon(false));
    EXPECT_TRUE(machine.menuBarValues(std::nullopt).empty());
    // The scenarios are written around this value, with steps exactly 5 after a start and just
    // past it; a change here means new times there.
    EXPECT_EQ(SuiteStateMachine::hostGrace, 5.0);
}

// A wake starts a grace of 10 in which too few fresh records do not count. In that scenario the
// number falls below two at 103 and the wake comes at 104: the off delay begins afresh at 114,
// when the grace ends, and the suite stays active until 124 instead of 113. A second fresh record
// also cancels a running delay, so with pellin there at 106 and gone at 107 the end moves from 115
// to 117.
TEST(SuiteStateMachine, DecidesOverTime) {
    // Rows outlive the app: kesmar, last running at 100, is listed as not running up to 160 and is
    // gone at 160.5. A record from the future counts if it is close: at 170 pellin's time of 173
    // is too far ahead, at 171 the gap of 2 is accepted. A new activation at 200 gives the search
    // for a host another 5 instead of counting from the host seen at 100.
    const std::vector<Scenario> scenarios = {
        {"non-participants never count",
         {
             {.time = 100,
              .records = {record(orvik, 100), record(wendi, 100), record(brenlix, 100)},
              .active = false,
              .ownIcon = true,
              .rows = std::vector<std::string>{"brenlix"}},
         }},
        {"off delay",
         {
             {.time = 100,
              .records = {record(brenlix, 100), record(kesmar, 100)},
              .active = true,
              .ownIcon = false,
              .rows = std::vector<std::string>{"brenlix", "kesmar"}},
             {.time = 103,
              .records = {record(brenlix, 103), record(kesmar, 92)},
              .active = true,
              .rows = std::vector<std::string>{"brenlix", "(kesmar)"}},
             {.time = 112.9, .records = {record(brenlix, 112.9), record(kesmar, 92)}, .active = true},
             {.time = 113,
              .records = {record(brenlix, 113), record(kesmar, 92)},
              .active = false,
              .hostMissing = false,
              .ownIcon = true},
         }},
        {"a second fresh record ends the run below two",
         {
             {.time = 100, .records = {record(brenlix, 100), record(kesmar, 100)}, .active = true},
             {.time = 105, .records = {record(brenlix, 105)}, .active = true},
             {.time = 106, .records = {record(brenlix, 106), record(pellin, 106)}, .active = true},
             {.time = 107, .records = {record(brenlix, 107)}, .active = true},
             {.time = 116.9, .records = {record(brenlix, 116.9)}, .active = true},
             {.time = 117, .records = {record(brenlix, 117)}, .active = false},
         }},
        {"wake grace",
         {
             {.time = 100, .records = {record(brenlix, 100), record(kesmar, 100)}, .active = true},
             {.time = 103, .records = {record(brenlix, 103)}, .active = true},
             {.time = 104, .wake = true, .active = true},
             {.time = 105, .records = {record(brenlix, 105)}, .active = true},
             {.time = 113.9, .records = {record(brenlix, 113.9)}, .active = true},
             {.time = 114, .records = {record(brenlix, 114)}, .active = true},
             {.time = 123.9, .records = {record(brenlix, 123.9)}, .active = true},
             {.time = 124, .records = {record(brenlix, 124)}, .active = false},
         }},
        {"host grace without any host",
         {
             {.time = 100,
              .records = {record(brenlix, 100), record(kesmar, 100)},
              .active = true,
              .hostMissing = false,
              .ownIcon = false},
             {.time = 105,
              .records = {record(brenlix, 105), record(kesmar, 105)},
              .hostMissing = false,
              .ownIcon = false},
             {.time = 105.01,
              .records = {record(brenlix, 105), record(kesmar, 105)},
              .hostMissing = true,
              .ownIcon = true},
             {.time = 106,
              .records = {record(brenlix, 106), hosting(kesmar, 106)},
              .hostMissing = false,
              .ownIcon = false},
             {.time = 111, .records = {record(brenlix, 111), record(kesmar, 111)}, .hostMissing = false},
             {.time = 111.01,
              .records = {record(brenlix, 111), record(kesmar, 111)},
              .hostMissing = true,
              .ownIcon = true},
         }},
        {"a host that stops being fresh goes missing",
         {
             {.time = 100,
              .records = {record(brenlix, 100), hosting(kesmar, 100), record(pellin, 100)},
              .hostMissing = false},
             {.time = 104,
              .records = {record(brenlix, 104), hosting(kesmar, 92), record(pellin, 104)},
              .hostMissing = false},
             {.time = 105.5,
              .records = {record(brenlix, 105.5), hosting(kesmar, 92), record(pellin, 105.5)},
              .active = true,
              .hostMissing = true},
         }},
        {"a new activation searches the host anew",
         {
             {.time = 100, .records = {record(brenlix, 100), hosting(kesmar, 100)}, .hostMissing = false},
             {.time = 101, .records = {record(brenlix, 101), stopped(kesmar, 101)}, .active = true},
             {.time = 111,
              .records = {record(brenlix, 111), stopped(kesmar, 101)},
              .active = false,
              .hostMissing = false},
             {.time = 200,
              .records = {record(brenlix, 200), record(pellin, 200)},
              .active = true,
              .hostMissing = false},
             {.time = 205.5, .records = {record(brenlix, 205.5), record(pellin, 205.5)}, .hostMissing = true},
         }},
        {"stopped and future records",
         {
             {.time = 100,
              .records = {record(brenlix, 100), record(kesmar, 100)},
              .rows = std::vector<std::string>{"brenlix", "kesmar"}},
             {.time = 101,
              .records = {record(brenlix, 101), stopped(kesmar, 101)},
              .rows = std::vector<std::string>{"brenlix", "(kesmar)"}},
             {.time = 160,
              .records = {record(brenlix, 160), stopped(kesmar, 101)},
              .rows = std::vector<std::string>{"brenlix", "(kesmar)"}},
             {.time = 160.5,
              .records = {record(brenlix, 160.5), stopped(kesmar, 101)},
              .rows = std::vector<std::string>{"brenlix"}},
             {.time = 170,
              .records = {record(brenlix, 170), record(pellin, 173)},
              .rows = std::vector<std::string>{"brenlix"}},
             {.time = 171,
              .records = {record(brenlix, 171), record(pellin, 173)},
              .rows = std::vector<std::string>{"brenlix", "pellin"}},
         }},
        {"worst level of the running rows",
         {
             {.time = 100,
              .records = {level(brenlix, 100, GlanceLevel::alert), level(kesmar, 100, GlanceLevel::ok),
                          level(tamsel, 100, GlanceLevel::notice)},
              .worst = GlanceLevel::alert},
             {.time = 101,
              .records = {level(brenlix, 80, GlanceLevel::alert), level(kesmar, 101, GlanceLevel::ok),
                          level(tamsel, 101, GlanceLevel::notice)},
              .rows = std::vector<std::string>{"(brenlix)", "tamsel", "kesmar"},
              .worst = GlanceLevel::notice},
             {.time = 102,
              .records = {level(orvik, 102, GlanceLevel::alert), level(kesmar, 102, GlanceLevel::ok)},
              .worst = GlanceLevel::ok},
         }},
        // The wall clock stepped back: times noted before the step count from
        // the new time, so neither the off delay nor the host grace waits for
        // the clock to catch up.
        {"clock goes back during the off delay",
         {
             {.time = 1000, .records = {record(brenlix, 1000), hosting(kesmar, 1000)}, .active = true},
             {.time = 1001, .records = {record(brenlix, 1001), hosting(kesmar, 980)}, .active = true},
             {.time = 500, .records = {record(brenlix, 500)}, .active = true},
             {.time = 509.9, .records = {record(brenlix, 509.9)}, .active = true},
             {.time = 510, .records = {record(brenlix, 510)}, .active = false},
         }},
        {"clock goes back while a host was seen",
         {
             {.time = 1000, .records = {record(brenlix, 1000), hosting(kesmar, 1000)}, .hostMissing = false},
             {.time = 500, .records = {record(brenlix, 500), record(kesmar, 500)}, .hostMissing = false},
             {.time = 505.01,
              .records = {record(brenlix, 505), record(kesmar, 505)},
              .hostMissing = true,
              .ownIcon = true},
             {.time = 560, .records = {record(brenlix, 560)}, .rows = std::vector<std::string>{"brenlix", "(kesmar)"}},
             {.time = 565.1, .records = {record(brenlix, 565)}, .rows = std::vector<std::string>{"brenlix"}},
         }},
        {"clock goes back during a wake grace",
         {
             {.time = 1000, .records = {record(brenlix, 1000), record(kesmar, 1000)}, .active = true},
             {.time = 1000, .wake = true},
             {.time = 500, .records = {record(brenlix, 500)}, .active = true},
             {.time = 510, .records = {record(brenlix, 510)}, .active = true},
             {.time = 520, .records = {record(brenlix, 520)}, .active = false},
         }},
    };
    // In the clock scenarios, a drop noted at 1001 counts from 500 once the clock says so, which
    // ends the suite at 510. A wake grace begun at 1000 likewise runs from 500 to 510, and the off
    // delay after it ends at 520.
    for (const Scenario& scenario : scenarios) run(scenario);
}

// Unit and level are fixed, since the tests tell metrics apart by id and value.
GlanceMetric metric(const char* id, double value) {
    return GlanceMetric(id, id, value, "%", GlanceLevel::ok);
}

TEST(SuiteStateMachine, ChoosesTheMenuBarValues) {
    const GlanceMetric cpu = metric("cpu", 12);
    const GlanceMetric mem = metric("mem", 40);
    const GlanceMetric disk = metric("disk", 70);
    using Pairs = std::vector<std::pair<MetricRef, GlanceMetric>>;
    using Chosen = std::optional<std::vector<MetricRef>>;
    struct Case {
        const char* name;
        std::vector<GlanceRecord> records;
        // No choice and an empty one behave alike: both fall back to a single default value. A
        // choice that cannot be met does not fall back and gives nothing.
        Chosen chosen;
        Pairs expected;
    };
    // pellin's record is 20 old at the update time of 100, so its app is not running and its disk
    // metric is out of reach. brenlix lists mem before cpu, so the default of mem shows that the
    // app's own order counts.
    const std::vector<GlanceRecord> three = {
        record(brenlix, 100, false, GlanceLevel::ok, GlanceState::running, {mem, cpu}),
        record(tamsel, 100),
        record(kesmar, 100, false, GlanceLevel::ok, GlanceState::running, {cpu, mem}),
        record(pellin, 80, false, GlanceLevel::ok, GlanceState::running, {disk}),
    };
    // At most two values are given, in the order chosen and not in catalog order. Without a
    // choice, the first metric of the first running app that has one is used: tamsel comes before
    // kesmar but has none, so kesmar's cpu is taken.
    const std::vector<Case> cases = {
        {"first two of three chosen", three,
         std::vector<MetricRef>{{kesmar, "mem"}, {brenlix, "cpu"}, {brenlix, "mem"}},
         Pairs{{MetricRef(kesmar, "mem"), mem}, {MetricRef(brenlix, "cpu"), cpu}}},
        {"chosen metric not published", three, std::vector<MetricRef>{{brenlix, "disk"}}, Pairs{}},
        {"chosen app not running", three, std::vector<MetricRef>{{pellin, "disk"}, {kesmar, "cpu"}},
         Pairs{{MetricRef(kesmar, "cpu"), cpu}}},
        {"chosen app without any record", three, std::vector<MetricRef>{{SuiteApp::fulbo, "cpu"}}, Pairs{}},
        {"nothing chosen", three, std::nullopt, Pairs{{MetricRef(brenlix, "mem"), mem}}},
        {"empty choice", three, std::vector<MetricRef>{}, Pairs{{MetricRef(brenlix, "mem"), mem}}},
        {"first app with metrics in catalog order",
         {record(tamsel, 100), record(kesmar, 100, false, GlanceLevel::ok, GlanceState::running, {cpu, mem})},
         std::nullopt,
         Pairs{{MetricRef(kesmar, "cpu"), cpu}}},
        {"no running app has metrics", {record(tamsel, 100), record(kesmar, 100)}, std::nullopt, Pairs{}},
        {"non-participants never give values",
         {record(orvik, 100, false, GlanceLevel::ok, GlanceState::running, {cpu}), record(tamsel, 100)},
         std::vector<MetricRef>{{orvik, "cpu"}},
         Pairs{}},
    };
    for (const Case& c : cases) {
        // A new machine for each row keeps earlier records from influencing the next.
        SuiteStateMachine machine;
        std::map<SuiteApp, GlanceRecord> records;
        for (const GlanceRecord& r : c.records) records.insert_or_assign(r.app, r);
        machine.update(records, 100);
        EXPECT_EQ(machine.menuBarValues(c.chosen), c.expected) << c.name;
    }
}

TEST(SuiteStateMachine, RowsCompareByCaseAndPayload) {
    EXPECT_EQ(SuiteRow::notRunning(kesmar), SuiteRow::notRunning(kesmar));
    EXPECT_NE(SuiteRow::notRunning(kesmar), SuiteRow::notRunning(brenlix));
    EXPECT_NE(SuiteRow::running(record(kesmar, 1)), SuiteRow::notRunning(kesmar));
    // The whole record takes part in the comparison, so a newer time alone makes a running row
    // different.
    EXPECT_NE(SuiteRow::running(record(kesmar, 1)), SuiteRow::running(record(kesmar, 2)));
    EXPECT_EQ(SuiteRow::running(record(kesmar, 1)).app(), kesmar);
}

}  // namespace
