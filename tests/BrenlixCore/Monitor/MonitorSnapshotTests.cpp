/*
 * Checks a monitor snapshot from three sides: how it ranks and condenses its data, how the list of
 * heavy processes is picked from samples, and how all of it travels through JSON. Small builders
 * make the input, so a test states only the figures it is about. The JSON tests share one
 * hand-built snapshot: it is compared with a literal text, sent through encoding and decoding, and
 * damaged one member at a time to see the decoder refuse it. Changing that snapshot therefore
 * means changing the literal text too.
 */
#include "BrenlixCore/Monitor/MonitorSnapshot.h"

#include <gtest/gtest.h>

#include <cmath>

#include "BrenlixCore/Monitor/FakeProcessReader.h"
#include "BrenlixCore/Monitor/MonitorEngine.h"
#include "BrenlixCore/Monitor/SnapshotJson.h"
#include "Foundation/IsoDate.h"
#include "Foundation/JsonWriter.h"

namespace brenlix {
namespace {

// The id doubles as the name. A rate that is not passed stays absent, which means "not measured"
// and is not the same as a measured 0. The rates follow the footprint as CPU, read, write, so
// app("tiny", 10, 5, 1000) has a footprint of 10, 5 percent CPU, 1000 bytes read per second and no
// write rate.
AppGroup app(std::string id, std::uint64_t footprint, std::optional<double> cpu = std::nullopt,
             std::optional<double> read = std::nullopt, std::optional<double> write = std::nullopt) {
    AppGroup group;
    group.id = id;
    group.name = id;
    group.footprint = footprint;
    group.cpuPercent = cpu;
    group.diskReadPerSecond = read;
    group.diskWritePerSecond = write;
    return group;
}

std::vector<std::string> ids(const std::vector<AppGroup>& apps) {
    std::vector<std::string> out;
    for (const auto& a : apps) out.push_back(a.id);
    return out;
}

// Covers the metric's text forms and the number it takes from a group. Ids must survive the trip
// to text and back, and the lookup is exact: "Memory" with a capital finds nothing, and neither
// does an empty id.
TEST(AppMetric, IdsTitlesAndValues) {
    EXPECT_EQ(id(AppMetric::memory), "memory");
    EXPECT_EQ(title(AppMetric::cpu), "CPU");
    EXPECT_EQ(title(AppMetric::disk), "Disk");
    for (AppMetric metric : allAppMetrics) EXPECT_EQ(appMetricFromId(id(metric)), metric);
    EXPECT_FALSE(appMetricFromId("Memory"));
    EXPECT_FALSE(appMetricFromId(""));

    struct Case {
        AppMetric metric;
        AppGroup group;
        double value;
    };
    // An absent rate counts as 0 here, so a group without rates can still be ranked. Disk is the
    // sum of both directions, with either one allowed to be missing: 300 read alone gives 300, 20
    // written alone gives 20, both give 320.
    const Case cases[] = {
        {AppMetric::memory, app("a", 4096), 4096},
        {AppMetric::cpu, app("a", 1), 0},
        {AppMetric::cpu, app("a", 1, 150.5), 150.5},
        {AppMetric::disk, app("a", 1, std::nullopt, 300), 300},
        {AppMetric::disk, app("a", 1, std::nullopt, std::nullopt, 20), 20},
        {AppMetric::disk, app("a", 1, std::nullopt, 300, 20), 320},
        {AppMetric::disk, app("a", 1), 0},
    };
    for (const Case& c : cases) EXPECT_EQ(value(c.metric, c.group), c.value);
}

// Equal values must keep the order the apps came in, so a list does not jump about between
// refreshes. For CPU, small leads with 50, then mid and tiny tie at 5 and stay in that order. For
// disk, big and mid both count as 0 and follow last. Asking for 10 of 4 apps returns all 4, and
// asking for 0 returns none.
TEST(MonitorSnapshot, TopAppsRankStablyAndCut) {
    MonitorSnapshot snapshot;
    snapshot.apps = {app("big", 900), app("mid", 500, 5), app("small", 100, 50, 1), app("tiny", 10, 5, 1000)};
    EXPECT_EQ(ids(snapshot.topApps(AppMetric::memory, 2)), (std::vector<std::string>{"big", "mid"}));
    EXPECT_EQ(ids(snapshot.topApps(AppMetric::cpu, 3)), (std::vector<std::string>{"small", "mid", "tiny"}));
    EXPECT_EQ(ids(snapshot.topApps(AppMetric::disk, 10)), (std::vector<std::string>{"tiny", "small", "big", "mid"}));
    EXPECT_TRUE(snapshot.topApps(AppMetric::memory, 0).empty());

    MonitorSnapshot fresh;  // no rates yet: ties keep footprint order
    fresh.apps = {app("a", 4), app("b", 3), app("c", 2), app("d", 1)};
    EXPECT_EQ(ids(fresh.topApps(AppMetric::cpu, 3)), (std::vector<std::string>{"a", "b", "c"}));
}

// The glance must pass on an absent CPU load as absent, not as 0, which would read as an idle
// machine.
TEST(MonitorSnapshot, GlanceCarriesTheSystemFigures) {
    MonitorSnapshot snapshot;
    snapshot.system.memoryUsed = 5;
    snapshot.system.memoryTotal = 10;
    snapshot.system.pressure = MemoryPressure::warning;
    snapshot.system.cpuLoad = 42;
    snapshot.system.diskFree = 77;
    EXPECT_EQ(snapshot.glance(), (SystemGlance{5, 10, MemoryPressure::warning, 42, 77}));
    snapshot.system.cpuLoad.reset();
    EXPECT_FALSE(snapshot.glance().cpuLoad);
}

// The default start time of 5000 lies between the two start times given to the fake reader, 1000
// and 9000. That makes one possible parent older than these children and the other younger.
ProcessSample heavySample(std::int32_t pid, std::string name, std::uint64_t footprint, std::int32_t ppid,
                          std::uint64_t startTime = 5000) {
    ProcessSample s;
    s.key = {pid, startTime};
    s.name = std::move(name);
    s.footprint = footprint;
    s.ppid = ppid;
    return s;
}

// The limit itself is not heavy: "exact" drops out while limit + 1 stays in. The result runs from
// the largest footprint down, and the two samples at limit + 1 come out in their input order. A
// parent needs no heavy footprint to be named: pid 12 holds only 100, yet names the parent of pid
// 11.
TEST(HeavyProcesses, ThresholdOrderAndParentNames) {
    constexpr std::uint64_t limit = MonitorSnapshot::heavyProcessThreshold;
    // The reader knows only pids that are not among the samples, so "parent" for pid 12 can come
    // only from the samples and "launchd-like" only from the reader. Pid 999 is in neither, which
    // leaves its child without a parent name.
    testing::FakeProcessReader reader;
    reader.put(900, "launchd-like", 1000);  // older than the children: their parent
    reader.put(901, "stranger", 9000);      // started after the child: a reused pid
    const std::vector<ProcessSample> samples{
        heavySample(10, "exact", limit, 1),
        heavySample(11, "sampledParent", limit + 1, 12),
        heavySample(12, "parent", 100, 1),
        heavySample(13, "liveParent", limit + 5, 900),
        heavySample(14, "reusedParent", limit + 1, 901),
        heavySample(15, "goneParent", limit + 9, 999),
        heavySample(12, "duplicate", 1, 1),  // the first sample of a pid names it
    };
    const std::vector<HeavyProcess> heavy = MonitorEngine::heavyProcesses(samples, reader);
    ASSERT_EQ(heavy.size(), 4u);
    EXPECT_EQ(heavy[0], (HeavyProcess{15, "goneParent", limit + 9, 999, std::nullopt}));
    EXPECT_EQ(heavy[1], (HeavyProcess{13, "liveParent", limit + 5, 900, "launchd-like"}));
    EXPECT_EQ(heavy[2], (HeavyProcess{11, "sampledParent", limit + 1, 12, "parent"}));
    // Pid 901 does have a name, but it started at 9000, after the child's 5000. A process cannot
    // be younger than its own child, so the name belongs to a later owner of the pid and is
    // withheld.
    EXPECT_EQ(heavy[3], (HeavyProcess{14, "reusedParent", limit + 1, 901, std::nullopt}));
}

// A snapshot with every kind of value: absent and present optionals, a slash
// to escape, a non-ASCII name, an empty pid list.
MonitorSnapshot handBuilt() {
    MonitorSnapshot s;
    s.date = *quorvel::parseIso8601("2026-03-04T05:06:07Z");
    AppGroup editor = app("/opt/Editor.app", 2147483648ULL, 12.5, 1024, 0.25);
    editor.name = "Editor";
    editor.bundlePath = "/opt/Editor.app";
    editor.pids = {10, 11};
    AppGroup shell = app("cmd:zsh", 4096);
    // The two escaped bytes are é in UTF-8. The name goes into the JSON as it is, whereas slashes
    // are escaped there.
    shell.name = "zsh \xC3\xA9";
    shell.pids = {};
    s.apps = {editor, shell};
    s.system.memoryTotal = 17179869184ULL;
    s.system.memoryUsed = 8589934592ULL;
    s.system.memoryCompressed = 1;
    s.system.memoryWired = 2;
    s.system.pressure = MemoryPressure::critical;
    s.system.swapUsed = 3;
    s.system.cpuLoad = 37.5;
    s.system.thermal = ThermalLevel::serious;
    // A measured rate of 0 must appear in the JSON. The write rate and the GPU figure stay unset,
    // so their keys must not appear at all.
    s.system.diskReadPerSecond = 0;
    // The largest 64-bit value. A double holds only 53 bits of precision, so a path through
    // floating point would round it up to 2 to the power of 64 and the comparison would fail.
    s.system.diskFree = 18446744073709551615ULL;
    s.system.diskTotal = 4;
    s.hiddenProcessCount = 3;
    s.readableProcessCount = 2;
    s.heavyProcesses = {HeavyProcess{10, "Editor", 9000000000ULL, 1, std::nullopt},
                        HeavyProcess{11, "Helper", 8600000000ULL, 10, "Editor"}};
    return s;
}

// Pins the exact text, not just its meaning: keys in alphabetical order, two spaces of indent, a
// space on both sides of the colon, escaped slashes, and whole-numbered rates without a fraction
// (1024, not 1024.0).
TEST(SnapshotJson, GoldenLayout) {
    const std::string expected = R"({
  "apps" : [
    {
      "bundlePath" : "\/opt\/Editor.app",
      "cpuPercent" : 12.5,
      "diskReadPerSecond" : 1024,
      "diskWritePerSecond" : 0.25,
      "footprint" : 2147483648,
      "id" : "\/opt\/Editor.app",
      "name" : "Editor",
      "pids" : [
        10,
        11
      ]
    },
    {
      "footprint" : 4096,
      "id" : "cmd:zsh",
      "name" : "zsh é",
      "pids" : []
    }
  ],
  "date" : "2026-03-04T05:06:07Z",
  "heavyProcesses" : [
    {
      "footprint" : 9000000000,
      "name" : "Editor",
      "parentPID" : 1,
      "pid" : 10
    },
    {
      "footprint" : 8600000000,
      "name" : "Helper",
      "parentName" : "Editor",
      "parentPID" : 10,
      "pid" : 11
    }
  ],
  "hiddenProcessCount" : 3,
  "readableProcessCount" : 2,
  "system" : {
    "cpuLoad" : 37.5,
    "diskFree" : 18446744073709551615,
    "diskReadPerSecond" : 0,
    "diskTotal" : 4,
    "memoryCompressed" : 1,
    "memoryTotal" : 17179869184,
    "memoryUsed" : 8589934592,
    "memoryWired" : 2,
    "pressure" : "critical",
    "swapUsed" : 3,
    "thermal" : "serious"
  }
})";
    EXPECT_EQ(encodeSnapshot(handBuilt()), expected);
}

// An empty list is still written, because a missing "apps" and an empty one are different things
// to a reader. Absent optionals are left out rather than written as null.
TEST(SnapshotJson, EmptyListsAreWrittenAndDecodeBack) {
    MonitorSnapshot empty;
    empty.date = *quorvel::parseIso8601("2026-01-01T00:00:00Z");
    const std::string text = encodeSnapshot(empty);
    EXPECT_NE(text.find("\"apps\" : []"), std::string::npos);
    EXPECT_NE(text.find("\"heavyProcesses\" : []"), std::string::npos);
    EXPECT_EQ(text.find("null"), std::string::npos);
    EXPECT_EQ(decodeSnapshot(text), empty);
}

TEST(SnapshotJson, DecodeReadsBackWhatEncodeWrote) {
    const MonitorSnapshot original = handBuilt();
    EXPECT_EQ(decodeSnapshot(encodeSnapshot(original)), original);

    MonitorSnapshot withGpu = original;
    // The sum is 0.30000000000000004 as a double, so a writer that stopped at 15 or 16 digits
    // would read back as a different number. The other two values do the same for an exponent and
    // for a fraction that never ends in binary.
    withGpu.system.gpuUtilization = 0.1 + 0.2;  // needs all digits to read back
    withGpu.system.diskWritePerSecond = 1e-300;
    withGpu.apps[0].cpuPercent = 1.0 / 3.0;
    EXPECT_EQ(decodeSnapshot(encodeSnapshot(withGpu)), withGpu);
}

// JSON has no form for NaN or infinity, so the encoder must throw instead of writing something a
// decoder cannot read. The second app normally has no CPU rate, which makes the bad value the only
// change.
TEST(SnapshotJson, NonFiniteNumbersFailTheEncoding) {
    for (double bad : {NAN, INFINITY, -INFINITY}) {
        MonitorSnapshot s = handBuilt();
        s.apps[1].cpuPercent = bad;
        EXPECT_THROW(encodeSnapshot(s), quorvel::JsonEncodeError);
    }
}

// Each case damages one member of an otherwise valid document, so a throw can only come from that
// member.
TEST(SnapshotJson, DecodeRejectsMissingRequiredKeysAndWrongKinds) {
    const nlohmann::json good = toJson(handBuilt());
    struct Case {
        std::vector<std::string> path;        // the member to change
        std::optional<nlohmann::json> value;  // absent: remove it
    };
    const Case cases[] = {
        {{"date"}, std::nullopt},
        {{"date"}, "yesterday"},
        {{"system"}, std::nullopt},
        {{"system", "pressure"}, "high"},
        {{"system", "thermal"}, std::nullopt},
        {{"system", "memoryTotal"}, -1},
        {{"system", "memoryUsed"}, 1.5},
        {{"hiddenProcessCount"}, "3"},
        {{"apps"}, nlohmann::json::object()},
        {{"readableProcessCount"}, std::nullopt},
    };
    for (const Case& c : cases) {
        nlohmann::json changed = good;
        nlohmann::json* parent = &changed;
        // Walks to the object that holds the last key. For {"system", "pressure"} it takes one
        // step into "system"; for {"date"} it takes none and the parent is the whole document.
        // Paths must name members that exist: erasing a misspelled key would change nothing, and
        // the decoder would then rightly not throw.
        for (std::size_t i = 0; i + 1 < c.path.size(); ++i) parent = &(*parent)[c.path[i]];
        if (c.value) {
            (*parent)[c.path.back()] = *c.value;
        } else {
            parent->erase(c.path.back());
        }
        EXPECT_THROW(snapshotFromJson(changed), SnapshotDecodeError) << c.path.back();
    }
    nlohmann::json app = good["apps"][0];
    app.erase("pids");
    EXPECT_THROW(appGroupFromJson(app), SnapshotDecodeError);
    app = good["apps"][0];
    // 4294967296 is 2 to the power of 32, one more than 32 bits can hold. Cut to 32 bits it would
    // become pid 0, so the decoder has to check the range.
    app["pids"] = {1, 4294967296LL};
    EXPECT_THROW(appGroupFromJson(app), SnapshotDecodeError);
    nlohmann::json heavy = good["heavyProcesses"][0];
    heavy.erase("parentPID");
    EXPECT_THROW(heavyProcessFromJson(heavy), SnapshotDecodeError);
    // Broken text must surface as the same error type as a wrong structure, so callers need to
    // catch only one. The next case is valid JSON whose top level is a list.
    EXPECT_THROW(decodeSnapshot("{not json"), SnapshotDecodeError);
    EXPECT_THROW(decodeSnapshot("[]"), SnapshotDecodeError);

    // Optional keys may be missing.
    nlohmann::json minimal = good;
    minimal["system"].erase("cpuLoad");
    minimal["apps"][0].erase("bundlePath");
    // Taken from the second entry because the first has no parent name to erase.
    minimal["heavyProcesses"][1].erase("parentName");
    const MonitorSnapshot decoded = snapshotFromJson(minimal);
    EXPECT_FALSE(decoded.system.cpuLoad);
    EXPECT_FALSE(decoded.apps[0].bundlePath);
    EXPECT_FALSE(decoded.heavyProcesses[1].parentName);
}

// An unset argv0 and an unset bundle path leave no key behind. The start time needs more than 32
// bits, and the key must keep it exactly, since it tells two owners of one pid apart.
TEST(SnapshotJson, ProcessSamplesAndIdentitiesRoundTrip) {
    ProcessSample sample;
    sample.key = {42, 1700000000123456ULL};
    sample.ppid = 1;
    sample.name = "tool";
    sample.path = "/usr/bin/tool";
    sample.footprint = 99;
    sample.cpuPercent = 3.5;
    sample.app = AppGrouper::Identity{"cmd:tool", "tool", std::nullopt};
    const nlohmann::json value = toJson(sample);
    EXPECT_FALSE(value.contains("argv0"));
    EXPECT_FALSE(value["app"].contains("bundlePath"));
    EXPECT_EQ(value["key"], (nlohmann::json{{"pid", 42}, {"startTime", 1700000000123456ULL}}));
    EXPECT_EQ(processSampleFromJson(value), sample);

    // Nearly everything is left at its default, so this covers a sample whose optionals are all
    // absent.
    ProcessSample bare;
    bare.name = "x";
    EXPECT_EQ(processSampleFromJson(toJson(bare)), bare);
    const AppGrouper::Identity bundle{"/opt/A.app", "A", "/opt/A.app"};
    EXPECT_EQ(identityFromJson(toJson(bundle)), bundle);
}

}  // namespace
}  // namespace brenlix
