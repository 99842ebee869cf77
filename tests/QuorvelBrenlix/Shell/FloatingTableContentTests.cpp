/*
 * Checks the plain data behind the expanded floating table: header, tiles, chart, app rows and
 * health chips. floatingTableContent builds it all from an optional snapshot, a history and the
 * chosen metric, so no window is needed. The snapshot supplies the current texts and colours, the
 * history supplies the chart by way of floatingChart, and the metric picks the outlined tile, the
 * charted series and the ranking of the apps. Values that were not measured show as a dash or are
 * left out, not as zero.
 */
#include "QuorvelBrenlix/Floating/FloatingTableContent.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "QuorvelBrenlix/Views/ContentFixtures.h"

namespace brenlix::app {
namespace {

using testing::at;
using testing::GiB;

TEST(FloatingTableContent, BeforeTheFirstSnapshotOnlyHeaderAndFooter) {
    // The history already holds samples, yet the chart below must stay empty: without a snapshot
    // the table is measuring, whatever the history has.
    const FloatingTableContent c = floatingTableContent(std::nullopt, testing::history(10), AppMetric::memory);
    EXPECT_TRUE(c.measuring);
    EXPECT_EQ(c.title, "Quorvel Brenlix");
    EXPECT_EQ(c.subtitle, "Measuring\u2026");
    EXPECT_EQ(c.dot, palette::gray);
    EXPECT_TRUE(c.tiles.empty());
    EXPECT_TRUE(c.chart.points.empty());
    EXPECT_TRUE(c.apps.empty());
    EXPECT_TRUE(c.chips.empty());
    // The order counts, since the vectors are compared element by element and the buttons are laid
    // out in a row with Close last.
    const std::vector<FloatingIconButton> buttons{{"collapse", "chevron.left", "Collapse"},
                                                  {"options", "slider.horizontal.3", "Appearance"},
                                                  {"close", "xmark", "Close"}};
    EXPECT_EQ(c.buttons, buttons);
    const std::vector<FloatingFooterButton> footer{{"dashboard", "Dashboard", "chart.xyaxis.line", true},
                                                   {"cleanup", "Clean up", "sparkles", false}};
    EXPECT_EQ(c.footer, footer);
}

TEST(FloatingTableContent, HeaderFollowsThePressure) {
    struct Row {
        MemoryPressure pressure;
        const char* subtitle;
        Rgb dot;
    };
    const Row rows[] = {{MemoryPressure::normal, "Memory pressure normal", palette::green},
                        {MemoryPressure::warning, "Memory pressure elevated", palette::orange},
                        {MemoryPressure::critical, "Memory pressure critical", palette::red}};
    for (const Row& row : rows) {
        // Each row starts from a new snapshot and changes the pressure alone, so the subtitle and
        // the dot can only follow from that.
        MonitorSnapshot s = testing::snapshot();
        s.system.pressure = row.pressure;
        const FloatingTableContent c = floatingTableContent(s, MetricsHistory(), AppMetric::memory);
        EXPECT_FALSE(c.measuring);
        EXPECT_EQ(c.subtitle, row.subtitle);
        EXPECT_EQ(c.dot, row.dot) << row.subtitle;
    }
}

TEST(FloatingTableContent, TileTexts) {
    struct Row {
        const char* name;
        std::optional<double> cpu;
        std::uint64_t used, total, free;
        const char* memory;
        const char* memorySubtitle;
        const char* cpuText;
        const char* disk;
    };
    // Memory is counted in steps of 1024 and disk space in steps of 1000, though both are labelled
    // GB: 12 GiB reads "12.00 GB" and 245'300'000'000 bytes read "245.3 GB". CPU load is rounded
    // to whole percent, so 37.6 gives 38% and 0.4 gives 0%. A load that is missing or not a number
    // gives a dash, which keeps it apart from a true 0%.
    const Row rows[] = {
        {"typical", 37.6, 12 * GiB, 16 * GiB, 245'300'000'000ULL, "12.00 GB", "of 16.00 GB", "38%", "245.3 GB"},
        {"no CPU load yet", std::nullopt, 512ULL << 20, 8 * GiB, 9'400'000'000ULL, "512 MB", "of 8.00 GB", "\u2014",
         "9.4 GB"},
        {"full load", 100.0, 0, 0, 0, "0 KB", "of 0 KB", "100%", "0 B"},
        {"below a half percent", 0.4, 3 * GiB + (GiB / 4), 32 * GiB, 1'000'000'000'000ULL, "3.25 GB", "of 32.00 GB",
         "0%", "1.00 TB"},
        {"not a number", std::numeric_limits<double>::quiet_NaN(), GiB, 2 * GiB, 1, "1.00 GB", "of 2.00 GB", "\u2014",
         "1 B"},
    };
    for (const Row& row : rows) {
        MonitorSnapshot s = testing::snapshot();
        s.system.cpuLoad = row.cpu;
        s.system.memoryUsed = row.used;
        s.system.memoryTotal = row.total;
        s.system.diskFree = row.free;
        const auto tiles = floatingTableContent(s, MetricsHistory(), AppMetric::memory).tiles;
        // An assertion that stops the test, because the checks below index the tiles and rely on
        // the order memory, CPU, disk.
        ASSERT_EQ(tiles.size(), 3u);
        EXPECT_EQ(tiles[0].title, "Memory");
        EXPECT_EQ(tiles[0].value, row.memory) << row.name;
        EXPECT_EQ(tiles[0].subtitle, row.memorySubtitle) << row.name;
        EXPECT_EQ(tiles[1].title, "CPU");
        EXPECT_EQ(tiles[1].value, row.cpuText) << row.name;
        EXPECT_EQ(tiles[1].subtitle, "all cores");
        EXPECT_EQ(tiles[2].title, "Disk");
        EXPECT_EQ(tiles[2].value, row.disk) << row.name;
        EXPECT_EQ(tiles[2].subtitle, "free");
    }
}

TEST(FloatingTableContent, TheChosenTileIsTheOneOutlined) {
    for (AppMetric metric : allAppMetrics) {
        const auto tiles = floatingTableContent(testing::snapshot(), MetricsHistory(), metric).tiles;
        ASSERT_EQ(tiles.size(), 3u);
        // Checked on all three tiles, so a second outlined tile fails as surely as a missing one.
        for (const FloatingTile& tile : tiles) EXPECT_EQ(tile.selected, tile.metric == metric) << tile.title;
        // These names identify the tiles as controls and must stay the same whichever metric is
        // chosen.
        EXPECT_EQ(tiles[0].control, "tile-memory");
        EXPECT_EQ(tiles[1].control, "tile-cpu");
        EXPECT_EQ(tiles[2].control, "tile-disk");
    }
}

// Builds one history sample. The rates are optional because a sample may lack any of them, and the
// chart treats a missing value differently from zero.
HistoryPoint point(double seconds, std::uint64_t memory, std::optional<double> cpu, std::optional<double> read,
                   std::optional<double> write) {
    HistoryPoint p;
    p.date = at(seconds);
    p.memoryUsed = memory;
    p.cpuLoad = cpu;
    p.diskReadPerSecond = read;
    p.diskWritePerSecond = write;
    return p;
}

TEST(FloatingTableContent, ChartPerMetric) {
    MetricsHistory mixed(150);
    // The first sample has no rates yet; a write rate alone is no disk point.
    mixed.append(point(0, 4 * GiB, std::nullopt, std::nullopt, std::nullopt));
    // A read rate without a write rate still makes a disk point, with the write counted as
    // nothing: 3'000'000 bytes per second become 3 MB/s.
    mixed.append(point(2, 6 * GiB, 12.5, 3'000'000, std::nullopt));
    // This sample has neither a load nor a read rate, so it appears in the memory series only.
    mixed.append(point(4, 5 * GiB, std::nullopt, std::nullopt, 9'000'000));
    // Reads and writes are added: 1'000'000 + 1'500'000 bytes per second give 2.5 MB/s.
    mixed.append(point(6, 8 * GiB + GiB / 2, 64.4, 1'000'000, 1'500'000));
    const MetricsHistory empty(150);

    struct Row {
        const char* name;
        const MetricsHistory* history;
        AppMetric metric;
        std::vector<double> values;
        std::vector<double> seconds;
        double top;
        const char* label;
    };
    // The memory and disk scales run to 1.2 times the highest value, so a peak of 8.5 gives 10.2,
    // and never below 0.1, which keeps an empty chart from having a scale of zero height. CPU runs
    // to 100 whatever the load. The label names the highest value itself, not the top of the
    // scale.
    const Row rows[] = {
        {"memory in GiB", &mixed, AppMetric::memory, {4, 6, 5, 8.5}, {0, 2, 4, 6}, 1.2 * 8.5, "max 8.5 GB"},
        {"cpu leaves out points without a load", &mixed, AppMetric::cpu, {12.5, 64.4}, {2, 6}, 100, "max 64%"},
        {"disk leaves out points without a read rate",
         &mixed,
         AppMetric::disk,
         {3, 2.5},
         {2, 6},
         1.2 * 3,
         "max 3.0 MB/s"},
        {"empty memory", &empty, AppMetric::memory, {}, {}, 0.1, "max 0.0 GB"},
        {"empty cpu still runs to 100", &empty, AppMetric::cpu, {}, {}, 100, "max 0%"},
        {"empty disk", &empty, AppMetric::disk, {}, {}, 0.1, "max 0.0 MB/s"},
    };
    for (const Row& row : rows) {
        const FloatingChart chart = floatingChart(*row.history, row.metric);
        // The sizes must match before the loop indexes both lists; a sample that should have been
        // left out stops the test here.
        ASSERT_EQ(chart.points.size(), row.values.size()) << row.name;
        for (std::size_t i = 0; i < row.values.size(); ++i) {
            EXPECT_DOUBLE_EQ(chart.points[i].value, row.values[i]) << row.name << " #" << i;
            // The points keep the dates of their own samples, so a left-out sample leaves a gap in
            // time and the later ones do not move up.
            EXPECT_EQ(chart.points[i].date, at(row.seconds[i])) << row.name << " #" << i;
        }
        EXPECT_DOUBLE_EQ(chart.top, row.top) << row.name;
        EXPECT_EQ(chart.label, row.label) << row.name;
    }
}

TEST(FloatingTableContent, ChartScaleNeverBelowATenth) {
    MetricsHistory quiet(150);
    quiet.append(point(0, 0, 0.0, 0, 0));
    quiet.append(point(2, 0, 0.0, 50'000, 0));  // 0.05 MB/s: 1.2 x is still below 0.1
    EXPECT_DOUBLE_EQ(floatingChart(quiet, AppMetric::disk).top, 0.1);
    // The label is the peak of 0.05 rounded to one decimal, not the 0.1 of the scale: an empty
    // disk chart has the same scale but reads "max 0.0 MB/s".
    EXPECT_EQ(floatingChart(quiet, AppMetric::disk).label, "max 0.1 MB/s");
    EXPECT_DOUBLE_EQ(floatingChart(quiet, AppMetric::memory).top, 0.1);
    EXPECT_DOUBLE_EQ(floatingChart(quiet, AppMetric::cpu).top, 100);
}

TEST(FloatingTableContent, TheTableChartIsTheHistorysChart) {
    const MetricsHistory h = testing::history(20);
    // Compared for each metric, so the table cannot filter or scale the history in a way of its
    // own.
    for (AppMetric metric : allAppMetrics)
        EXPECT_EQ(floatingTableContent(testing::snapshot(), h, metric).chart, floatingChart(h, metric));
}

TEST(FloatingTableContent, AppRowsAreScaledAgainstTheTopApp) {
    MonitorSnapshot s = testing::snapshot();
    // Firefox leads by memory and code by CPU, so the two metrics must give different orders. The
    // last app has no CPU load and is given no process count, which covers the missing values.
    s.apps = {testing::app("Firefox", 4 * GiB, 5.0, 7, "/usr/share/applications/firefox.desktop"),
              testing::app("code", 2 * GiB, 40.0, 3), testing::app("bash", GiB, std::nullopt)};
    const FloatingTableContent memory = floatingTableContent(s, MetricsHistory(), AppMetric::memory);
    ASSERT_EQ(memory.apps.size(), 3u);
    // Kept in the unit of the metric, here bytes. Each bar is the app's own value divided by this
    // one: 2 / 4 = 0.5 for code and 1 / 4 = 0.25 for bash.
    EXPECT_DOUBLE_EQ(memory.maxValue, 4.0 * GiB);
    EXPECT_EQ(memory.apps[0].row.name, "Firefox");
    EXPECT_EQ(memory.apps[0].row.value, "4.00 GB");
    EXPECT_EQ(memory.apps[0].row.processCount, "7 processes");
    EXPECT_DOUBLE_EQ(memory.apps[0].row.fraction, 1.0);
    EXPECT_EQ(memory.apps[1].row.name, "code");
    EXPECT_DOUBLE_EQ(memory.apps[1].row.fraction, 0.5);  // half the footprint, half the bar
    EXPECT_DOUBLE_EQ(memory.apps[2].row.fraction, 0.25);
    // Without a count in the data the row has no process text at all, rather than "0 processes".
    EXPECT_EQ(memory.apps[2].row.processCount, std::nullopt);

    // By CPU the list is ranked again and scaled against its new first app.
    const FloatingTableContent cpu = floatingTableContent(s, MetricsHistory(), AppMetric::cpu);
    ASSERT_EQ(cpu.apps.size(), 3u);
    EXPECT_EQ(cpu.apps[0].app.name, "code");
    EXPECT_EQ(cpu.apps[0].row.value, "40.0%");
    EXPECT_DOUBLE_EQ(cpu.maxValue, 40.0);
    EXPECT_EQ(cpu.apps[1].app.name, "Firefox");
    // 5.0 against the 40.0 of the new first app.
    EXPECT_DOUBLE_EQ(cpu.apps[1].row.fraction, 0.125);
    // An app without a load sorts behind the measured ones and stays in the list, with a dash and
    // an empty bar.
    EXPECT_EQ(cpu.apps[2].row.value, "\u2014");
    EXPECT_DOUBLE_EQ(cpu.apps[2].row.fraction, 0.0);
}

TEST(FloatingTableContent, AtMostFiveApps) {
    MonitorSnapshot s = testing::snapshot();
    s.apps.clear();
    // Footprints fall from 8 GiB for app0 to 1 GiB for app7, so the five largest are app0 to app4
    // and the cut has to drop the small ones.
    for (int i = 0; i < 8; ++i) s.apps.push_back(testing::app("app" + std::to_string(i), GiB * (8 - i)));
    const auto c = floatingTableContent(s, MetricsHistory(), AppMetric::memory);
    ASSERT_EQ(c.apps.size(), 5u);
    EXPECT_EQ(c.apps.front().app.name, "app0");
    EXPECT_EQ(c.apps.back().app.name, "app4");

    s.apps.clear();
    const auto none = floatingTableContent(s, MetricsHistory(), AppMetric::disk);
    EXPECT_TRUE(none.apps.empty());
    // With no first app to scale against, the maximum is zero; code that divides by it has to
    // check for that first.
    EXPECT_DOUBLE_EQ(none.maxValue, 0);
}

TEST(FloatingTableContent, HealthChips) {
    struct Row {
        const char* name;
        std::optional<double> cpu;
        MemoryPressure pressure;
        std::uint64_t free;
        ThermalLevel thermal;
        std::vector<std::string> tooltips;
        std::vector<Rgb> colors;
    };
    // Four ratings, each with its own colour: Great is green, Good blue, Fair orange and Poor red.
    // The middle row mixes them, so chips that all took one shared rating would fail. Without a
    // CPU load that chip turns gray and its tooltip is the bare title, with no rating after it.
    const Row rows[] = {
        {"all well",
         10.0,
         MemoryPressure::normal,
         100 * GiB,
         ThermalLevel::nominal,
         {"Memory: Great", "CPU: Great", "Disk: Great", "Heat: Great"},
         {palette::green, palette::green, palette::green, palette::green}},
        {"no CPU load",
         std::nullopt,
         MemoryPressure::warning,
         30 * GiB,
         ThermalLevel::fair,
         {"Memory: Fair", "CPU", "Disk: Good", "Heat: Good"},
         {palette::orange, palette::gray, palette::blue, palette::blue}},
        {"struggling",
         95.0,
         MemoryPressure::critical,
         5 * GiB,
         ThermalLevel::critical,
         {"Memory: Poor", "CPU: Poor", "Disk: Poor", "Heat: Poor"},
         {palette::red, palette::red, palette::red, palette::red}},
    };
    for (const Row& row : rows) {
        MonitorSnapshot s = testing::snapshot();
        s.system.cpuLoad = row.cpu;
        s.system.pressure = row.pressure;
        // Swap is held at zero in every row, so that the pressure is the only memory value that
        // differs between them.
        s.system.swapUsed = 0;
        s.system.diskFree = row.free;
        s.system.thermal = row.thermal;
        const auto chips = floatingTableContent(s, MetricsHistory(), AppMetric::memory).chips;
        ASSERT_EQ(chips.size(), 4u);
        // The chips come in this fixed order, which the tooltips and colours in the rows above
        // follow by index.
        const char* titles[] = {"Memory", "CPU", "Disk", "Heat"};
        for (std::size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(chips[i].title, titles[i]);
            EXPECT_EQ(chips[i].tooltip, row.tooltips[i]) << row.name;
            EXPECT_EQ(chips[i].color, row.colors[i]) << row.name << " " << titles[i];
        }
        // The rating itself must be absent when there is no load; a gray chip that still carried
        // one would pass the colour check.
        EXPECT_EQ(chips[1].rating.has_value(), row.cpu.has_value()) << row.name;
    }
}

}  // namespace
}  // namespace brenlix::app
