// The plain content of the views, computed from model states.

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <ctime>
#include <limits>

#include "ContentFixtures.h"
#include "QuorvelBrenlix/Views/Content/ChartContent.h"
#include "QuorvelBrenlix/Views/Content/CleanupContent.h"
#include "QuorvelBrenlix/Views/Content/DashboardContent.h"
#include "QuorvelBrenlix/Views/Content/NumberText.h"
#include "QuorvelBrenlix/Views/Content/PieceContent.h"
#include "QuorvelBrenlix/Views/Content/PopoverContent.h"
#include "Support/ScopedEnvironment.h"

namespace brenlix::app {
namespace {

using namespace testing;

// Expected text wherever a figure is absent or not finite. The tests below reuse it for metrics,
// hero values, detail rows and item sizes, so a view that showed zero or an empty string for a
// missing reading would fail.
const std::string dash = "\u2014";

TEST(NumberText, FixedIsPrintfInTheCLocaleWhateverTheDesktopLocale) {
    // A comma locale, when the machine has one, must not change the texts.
    const char* previous = std::setlocale(LC_ALL, nullptr);
    // Copied into a string because the pointer setlocale returns refers to library storage that
    // later setlocale calls, such as those in the loop below, may overwrite.
    const std::string saved = previous ? previous : "C";
    for (const char* name : {"de_DE.UTF-8", "fr_FR.UTF-8", "C.UTF-8"}) std::setlocale(LC_ALL, name);
    // Exact halves go to the even neighbour, as printf does it: 0.5 gives "0" and 2.5 gives "2",
    // while 37.6 gives "38". The 1234567 case pins that no thousands separator appears.
    struct Case {
        double value;
        int precision;
        const char* text;
    } cases[] = {{12.34, 1, "12.3"}, {37.6, 0, "38"},      {1.26, 1, "1.3"},          {0.5, 0, "0"},
                 {2.5, 0, "2"},      {250.04, 1, "250.0"}, {1234567.0, 0, "1234567"}, {0, 1, "0.0"}};
    for (const auto& c : cases) EXPECT_EQ(text::fixed(c.value, c.precision), c.text) << c.value;
    // NaN and infinity become the dash at either precision, so printf's own "nan" or "inf" never
    // reaches a view through this function.
    EXPECT_EQ(text::fixed(std::numeric_limits<double>::quiet_NaN(), 1), dash);
    EXPECT_EQ(text::fixed(std::numeric_limits<double>::infinity(), 0), dash);
    EXPECT_EQ(text::decimal(std::int64_t{-12}), "-12");
    // The largest 64-bit unsigned value, 2^64 - 1. If it passed through a signed type on the way
    // it would print as "-1".
    EXPECT_EQ(text::decimal(std::uint64_t{18446744073709551615ULL}), "18446744073709551615");
    // The locale belongs to the whole process, so it has to go back before other tests run. The
    // checks above are EXPECT and not ASSERT, which means a failed one does not leave the function
    // before this line.
    std::setlocale(LC_ALL, saved.c_str());
}

// Every count text reads in the singular for exactly one.
TEST(CountTexts, OneIsSingularEveryOtherCountPlural) {
    // Zero takes the plural, and so does -1 below: the singular depends on the value being exactly
    // 1, not on its size without the sign.
    EXPECT_EQ(text::count(0, "item", "items"), "0 items");
    EXPECT_EQ(text::count(-1, "item", "items"), "-1 items");
    // One n drives every counter in a pass, and each string is the text expected from one content
    // function for that n. An empty processes field stands for "no count shown".
    struct Row {
        int n;
        std::string hidden, summary, cores, processes, caches, unreadable, clean;
    };
    // 11 is there because it ends in the digit 1 and still needs the plural. The cleaning sizes
    // follow from 1000 bytes per item, so n items read as n KB.
    const std::vector<Row> rows = {
        {1, "1 system process hidden", "1 process in 1 app", "1 core", "", "1 cache that rebuilds itself",
         "1 folder could not be read \u2014 sizes above exclude it.", "Clean 1 item \u00b7 1 KB"},
        {2, "2 system processes hidden", "2 processes in 2 apps", "2 cores", "2 processes",
         "2 caches that rebuild themselves", "2 folders could not be read \u2014 sizes above exclude them.",
         "Clean 2 items \u00b7 2 KB"},
        {11, "11 system processes hidden", "11 processes in 11 apps", "11 cores", "11 processes",
         "11 caches that rebuild themselves", "11 folders could not be read \u2014 sizes above exclude them.",
         "Clean 11 items \u00b7 11 KB"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.n);
        // Both states are built afresh in each pass, so apps, caches and selections of one row
        // cannot add to the counts of the next.
        MonitorSnapshot s = snapshot();
        s.hiddenProcessCount = row.n;
        s.readableProcessCount = row.n;
        s.apps.clear();
        // Each of the n groups also holds n processes, which separates two counts: for n = 2 the
        // groups add up to 4, yet the summary must say "2 processes in 2 apps", taken from
        // readableProcessCount.
        for (int i = 0; i < row.n; ++i) s.apps.push_back(app("a" + std::to_string(i), GiB, std::nullopt, row.n));
        EXPECT_EQ(popoverContent(s, AppMetric::memory, false, false, "").hiddenNote, row.hidden);
        const TopAppsContent top = topAppsContent(s, AppMetric::memory);
        EXPECT_EQ(top.hiddenNote, "\u00b7 " + row.hidden);
        EXPECT_EQ(top.summary, row.summary);
        EXPECT_EQ(dashboardHero(s.system, row.n).heroes[1].detail, row.cores);
        const auto processes = appRow(s.apps[0], AppMetric::memory, double(GiB)).processCount;
        EXPECT_EQ(processes.value_or(""), row.processes);  // one process: no count at all

        CleanupViewState c;
        c.phase = CleanupPhase::measured;
        c.measure = MeasureResult{};
        c.measure->totalBytes = 500'000'000'000ULL;
        for (int i = 0; i < row.n; ++i) {
            const std::string id = "c" + std::to_string(i);
            c.measure->regenerable.push_back(item(id, "Cache " + id, 1000, "/home/al/.cache/" + id));
            // The id must match the listed item, because the clean button counts only selected ids
            // that are still in the lists.
            c.selected.insert(id);
            // The last number is the folder's count of unreadable entries. With 1 in each of n
            // folders the note has to add up to n.
            c.homeUsage.push_back({id, "/home/al/" + id, 1000, 1});
        }
        const MeasureCardContent measure = measureCard(c);
        EXPECT_EQ(measure.heroes[1].detail, row.caches);
        EXPECT_EQ(measure.unreadableNote, row.unreadable);
        EXPECT_EQ(runBar(c).cleanTitle, row.clean);
    }
}

TEST(AppMetricDisplay, ValuesPerMetric) {
    // Memory uses binary steps: 512 * 1048576 bytes read "512 MB", and 1342177280 bytes, which is
    // 1.25 * 2^30, read "1.25 GB". The disk rates further down use decimal steps, so 2'000'000 is
    // "2 MB/s".
    AppGroup g = app("x", 0);
    EXPECT_EQ(appMetricDisplay(AppMetric::memory, g), "0 KB");
    g.footprint = 512 * 1048576ULL;
    EXPECT_EQ(appMetricDisplay(AppMetric::memory, g), "512 MB");
    g.footprint = 1342177280ULL;
    EXPECT_EQ(appMetricDisplay(AppMetric::memory, g), "1.25 GB");

    // No CPU reading yet gives the dash, while a measured zero two lines on gives "0.0%". Keep the
    // two apart: the first means unknown, the second idle.
    EXPECT_EQ(appMetricDisplay(AppMetric::cpu, g), dash);
    g.cpuPercent = 0;
    EXPECT_EQ(appMetricDisplay(AppMetric::cpu, g), "0.0%");
    // Values above 100 are shown as they are, with no clamp to 100.
    g.cpuPercent = 250.04;
    EXPECT_EQ(appMetricDisplay(AppMetric::cpu, g), "250.0%");
    g.cpuPercent = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(appMetricDisplay(AppMetric::cpu, g), dash);

    EXPECT_EQ(appMetricDisplay(AppMetric::disk, g), dash);
    // Setting the write rate alone is enough to turn the dash into a figure. Two zero rates,
    // further down, are a real reading and give "0 B/s".
    g.diskWritePerSecond = 2'000'000;
    EXPECT_EQ(appMetricDisplay(AppMetric::disk, g), "2 MB/s");
    g.diskWritePerSecond = 0;
    g.diskReadPerSecond = 0;
    EXPECT_EQ(appMetricDisplay(AppMetric::disk, g), "0 B/s");
}

TEST(BarFraction, ZeroOrBrokenScalesAreEmptyNeverNaN) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The result stays between 0 and 1. 20 of 10 is cut to 1, and a scale that is zero, negative,
    // NaN or infinite gives 0, so 0 of 0 does not become the NaN that plain division would
    // produce.
    struct Case {
        double value, max, fraction;
    } cases[] = {{5, 10, 0.5}, {20, 10, 1},  {0, 0, 0},   {5, 0, 0},
                 {5, -1, 0},   {nan, 10, 0}, {5, nan, 0}, {5, std::numeric_limits<double>::infinity(), 0}};
    for (const auto& c : cases) {
        const double f = barFraction(c.value, c.max);
        // The comparison below would fail for NaN too, since NaN equals nothing, but this check
        // names the cause.
        EXPECT_FALSE(std::isnan(f));
        EXPECT_DOUBLE_EQ(f, c.fraction) << c.value << " of " << c.max;
    }
}

TEST(PressurePill, EachLevelHasItsWordsAndColour) {
    EXPECT_EQ(pressurePill(MemoryPressure::normal), (PressurePillContent{"Memory pressure normal", palette::green}));
    EXPECT_EQ(pressurePill(MemoryPressure::warning),
              (PressurePillContent{"Memory pressure elevated", palette::orange}));
    EXPECT_EQ(pressurePill(MemoryPressure::critical), (PressurePillContent{"Memory pressure critical", palette::red}));
}

TEST(AppRow, CountsValuesTooltipAndQuitOffer) {
    // A group with a single process and no desktop entry: no process count, no quit offer, and a
    // tooltip that says how to end it instead. With no CPU value and a scale of 0, the row still
    // gets a dash and an empty bar.
    const AppGroup one = app("bash", 5'000'000, std::nullopt, 1);
    const AppRowContent r1 = appRow(one, AppMetric::cpu, 0);
    EXPECT_FALSE(r1.processCount);
    EXPECT_EQ(r1.value, dash);
    EXPECT_EQ(r1.fraction, 0);
    EXPECT_EQ(r1.tooltip, "Quit it from the app or terminal that started it.");
    EXPECT_FALSE(r1.mayOfferQuit);

    // Uses 2 GiB against a scale of 1 GiB, so the raw fraction would be 2. Having a desktop entry
    // is what clears the tooltip and allows the quit offer.
    const AppGroup two = app("Firefox", 2 * GiB, 50, 2, "/usr/share/applications/firefox.desktop");
    const AppRowContent r2 = appRow(two, AppMetric::memory, double(GiB));
    EXPECT_EQ(r2.processCount, "2 processes");
    EXPECT_EQ(r2.fraction, 1);  // never longer than full
    EXPECT_EQ(r2.tooltip, "");
    EXPECT_TRUE(r2.mayOfferQuit);

    // appRow can only say that a quit may be offered. This second decision also needs the pid
    // found for the app and, as last argument, the program's own pid; the refusals below cover a
    // match between the two, no pid, and no desktop entry.
    EXPECT_TRUE(rowOffersQuit(two, 4242, 1));
    EXPECT_FALSE(rowOffersQuit(two, 1, 1));             // the program itself
    EXPECT_FALSE(rowOffersQuit(two, std::nullopt, 1));  // not running
    EXPECT_FALSE(rowOffersQuit(one, 4242, 1));          // no entry

    const QuitDialogContent d = quitDialog(two);
    EXPECT_EQ(d.title, "Quit Firefox?");
    EXPECT_EQ(d.message,
              "Firefox is using 2.00 GB. It will be asked to quit normally, like choosing Quit from its menu, and may "
              "ask you to save your work.");
    EXPECT_EQ(d.confirm, "Quit Firefox");
    EXPECT_EQ(d.cancel, "Cancel");
}

TEST(Popover, WithoutASnapshotOnlyTheFrameAndButtons) {
    // The button state comes from the two flags and the shortcut text, not from the snapshot, so
    // it has to be complete even when there is nothing to show yet.
    const PopoverContent c = popoverContent(std::nullopt, AppMetric::memory, false, false, "Ctrl+Alt+M");
    EXPECT_FALSE(c.hasSnapshot);
    EXPECT_FALSE(c.pill);
    EXPECT_TRUE(c.heroes.empty());
    EXPECT_EQ(c.pipSymbol, "pip");
    EXPECT_TRUE(c.pipEnabled);
    EXPECT_EQ(c.pipTooltip, "Floating monitor (Ctrl+Alt+M)");
    EXPECT_FALSE(c.suiteNote);
}

TEST(Popover, HeroesHeavyLineRowsAndNote) {
    MonitorSnapshot s = snapshot();
    // Rounded to a whole number this reads "100", so a load just under full may show as full.
    s.system.cpuLoad = 99.6;
    // The fields are pid, name, memory, parent pid and parent name. Java has no parent name, so
    // the line falls back to "pid 77"; node has one and shows "init". Of the two processes only
    // java is mentioned.
    s.heavyProcesses = {{1, "java", 9 * GiB, 77, std::nullopt}, {2, "node", 8 * GiB + 1, 1, "init"}};
    const PopoverContent c = popoverContent(s, AppMetric::memory, true, false, "Ctrl+Alt+M");
    // ASSERT, because the lines below index into the vector and would read past its end if it were
    // shorter.
    ASSERT_EQ(c.heroes.size(), 3u);
    EXPECT_EQ(c.heroes[0], (MiniHeroContent{"12.00", "GB", "Memory used"}));
    EXPECT_EQ(c.heroes[1], (MiniHeroContent{"100", "%", "CPU load"}));
    EXPECT_EQ(c.heroes[2], (MiniHeroContent{"245.3", "GB", "Free disk"}));
    EXPECT_EQ(c.heavyLine, "java uses 9.00 GB \u2014 started by pid 77.");
    EXPECT_EQ(c.pipSymbol, "pip.fill");
    ASSERT_EQ(c.apps.size(), 3u);
    EXPECT_EQ(c.apps[0].name, "Firefox");
    // The bar scale is the largest value of the chosen metric in the list, here 3 GiB, and each
    // row's fraction is measured against it.
    EXPECT_DOUBLE_EQ(c.maxValue, double(3 * GiB));
    EXPECT_EQ(c.hiddenNote, "3 system processes hidden");

    // A missing load must keep its hero in place with a dash and the "%" unit, so the three
    // figures do not shift.
    s.system.cpuLoad.reset();
    s.heavyProcesses = {{2, "node", 8 * GiB + 1, 1, "init"}};
    s.hiddenProcessCount = 1;
    // The same apps are asked for by CPU, and "code" now leads instead of Firefox. The content
    // does its own ranking for the metric and does not rely on the snapshot's order.
    const PopoverContent d = popoverContent(s, AppMetric::cpu, false, true, "Ctrl+Alt+M");
    EXPECT_EQ(d.heroes[1], (MiniHeroContent{dash, "%", "CPU load"}));
    EXPECT_EQ(d.heavyLine, "node uses 8.00 GB \u2014 started by init.");
    EXPECT_EQ(d.apps[0].name, "code");  // re-ranked by CPU
    EXPECT_EQ(d.hiddenNote, "1 system process hidden");
    // The fourth argument says that the suite's bar takes over: the button goes dead, and the same
    // sentence replaces the shortcut in the tooltip and appears as the note.
    EXPECT_FALSE(d.pipEnabled);
    EXPECT_EQ(d.pipTooltip, "Replaced by the suite's floating bar");
    EXPECT_EQ(d.suiteNote, "Replaced by the suite's floating bar");

    s.heavyProcesses.clear();
    // At zero the note is left out altogether; it does not read "0 system processes hidden".
    s.hiddenProcessCount = 0;
    // All-zero values give a scale of 0, which barFraction turns into empty bars and not into a
    // division by zero.
    for (auto& a : s.apps) a.cpuPercent = 0;
    const PopoverContent e = popoverContent(s, AppMetric::cpu, false, false, "Ctrl+Alt+M");
    EXPECT_FALSE(e.heavyLine);
    EXPECT_FALSE(e.hiddenNote);
    EXPECT_EQ(e.maxValue, 0);  // every row a stub
}

TEST(Popover, TopFiveOnlyAndAnEmptyList) {
    MonitorSnapshot s = snapshot();
    s.apps.clear();
    EXPECT_TRUE(popoverContent(s, AppMetric::memory, false, false, "").apps.empty());
    EXPECT_EQ(popoverContent(s, AppMetric::memory, false, false, "").maxValue, 0);
    // Twelve apps from 20 GiB down to 9 GiB, more than the popover lists, to show the cut at five.
    for (int i = 0; i < 12; ++i) s.apps.push_back(app("a" + std::to_string(i), GiB * (20 - i)));
    EXPECT_EQ(popoverContent(s, AppMetric::memory, false, false, "").apps.size(), 5u);
}

TEST(Chart, ValueAxisTopRules) {
    ChartContent empty{"Memory", {{"A", palette::accent, {}}}, ChartValueFormat::gigabytes, std::nullopt};
    // Without points the top is still 1, so the axis has a height to divide by.
    EXPECT_EQ(chartTop(empty), 1.0);
    ChartContent half = empty;
    // 0.5 * 1.15 is 0.575, which is above 0.5, so the next round figure is 1.
    half.series[0].points = {{at(0), 0, 0.5}};
    EXPECT_EQ(chartTop(half), 1.0);
    ChartContent ten = empty;
    ten.series[0].points = {{at(0), 0, 10}, {at(2), 0, 4}};
    // 1.15 times the largest value, up to a round figure (11.5 before).
    EXPECT_DOUBLE_EQ(chartTop(ten), 20);
    // A fixed maximum wins over the data: the axis ends at 100 although the largest point is 10.
    ten.yMax = 100;
    EXPECT_EQ(chartTop(ten), 100);
    // No installed memory known: the axis follows the data instead of collapsing.
    ten.yMax = 0;
    EXPECT_DOUBLE_EQ(chartTop(ten), 20);
    // Marks sit at zero, half and top. The half is dropped when the chart's format cannot write it
    // exactly, as the table in the next test shows.
    EXPECT_EQ(chartValueTicks(half), (std::vector<double>{0, 0.5, 1.0}));
}

// The data-following axis ends on 1, 2, 2.5 or 5 times a power of ten, and
// every mark reads exactly in the chart's format.
TEST(Chart, ValueAxisEndsOnRoundFigures) {
    struct Row {
        double largest;
        double top;
        std::vector<std::string> labels;  // MB/s marks, bottom up
    };
    // Each top is the largest value times 1.15, raised to the next round figure. For the two rows
    // without a worked number, 20 gives 23 and then 25, and 3e9 gives 3.45e9 and then 5e9.
    const std::vector<Row> rows = {
        {0, 1, {"0.0 MB/s", "0.5 MB/s", "1.0 MB/s"}},
        {0.86, 1, {"0.0 MB/s", "0.5 MB/s", "1.0 MB/s"}},           // 0.989
        {0.9, 2, {"0.0 MB/s", "1.0 MB/s", "2.0 MB/s"}},            // 1.035
        {1.9, 2.5, {"0.0 MB/s", "2.5 MB/s"}},                      // 2.185; a half of 1.25 is not written
        {2.17, 2.5, {"0.0 MB/s", "2.5 MB/s"}},                     // 2.4955
        {4, 5, {"0.0 MB/s", "2.5 MB/s", "5.0 MB/s"}},              // 4.6
        {8.6, 10, {"0.0 MB/s", "5.0 MB/s", "10.0 MB/s"}},          // 9.89
        {8.7, 20, {"0.0 MB/s", "10.0 MB/s", "20.0 MB/s"}},         // 10.005 is above 10: the next figure
        {572.4, 1000, {"0.0 MB/s", "500.0 MB/s", "1000.0 MB/s"}},  // was 658.3 MB/s
        {20, 25, {"0.0 MB/s", "12.5 MB/s", "25.0 MB/s"}},
        {3e9, 5e9, {"0.0 MB/s", "2500000000.0 MB/s", "5000000000.0 MB/s"}},
    };
    for (const Row& row : rows) {
        ChartContent c{"Disk activity",
                       {{"Read", palette::accent, {{at(0), 0, row.largest}}}},
                       ChartValueFormat::megabytesPerSecond,
                       std::nullopt};
        SCOPED_TRACE(row.largest);
        EXPECT_DOUBLE_EQ(chartTop(c), row.top);
        std::vector<std::string> labels;
        // The ticks go through the same formatter the readout uses, so this checks the written
        // marks and not only their values. 12.5 survives one decimal, 1.25 would not.
        for (double tick : chartValueTicks(c)) labels.push_back(formatChartValue(c.format, tick));
        EXPECT_EQ(labels, row.labels);
    }
    // Input that cannot set a scale, NaN here and a negative number below, falls back to 1.
    EXPECT_EQ(niceCeiling(std::nan("")), 1.0);
    EXPECT_EQ(niceCeiling(-3), 1.0);
    // The steps also work below one: 0.003 goes to 5 times 10^-3.
    EXPECT_DOUBLE_EQ(niceCeiling(0.003), 0.005);
    // A value already on a round figure stays there. One more, 251, passes 2.5 * 100 and has to go
    // to 5 * 100.
    EXPECT_DOUBLE_EQ(niceCeiling(250), 250);
    EXPECT_DOUBLE_EQ(niceCeiling(251), 500);
    // The memory axis ends on the whole gigabyte above what the kernel reports.
    for (const auto& [total, top] : std::vector<std::pair<std::uint64_t, double>>{{16ULL << 30, 16},
                                                                                  {(16ULL << 30) - (480ULL << 20), 16},
                                                                                  {(2ULL << 30) - 1, 2},
                                                                                  {(8ULL << 30) + (1ULL << 20), 9}}) {
        // The history is empty on purpose: the top comes from the snapshot's installed memory
        // alone. 16 GiB less 480 MiB is about 15.53 and gives 16, while 8 GiB plus 1 MiB gives 9.
        // No 1.15 headroom is added here.
        MonitorSnapshot s = snapshot();
        s.system.memoryTotal = total;
        EXPECT_EQ(memoryChart(MetricsHistory(150), s).yMax, top) << total;
    }
}

TEST(Chart, ReadoutNewestNearestAndBandHeight) {
    // A point is date, low, high. The readout gives the height between the two, so the band from
    // 3.0 to 7.5 reads 4.5, while a line with low 0 reads its own value.
    ChartContent c{"Disk activity",
                   {{"Read", palette::accent, {{at(0), 0, 1}, {at(2), 0, 2}, {at(4), 0, 7.5}}},
                    {"Band", palette::secondary, {{at(0), 3.0, 7.5}}},
                    {"Empty", palette::red, {}}},
                   ChartValueFormat::megabytesPerSecond,
                   std::nullopt};
    // With no selection each series reports its newest point, here 7.5 for Read.
    auto items = chartReadout(c, std::nullopt);
    ASSERT_EQ(items.size(), 2u);  // no item for a series without points
    EXPECT_EQ(items[0].text, "Read 7.5 MB/s");
    EXPECT_EQ(items[1].text, "Band 4.5 MB/s");
    // 1.2 is 0.8 s from the point at 2 and 1.2 s from the point at 0, so the later one is nearer.
    EXPECT_EQ(pointIn(c.series[0], at(1.2))->date, at(2));
    EXPECT_EQ(pointIn(c.series[0], at(1.0))->date, at(0));  // halfway: the earlier
    EXPECT_EQ(pointIn(c.series[0], at(0.9))->date, at(0));
    EXPECT_EQ(chartReadout(c, at(0.4))[0].text, "Read 1.0 MB/s");
    // A series without points yields an empty result, which callers must test before they
    // dereference it.
    EXPECT_FALSE(pointIn(c.series[2], at(0)));
}

// The hover readout names the hovered point's time, in local time as the
// time axis writes it; without a selection it names none.
TEST(Chart, ReadoutNamesTheHoveredPointsTime) {
    ChartContent c{"Disk activity",
                   {{"Empty", palette::red, {}},
                    {"Read", palette::accent, {{at(0), 0, 1}, {at(2), 0, 2}, {at(3604), 0, 7.5}}},
                    {"Write", palette::secondary, {{at(0), 0, 1}}}},
                   ChartValueFormat::megabytesPerSecond,
                   std::nullopt};
    {
        // The C library keeps the zone it last read, so tzset has to follow each change of TZ. The
        // inner block ends the guard's lifetime before the second tzset, which then reads the
        // variable again for later tests.
        quorvel::testing::ScopedEnvironment tz("TZ", "XYZ-5:30");  // 5 h 30 min east of UTC, no zone files needed
        ::tzset();
        // at(0) is 08:00:00 UTC.
        EXPECT_FALSE(chartReadoutTime(c, std::nullopt));
        EXPECT_EQ(chartReadoutTime(c, at(1.2)), "13:30:02");  // the nearest point of the first series with one
        EXPECT_EQ(chartReadoutTime(c, at(0.4)), "13:30:00");
        // A time past the end takes the last point. That one lies 3604 s after at(0), so 13:30:00
        // becomes 14:30:04.
        EXPECT_EQ(chartReadoutTime(c, at(9000)), "14:30:04");
        // Replaces all series with one that has no points: even with a selection there is then no
        // time to name.
        c.series = {{"Empty", palette::red, {}}};
        EXPECT_FALSE(chartReadoutTime(c, at(0)));
    }
    ::tzset();
}

TEST(Chart, TimeAxisIsSaneForNoneOneAndEqualDates) {
    ChartContent c{"CPU load", {{"Load", palette::accent, {}}}, ChartValueFormat::percent, 100.0};
    const WallTime now = at(1000);
    // With nothing to plot the axis covers the five minutes up to now, so it never has zero width.
    EXPECT_EQ(chartTimeRange(c, now), (TimeRange{now - std::chrono::minutes(5), now}));
    c.series[0].points = {{at(10), 0, 5}};
    // A single date is widened on both sides. The range follows the point at 10 s and not now at
    // 1000 s, so the point falls inside the plot.
    TimeRange one = chartTimeRange(c, now);
    EXPECT_LT(one.from, at(10));
    EXPECT_GT(one.to, at(10));
    c.series[0].points = {{at(10), 0, 5}, {at(10), 0, 6}};
    // Two points with the same date must give exactly the range of one, since their span is zero
    // as well.
    EXPECT_EQ(chartTimeRange(c, now), one);
    c.series[0].points = {{at(10), 0, 5}, {at(20), 0, 6}};
    // A span of ten seconds is taken as it is, from first to last point, with no padding.
    EXPECT_EQ(chartTimeRange(c, now), (TimeRange{at(10), at(20)}));
    // Two samples a moment apart: a minute around them, not four marks of one second.
    c.series[0].points = {{at(10), 0, 5}, {at(10) + std::chrono::milliseconds(400), 0, 6}};
    const TimeRange close = chartTimeRange(c, now);
    EXPECT_EQ(close.to - close.from, std::chrono::seconds(60));
    EXPECT_LT(close.from, at(10));
    EXPECT_GT(close.to, at(10) + std::chrono::milliseconds(400));
}

TEST(Chart, DashboardChartsOverAFullHistory) {
    // One point more than the history holds, so the oldest is dropped. That oldest point is the
    // one without a CPU value, which is why the full CPU series below still has 150 points.
    const MetricsHistory h = history(151);  // keeps 150
    ASSERT_EQ(h.points().size(), 150u);
    const MonitorSnapshot s = snapshot();
    const ChartContent memory = memoryChart(h, s);
    ASSERT_EQ(memory.series.size(), 2u);
    EXPECT_EQ(memory.series[0].id, "Compressed");
    EXPECT_EQ(memory.series[1].id, "App & wired");
    EXPECT_EQ(memory.series[0].points.size(), 150u);
    EXPECT_EQ(memory.series[1].points.size(), 150u);
    EXPECT_EQ(memory.yMax, 16.0);
    EXPECT_EQ(memory.series[1].points[0].low, memory.series[0].points[0].high);  // stacked
    // Without a snapshot the installed memory is unknown, so no maximum is set and the axis
    // follows the data.
    EXPECT_FALSE(memoryChart(h, std::nullopt).yMax);

    const ChartContent cpu = cpuChart(h);
    EXPECT_EQ(cpu.yMax, 100.0);
    EXPECT_EQ(cpu.series[0].points.size(), 150u);  // the first point (no CPU) slid out
    // Ten points fit, so the first one stays. Lacking CPU and disk rates, it is skipped by those
    // two charts, which show 9, while the memory chart shows all 10.
    MetricsHistory fresh = history(10);
    EXPECT_EQ(cpuChart(fresh).series[0].points.size(), 9u);  // absent values left out
    EXPECT_EQ(diskChart(fresh).series[0].points.size(), 9u);
    EXPECT_EQ(memoryChart(fresh, std::nullopt).series[0].points.size(), 10u);

    EXPECT_EQ(formatChartValue(ChartValueFormat::gigabytes, 12.34), "12.3 GB");
    EXPECT_EQ(formatChartValue(ChartValueFormat::percent, 37.6), "38%");
    EXPECT_EQ(formatChartValue(ChartValueFormat::megabytesPerSecond, 1.26), "1.3 MB/s");
}

TEST(Chart, AppAndWiredBandNeverInverts) {
    MetricsHistory h(150);
    HistoryPoint p;
    p.date = at(0);
    // The upper band runs from the compressed amount up to the used amount. Here that would be
    // from 3 GiB down to 1 GiB, so the band has to collapse to zero height instead, and its
    // readout says "0.0 GB".
    p.memoryUsed = 1 * GiB;
    p.memoryCompressed = 3 * GiB;  // a sample that reports more compressed than used
    h.append(p);
    const ChartContent c = memoryChart(h, std::nullopt);
    const ChartPoint band = c.series[1].points[0];
    EXPECT_GE(band.high, band.low);
    EXPECT_EQ(chartReadout(c, std::nullopt)[1].text, "App & wired 0.0 GB");
}

TEST(Dashboard, HeaderFollowsSnapshotAndOwnIcon) {
    // Title and subtitle need no snapshot; only the pill does. The second argument decides
    // separately on Settings and Quit: true leaves them out, false shows them.
    const DashboardHeader none = dashboardHeader(std::nullopt, true);
    EXPECT_EQ(none.title, "Your computer, right now");
    EXPECT_EQ(none.subtitle, "Live every 2 seconds \u00b7 last 5 minutes kept in memory");
    EXPECT_FALSE(none.pill);
    EXPECT_FALSE(none.showsSettingsAndQuit);
    const DashboardHeader some = dashboardHeader(snapshot(), false);
    EXPECT_EQ(some.pill->text, "Memory pressure normal");
    EXPECT_TRUE(some.showsSettingsAndQuit);
}

TEST(Dashboard, HeroFiguresAndDetails) {
    SystemStats s = snapshot().system;
    s.gpuUtilization = 41.6;
    s.thermal = ThermalLevel::serious;
    // The second argument is the core count that becomes the CPU hero's detail. The memory total
    // and the disk total come from the stats themselves.
    DashboardHero h = dashboardHero(s, 8);
    ASSERT_EQ(h.heroes.size(), 4u);
    EXPECT_EQ(h.heroes[0], (HeroContent{"Memory used", "12.00", "GB", "of 16.00 GB", palette::accent}));
    EXPECT_EQ(h.heroes[1], (HeroContent{"CPU load", "38", "%", "8 cores", palette::accent}));
    EXPECT_EQ(h.heroes[2], (HeroContent{"Free disk", "245.3", "GB", "of 500.0 GB", palette::secondary}));
    // Zero swap gets its own detail text. Any of it in use switches to "Memory spilled to disk",
    // as checked further down with 1.5 GiB.
    EXPECT_EQ(h.heroes[3], (HeroContent{"Swap", "0", "KB", "Nothing swapped", palette::secondary}));
    const std::vector<DetailStatContent> details{
        {"Compressed", "2.00 GB"}, {"Wired", "3.00 GB"},    {"GPU", "42%"},
        {"Thermal", "Serious"},    {"Disk read", "1 MB/s"}, {"Disk write", "0 B/s"}};
    EXPECT_EQ(h.details, details);

    // Absent readings must leave their rows in place with a dash; the checks by index below would
    // fail if a row were dropped.
    s.cpuLoad.reset();
    s.gpuUtilization.reset();
    s.diskReadPerSecond.reset();
    s.diskWritePerSecond.reset();
    // Evaluated from left to right, so it is exactly 1.5 GiB. Writing 3 / 2 first would divide
    // integers and give 1 GiB.
    s.swapUsed = 3 * GiB / 2;
    h = dashboardHero(s, 1);
    EXPECT_EQ(h.heroes[1].value, dash);
    EXPECT_EQ(h.heroes[1].unit, "%");
    EXPECT_EQ(h.heroes[3].value, "1.50");
    EXPECT_EQ(h.heroes[3].detail, "Memory spilled to disk");
    EXPECT_EQ(h.details[2].value, dash);
    EXPECT_EQ(h.details[4].value, dash);
    EXPECT_EQ(h.details[5].value, dash);
    EXPECT_EQ(thermalWord(ThermalLevel::nominal), "Nominal");
    EXPECT_EQ(thermalWord(ThermalLevel::critical), "Critical");
}

TEST(Dashboard, HealthRowsWordsColoursAndMeasuring) {
    // The second rating is left out: its row must still appear, without a rating and with the
    // measuring text, so the list always has four rows here.
    const auto rows = healthRows(HealthRating(Rating::great, std::nullopt, Rating::fair, Rating::poor));
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].title, "Memory headroom");
    EXPECT_EQ(rows[0].explanation, "Pressure and swap");
    EXPECT_EQ(rows[0].word, "Great");
    EXPECT_EQ(rows[0].color, palette::green);
    EXPECT_EQ(rows[1].title, "CPU headroom");
    EXPECT_FALSE(rows[1].rating);
    EXPECT_EQ(rows[1].word, "Measuring\u2026");
    EXPECT_EQ(rows[2].word, "Fair");
    EXPECT_EQ(rows[2].color, palette::orange);
    EXPECT_EQ(rows[3].explanation, "Is the computer throttling?");
    EXPECT_EQ(rows[3].word, "Poor");
    EXPECT_EQ(rows[3].color, palette::red);
    // Good is the one rating the first list does not contain; its colour is blue, apart from the
    // green of Great.
    EXPECT_EQ(healthRows(HealthRating(Rating::good, Rating::good, Rating::good, Rating::good))[1].color, palette::blue);
}

TEST(Dashboard, TopAppsTenOfManyAndTheSummary) {
    MonitorSnapshot s = snapshot();
    s.apps.clear();
    // Memory falls from a0 to a24 while CPU rises, so the two metrics rank the apps in opposite
    // order. By CPU a24 leads with 24, and that value is also the bar scale.
    for (int i = 0; i < 25; ++i) s.apps.push_back(app("a" + std::to_string(i), GiB * (30 - i), double(i)));
    s.hiddenProcessCount = 1;
    TopAppsContent c = topAppsContent(s, AppMetric::memory);
    EXPECT_EQ(c.apps.size(), 10u);
    // 412 is the process count carried by the snapshot. It stays the same in the empty case below,
    // where no groups are left to add up.
    EXPECT_EQ(c.summary, "412 processes in 25 apps");
    EXPECT_EQ(c.hiddenNote, "\u00b7 1 system process hidden");
    EXPECT_EQ(c.hint, "Hover an app to quit it");
    c = topAppsContent(s, AppMetric::cpu);
    EXPECT_EQ(c.apps.front().name, "a24");
    EXPECT_DOUBLE_EQ(c.maxValue, 24.0);
    s.apps.clear();
    s.hiddenProcessCount = 0;
    c = topAppsContent(s, AppMetric::memory);
    EXPECT_TRUE(c.apps.empty());
    EXPECT_EQ(c.maxValue, 0);
    EXPECT_EQ(c.summary, "412 processes in 0 apps");
    EXPECT_FALSE(c.hiddenNote);
}

// Cleanup ---------------------------------------------------------------------

CleanupViewState measured() {
    // Base state for the cleanup tests; each caller gets its own copy to alter. It holds one cache
    // with a size, one whose size is unknown and one of zero bytes, with the first two selected.
    CleanupViewState s;
    s.phase = CleanupPhase::measured;
    MeasureResult m;
    m.freeBytes = 120'000'000'000ULL;
    m.totalBytes = 500'000'000'000ULL;
    m.regenerable = {item("npm", "npm cache", 1'500'000'000ULL), item("pip", "pip cache", std::nullopt),
                     item("sim", "Unavailable simulators", 0)};
    s.measure = m;
    s.selected = {"npm", "pip"};
    return s;
}

TEST(CleanupWindowContent, StepsFollowTheState) {
    // Disk access has three states: not yet known and granted both hide the banner, and only a
    // definite false shows it.
    CleanupViewState s;
    CleanupWindowContent c = cleanupWindow(s);
    EXPECT_FALSE(c.showsReport);
    EXPECT_FALSE(c.showsBanner);
    EXPECT_FALSE(c.showsSteps23AndRunBar);
    s.fullDiskAccess = true;
    EXPECT_FALSE(cleanupWindow(s).showsBanner);
    s.fullDiskAccess = false;
    EXPECT_TRUE(cleanupWindow(s).showsBanner);
    EXPECT_TRUE(cleanupWindow(measured()).showsSteps23AndRunBar);
    // The presence of a report alone switches the window to the report step; the phase is still
    // the default one here.
    s.report = CleanupReport{};
    EXPECT_TRUE(cleanupWindow(s).showsReport);
}

TEST(CleanupWindowContent, MeasureCardBeforeDuringAndAfter) {
    CleanupViewState s;
    MeasureCardContent c = measureCard(s);
    EXPECT_EQ(c.title, "1 \u00b7 Measure");
    EXPECT_FALSE(c.hasResult);
    EXPECT_TRUE(c.measureEnabled);
    EXPECT_FALSE(c.measureSpinner);
    s.phase = CleanupPhase::measuring;
    c = measureCard(s);
    EXPECT_FALSE(c.measureEnabled);
    EXPECT_TRUE(c.measureSpinner);

    c = measureCard(measured());
    ASSERT_TRUE(c.hasResult);
    EXPECT_EQ(c.heroes[0], (HeroContent{"Free disk", "120.0", "GB", "of 500.0 GB", palette::secondary}));
    // All three caches count, including the one of unknown size and the empty one, but only the
    // known 1.5 GB goes into the sum.
    EXPECT_EQ(c.heroes[1],
              (HeroContent{"Safe to auto-clean", "1.5", "GB", "3 caches that rebuild themselves", palette::accent}));
    EXPECT_FALSE(c.homeListed);
    EXPECT_EQ(c.homeButton, "Measure home folders");
    EXPECT_EQ(c.homeNote, "Reads every folder in your home.");

    CleanupViewState empty = measured();
    empty.measure->regenerable.clear();
    // Home measuring has its own flag next to the phase, which remains measured. The result
    // therefore stays on show while only the home button is disabled.
    empty.isMeasuringHome = true;
    c = measureCard(empty);
    // Cleanup sizes write zero as "0 B", unlike memory figures, which write "0 KB".
    EXPECT_EQ(c.heroes[1].value, "0");
    EXPECT_EQ(c.heroes[1].unit, "B");
    EXPECT_EQ(c.heroes[1].detail, "0 caches that rebuild themselves");
    EXPECT_EQ(c.homeButton, "Measuring\u2026");
    EXPECT_FALSE(c.homeButtonEnabled);
    EXPECT_EQ(autoCleanCard(empty, "/home/al").emptyText, "No developer caches found on this computer.");
}

// In a home cleanup may not touch, nothing was looked for: both empty states
// give the reason instead of saying nothing was found.
TEST(CleanupWindowContent, ARefusedHomeShowsItsReasonWhereTheEmptyStatesWouldBe) {
    const std::string reason =
        "Cleanup is not available because the home folder is the root folder or directly inside it.";
    CleanupViewState s = measured();
    // The reason takes the place of the empty text, so the list must be empty. hasScannedPersonal
    // is set as well, because the approval card has an empty text only after a scan.
    s.measure->regenerable.clear();
    s.measure->refusal = reason;
    s.hasScannedPersonal = true;
    EXPECT_EQ(autoCleanCard(s, "/root").emptyText, reason);
    EXPECT_EQ(approvalCard(s, "/root").emptyText, reason);
    // Clearing the reason brings back the ordinary text, which shows that it is read from the
    // measure result each time and not kept.
    s.measure->refusal.reset();
    EXPECT_EQ(approvalCard(s, "/home/al").emptyText, "Nothing personal worth cleaning was found.");
}

TEST(CleanupWindowContent, HomeFoldersFirstEightProportionalAndUnreadableNote) {
    CleanupViewState s = measured();
    // Sizes fall from 2000 to 100 bytes in steps of 100. Bars are relative to the largest folder,
    // so the second is 1900 / 2000 = 0.95.
    for (int i = 0; i < 20; ++i)
        s.homeUsage.push_back(
            {"f" + std::to_string(i), "/home/al/f" + std::to_string(i), std::uint64_t(2000 - 100 * i), 0});
    MeasureCardContent c = measureCard(s);
    ASSERT_EQ(c.homeRows.size(), 8u);
    EXPECT_EQ(c.homeRows[0].fraction, 1.0);
    EXPECT_DOUBLE_EQ(c.homeRows[1].fraction, 0.95);
    EXPECT_EQ(c.homeRows[0].size, "2 KB");
    EXPECT_FALSE(c.unreadableNote);
    s.homeUsage[13].unreadable = 1;  // counted even beyond the eight shown
    EXPECT_EQ(measureCard(s).unreadableNote, "1 folder could not be read \u2014 sizes above exclude it.");
    for (auto& f : s.homeUsage) f.bytes = 0;
    for (const auto& row : measureCard(s).homeRows) EXPECT_EQ(row.fraction, 0.0);  // never NaN
}

TEST(CleanupWindowContent, ItemRowsExplanationsTagsAndPaths) {
    CleanupViewState s = measured();
    // Its id is not among the selected ones, so the row starts unchecked, yet it can be checked
    // because nothing blocks it and the phase is measured.
    CleanupItem i = item("nm", "app", 42'000'000, "/home/al/code/app/node_modules", CleanupKind::personal);
    i.isActive = true;
    ItemRowContent r = itemRow(i, true, s, "/home/al");
    EXPECT_EQ(r.path, "~/code/app/node_modules");
    EXPECT_TRUE(r.showsActiveTag);
    EXPECT_EQ(r.explanation, "Rebuilds on the next build");
    EXPECT_FALSE(r.checked);
    EXPECT_TRUE(r.checkEnabled);
    EXPECT_EQ(r.size, "42 MB");

    // Only a whole leading home folder becomes "~".
    i.url = "/home/alice/x";
    EXPECT_EQ(itemRow(i, true, s, "/home/al").path, "/home/alice/x");
    i.url = "/home/al";
    // The home path may carry a trailing slash. It must still match the folder itself, which
    // becomes "~" with nothing after it.
    EXPECT_EQ(itemRow(i, true, s, "/home/al/").path, "~");
    i.url = "/srv/home/al/x";
    EXPECT_EQ(itemRow(i, true, s, "/home/al").path, "/srv/home/al/x");
    EXPECT_FALSE(itemRow(i, false, s, "/home/al").path);

    i.isActive = false;
    i.note = "Used 3 days ago";
    EXPECT_FALSE(itemRow(i, true, s, "/home/al").showsActiveTag);
    EXPECT_EQ(itemRow(i, true, s, "/home/al").explanation, "Used 3 days ago");
    // A blocking reason takes the place of the note, and it also disables the checkbox and dims
    // the row.
    i.blockedReason = "Docker Desktop is running.";
    i.size.reset();
    r = itemRow(i, true, s, "/home/al");
    EXPECT_EQ(r.explanation, "Docker Desktop is running.");
    EXPECT_TRUE(r.explanationIsBlocked);
    EXPECT_FALSE(r.checkEnabled);
    EXPECT_TRUE(r.dimmed);
    EXPECT_EQ(r.size, dash);

    // While a scan runs the boxes are locked but keep their ticks, so the selection survives the
    // phase.
    s.phase = CleanupPhase::scanning;
    EXPECT_FALSE(itemRow(s.measure->regenerable[0], false, s, "/home/al").checkEnabled);
    EXPECT_TRUE(itemRow(s.measure->regenerable[0], false, s, "/home/al").checked);
}

TEST(CleanupWindowContent, ApprovalPromptScanningAndResults) {
    CleanupViewState s = measured();
    ApprovalContent c = approvalCard(s, "/home/al");
    EXPECT_EQ(c.title, "3 \u00b7 Your approval");
    // The measured phase alone does not count as scanned. hasScannedPersonal is what replaces the
    // prompt with results, or with the empty text.
    EXPECT_FALSE(c.scanned);
    EXPECT_EQ(c.prompt, "Find node_modules folders, Docker / Colima VMs and duplicate installers.");
    EXPECT_EQ(c.promptNote, "Nothing here is selected for you.");
    EXPECT_TRUE(c.scanEnabled);
    s.phase = CleanupPhase::scanning;
    c = approvalCard(s, "/home/al");
    EXPECT_FALSE(c.scanEnabled);
    EXPECT_TRUE(c.scanSpinner);
    s.phase = CleanupPhase::measured;
    s.hasScannedPersonal = true;
    c = approvalCard(s, "/home/al");
    EXPECT_TRUE(c.scanned);
    EXPECT_EQ(c.emptyText, "Nothing personal worth cleaning was found.");
    s.personal = {item("p1", "node_modules", 10, "/home/al/a/node_modules", CleanupKind::personal)};
    c = approvalCard(s, "/home/al");
    ASSERT_EQ(c.rows.size(), 1u);
    EXPECT_EQ(c.rows[0].path, "~/a/node_modules");
    EXPECT_FALSE(c.emptyText);
}

TEST(CleanupWindowContent, RunBarCaptionsAndCleanButton) {
    CleanupViewState s = measured();
    RunBarContent c = runBar(s);
    EXPECT_FALSE(c.running);
    EXPECT_EQ(c.modes, (std::vector<std::string>{"Move to Trash", "Delete permanently"}));
    EXPECT_EQ(c.caption, "Recoverable. Space is freed when you empty the Trash.");
    // The cache of unknown size counts as an item but adds nothing to the bytes, so two selected
    // items show the 1.5 GB of one.
    EXPECT_EQ(c.cleanTitle, "Clean 2 items \u00b7 1.5 GB");
    EXPECT_TRUE(c.cleanEnabled);

    s.mode = DeleteMode::permanent;
    // An index into the modes list above, so the order of those two labels must match the order
    // assumed here.
    EXPECT_EQ(runBar(s).modeIndex, 1);
    EXPECT_EQ(runBar(s).caption, "Caches are deleted for good and rebuild when needed.");
    s.personal = {item("p1", "node_modules", 10, "/home/al/a/node_modules", CleanupKind::personal)};
    s.selected.insert("p1");
    EXPECT_EQ(runBar(s).caption, "Caches are deleted for good. Personal items still go to the Trash.");
    // The personal item is still listed but no longer selected, and the caption goes back. The
    // wording depends on the selection, not on the list.
    s.selected.erase("p1");
    EXPECT_EQ(runBar(s).caption, "Caches are deleted for good and rebuild when needed.");

    s.selected = {"npm"};
    EXPECT_EQ(runBar(s).cleanTitle, "Clean 1 item \u00b7 1.5 GB");
    // Ids of items no longer listed are not counted and do not enable the button.
    s.selected = {"gone", "also-gone"};
    c = runBar(s);
    EXPECT_EQ(c.cleanTitle, "Clean 0 items \u00b7 0 B");
    EXPECT_FALSE(c.cleanEnabled);
    s.selected.clear();
    EXPECT_EQ(runBar(s).cleanTitle, "Clean 0 items \u00b7 0 B");
    EXPECT_FALSE(runBar(s).cleanEnabled);

    s.selected = {"npm"};
    // The same selection that enabled the button before is not enough now: cleaning also has to
    // wait for the scan to end.
    s.phase = CleanupPhase::scanning;
    EXPECT_FALSE(runBar(s).cleanEnabled);
    s.phase = CleanupPhase::running;
    s.progressText = "Cleaning 1 of 1: npm cache";
    c = runBar(s);
    EXPECT_TRUE(c.running);
    EXPECT_EQ(c.progressText, "Cleaning 1 of 1: npm cache");
    EXPECT_EQ(c.cancel, "Cancel");
}

TEST(CleanupWindowContent, OrderedSelectionPutsCachesFirst) {
    CleanupViewState s = measured();
    s.personal = {item("p2", "b", 5, "/x", CleanupKind::personal), item("p1", "a", 7, "/y", CleanupKind::personal)};
    // The result takes its order from the lists, caches first and then personal items as listed,
    // so p2 comes before p1. The id that matches no item is dropped.
    s.selected = {"p1", "pip", "npm", "p2", "stale"};
    EXPECT_EQ(s.orderedSelection(), (std::vector<std::string>{"npm", "pip", "p2", "p1"}));
    // 1'500'000'000 for npm, nothing for pip, whose size is unknown, plus 5 and 7.
    EXPECT_EQ(s.selectedBytes(), 1'500'000'012ULL);
    EXPECT_TRUE(s.selectionHasPersonal());
    s.homeUsage = {{"a", "/a", 1, 2}, {"b", "/b", 1, 3}};
    EXPECT_EQ(s.unreadableFolders(), 5);
}

// Base report for the tests below. Free space grows by 1.5 GB and the two deletions, 1.0 GB and
// 500 MB, add up to the same amount. The last flag of a deletion marks personal data that had to
// go to the Trash.
CleanupReport report() {
    CleanupReport r;
    r.freeBefore = 100'000'000'000ULL;
    r.freeAfter = 101'500'000'000ULL;
    r.deleted = {{"npm cache", "/home/al/.npm", 1'000'000'000ULL, DeleteMode::trash, false},
                 {"node_modules", "/home/al/a/node_modules", 500'000'000ULL, DeleteMode::trash, true}};
    r.skipped = {{"pip cache", "/home/al/.cache/pip", "The item changed since it was measured."}};
    return r;
}

TEST(ReportContentTable, CompleteCancelledRefused) {
    ReportContent c = reportContent(report());
    EXPECT_EQ(c.title, "Cleanup complete");
    EXPECT_FALSE(c.refusalText);
    // Taken from the free space before and after, while the Trash hero below adds up the bytes of
    // deletions in trash mode. They agree only because of the numbers chosen in report(); the next
    // test pulls them apart.
    EXPECT_EQ(c.heroes[0], (HeroContent{"Freed now", "1.5", "GB", "100.0 GB \u2192 101.5 GB free", palette::accent}));
    EXPECT_EQ(c.heroes[1], (HeroContent{"In the Trash", "1.5", "GB", "Space is freed when you empty the Trash.",
                                        palette::secondary}));
    EXPECT_EQ(c.deletedTitle, "Deleted (2)");
    EXPECT_EQ(c.deleted[0], (ReportRow{"npm cache", "Move to Trash", "1.0 GB"}));
    EXPECT_EQ(c.deleted[1],
              (ReportRow{"node_modules", "Move to Trash \u2014 personal data is never deleted permanently", "500 MB"}));
    EXPECT_EQ(c.skippedTitle, "Skipped (1)");
    EXPECT_EQ(c.skipped[0].line, "The item changed since it was measured.");

    CleanupReport r = report();
    r.cancelled = true;
    EXPECT_EQ(reportContent(r).title, "Cleanup cancelled");
    // cancelled is still true here, so this also pins the precedence: a refusal decides the title.
    // Its text gets "Nothing was touched." appended.
    r.refusal = "The approval was already used.";
    r.deleted.clear();
    r.skipped.clear();
    r.freeAfter = r.freeBefore;
    c = reportContent(r);
    EXPECT_EQ(c.title, "Cleanup refused");
    EXPECT_EQ(c.refusalText, "The approval was already used. Nothing was touched.");
    EXPECT_EQ(c.deletedTitle, "Deleted (0)");
    EXPECT_TRUE(c.deleted.empty());
    EXPECT_EQ(c.skippedTitle, "Skipped (0)");
    EXPECT_EQ(c.nothing, "Nothing.");
}

TEST(ReportContentTable, ShrunkDiskFreesNothingAndPermanentLeavesTrashEmpty) {
    CleanupReport r = report();
    // Both values are unsigned, so a plain subtraction would wrap round to a huge number. The
    // freed figure has to stop at zero, and a loss of 1500 bytes is too small to change either
    // rounded amount in the detail.
    r.freeAfter = r.freeBefore - 1500;  // the disk filled up meanwhile
    for (auto& d : r.deleted) d.mode = DeleteMode::permanent;
    const ReportContent c = reportContent(r);
    EXPECT_EQ(c.heroes[0].value, "0");
    EXPECT_EQ(c.heroes[0].unit, "B");
    EXPECT_EQ(c.heroes[0].detail, "100.0 GB \u2192 100.0 GB free");
    EXPECT_EQ(c.heroes[1].value, "0");
    EXPECT_EQ(c.heroes[1].detail, "Nothing moved to the Trash");
    // Extreme counts keep unsigned arithmetic.
    r.freeBefore = 0;
    // 2^64 - 1 bytes divided by 10^12 is 18446744.07. Through a signed type the difference would
    // be -1 and the hero would not show this figure.
    r.freeAfter = std::numeric_limits<std::uint64_t>::max();
    EXPECT_EQ(reportContent(r).heroes[0].value, "18446744.07");
}

}  // namespace
}  // namespace brenlix::app
