/*
 * Checks how a SuiteGlance turns one SystemGlance into an overall level and a list of metrics.
 * Apart from the raw-value test, the tests build their input with glance(), construct the suite
 * from it and compare the result. A metric is expected only when its source is known: memory total
 * not 0, CPU load present, free disk not 0. The value tables therefore blank two of the sources,
 * so that the metric under test is the sole entry.
 */
#include "BrenlixCore/Monitor/SuiteGlance.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace brenlix {
namespace {

using Level = SuiteGlance::Level;
constexpr std::uint64_t gib = 1073741824ULL;

SystemGlance glance(std::uint64_t used, std::uint64_t total, std::optional<double> cpu, std::uint64_t diskFree,
                    MemoryPressure pressure = MemoryPressure::normal) {
    SystemGlance g;
    g.memoryUsed = used;
    g.memoryTotal = total;
    g.cpuLoad = cpu;
    g.diskFree = diskFree;
    g.pressure = pressure;
    return g;
}

// Finds a metric whatever its position in the list. The pointer aims into suite.metrics, so it is
// good only while the suite lives, and it is null when the id is absent.
const SuiteGlance::Metric* find(const SuiteGlance& suite, const std::string& id) {
    for (const auto& metric : suite.metrics) {
        if (metric.id == id) return &metric;
    }
    return nullptr;
}

TEST(SuiteGlanceTest, AllThreeMetricsInOrderWithLabelsAndUnits) {
    // 8 of 16 GiB is a share of 50, 42.4 rounds to 42, and 250'000'000'000 bytes over 10^9 gives
    // 250.0.
    const SuiteGlance suite(glance(8 * gib, 16 * gib, 42.4, 250'000'000'000));
    const std::vector<SuiteGlance::Metric> expected{
        {"mem", "Memory", 50, "%", Level::ok},
        {"cpu", "CPU", 42, "%", Level::ok},
        {"disk", "Free disk", 250.0, "GB", Level::ok},
    };
    EXPECT_EQ(suite.level, Level::ok);
    EXPECT_EQ(suite.metrics, expected);
}

TEST(SuiteGlanceTest, NothingKnownGivesOnlyTheLevel) {
    // The pressure still sets the suite's level when no memory metric exists to carry it.
    const SuiteGlance suite(glance(0, 0, std::nullopt, 0, MemoryPressure::warning));
    EXPECT_EQ(suite.level, Level::notice);
    EXPECT_TRUE(suite.metrics.empty());
}

TEST(SuiteGlanceTest, FirstGlanceHasNoCpuMetric) {
    const SuiteGlance suite(glance(4 * gib, 16 * gib, std::nullopt, 5'000'000'000));
    ASSERT_EQ(suite.metrics.size(), 2u);
    EXPECT_EQ(suite.metrics[0].id, "mem");
    EXPECT_EQ(suite.metrics[1].id, "disk");
}

TEST(SuiteGlanceTest, MemoryShareIsRoundedAndCapped) {
    struct Case {
        std::uint64_t used, total;
        double expected;
    };
    // Used 0 with a known total still gives a metric, with value 0. 124 of 1000 is 12.4 and goes
    // down to 12, while 1 of 3 is 33.3 and goes to 33.
    const Case cases[] = {
        {8 * gib, 16 * gib, 50},
        {20 * gib, 16 * gib, 100},  // more used than total
        {125, 1000, 13},            // 12.5 rounds away from zero
        {124, 1000, 12},
        {0, 1000, 0},
        {1, 3, 33},
    };
    for (const Case& c : cases) {
        const SuiteGlance suite(glance(c.used, c.total, std::nullopt, 0));
        // The assertion ends the test before metrics[0] could be read from an empty list.
        ASSERT_EQ(suite.metrics.size(), 1u);
        EXPECT_EQ(suite.metrics[0].value, c.expected) << c.used << "/" << c.total;
    }
}

TEST(SuiteGlanceTest, CpuIsRoundedIntoZeroToHundred) {
    struct Case {
        double load, expected;
    };
    // 99.5 and 0.5 pin rounding up at the half, 250 is capped and -3 is raised to 0. A load of 0
    // is a known value, so its metric is still present.
    const Case cases[] = {{100.4, 100}, {250, 100}, {100, 100}, {99.5, 100}, {0.4, 0},
                          {0.5, 1},     {0, 0},     {-3, 0},    {57.49, 57}};
    for (const Case& c : cases) {
        const SuiteGlance suite(glance(0, 0, c.load, 0));
        ASSERT_EQ(suite.metrics.size(), 1u);
        EXPECT_EQ(suite.metrics[0].id, "cpu");
        EXPECT_EQ(suite.metrics[0].value, c.expected) << c.load;
    }
}

TEST(SuiteGlanceTest, FreeDiskInDecimalGigabytesWithOneDecimal) {
    struct Case {
        std::uint64_t free;
        double expected;
    };
    // 53'687'091'200 bytes is exactly 50 GiB yet must show as 53.7, which proves the division is
    // by 10^9. 12.36 goes up to 12.4, and a single byte shows as 0.0.
    const Case cases[] = {{999'999'999, 1.0},     {999'999, 0.0},         {1, 0.0},
                          {12'345'678'901, 12.3}, {12'360'000'000, 12.4}, {1'000'000'000'000, 1000.0},
                          {53'687'091'200, 53.7}};
    for (const Case& c : cases) {
        const SuiteGlance suite(glance(0, 0, std::nullopt, c.free));
        ASSERT_EQ(suite.metrics.size(), 1u) << "present whenever the byte count is not 0";
        EXPECT_EQ(suite.metrics[0].id, "disk");
        EXPECT_DOUBLE_EQ(suite.metrics[0].value, c.expected) << c.free;
    }
}

TEST(SuiteGlanceTest, OnlyMemoryCarriesThePressureLevel) {
    struct Case {
        MemoryPressure pressure;
        Level expected;
    };
    for (const Case& c : {Case{MemoryPressure::normal, Level::ok}, Case{MemoryPressure::warning, Level::notice},
                          Case{MemoryPressure::critical, Level::alert}}) {
        // All three sources are known here, so find() has an entry for each of the ids below.
        const SuiteGlance suite(glance(gib, 2 * gib, 10, 1'000'000'000, c.pressure));
        EXPECT_EQ(suite.level, c.expected);
        EXPECT_EQ(find(suite, "mem")->level, c.expected);
        EXPECT_EQ(find(suite, "cpu")->level, Level::ok);
        EXPECT_EQ(find(suite, "disk")->level, Level::ok);
    }
}

TEST(SuiteGlanceTest, LevelRawValuesMatchTheSuiteWords) {
    const std::pair<Level, const char*> words[] = {
        {Level::ok, "ok"}, {Level::notice, "notice"}, {Level::alert, "alert"}};
    for (const auto& [level, word] : words) {
        EXPECT_EQ(rawValue(level), word);
        EXPECT_EQ(suiteGlanceLevelFromRaw(word), level);
    }
    // "warning" is the word of MemoryPressure; the matching level here is spelled "notice", so the
    // word must not parse.
    EXPECT_EQ(suiteGlanceLevelFromRaw("warning"), std::nullopt);
}

}  // namespace
}  // namespace brenlix
