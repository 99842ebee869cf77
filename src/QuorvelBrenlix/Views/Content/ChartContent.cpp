/*
 * Turns the recorded metrics into chart data and works out what is needed to draw it: the value
 * axis, the time axis and the readout at a selected moment. memoryChart, cpuChart and diskChart
 * convert samples into points in the unit to be shown, and the other chart functions work on any
 * finished ChartContent. Nothing is kept between calls, so axis, marks and readout agree as long
 * as they are given the same content.
 */
#include "QuorvelBrenlix/Views/Content/ChartContent.h"

#include "QuorvelBrenlix/Views/Content/NumberText.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace brenlix::app {

namespace {
// Memory is divided by 2^30 and disk rates by 10^6: 8589934592 bytes plot as 8.0, and 5000000
// bytes per second as 5.0.
constexpr double gibibyte = 1073741824.0;
constexpr double megabyte = 1000000.0;

// The sign is dropped because a selection may lie before or after a point.
double absSeconds(WallTime a, WallTime b) {
    return std::abs(std::chrono::duration<double>(a - b).count());
}
}  // namespace

std::string formatChartValue(ChartValueFormat format, double value) {
    switch (format) {
        case ChartValueFormat::gigabytes: return text::fixed(value, 1) + " GB";
        case ChartValueFormat::percent: return text::fixed(value, 0) + "%";
        case ChartValueFormat::megabytesPerSecond: return text::fixed(value, 1) + " MB/s";
    }
    // Reached only by a value outside the enumerators. Leaving out a default label lets the
    // compiler warn when a new format has no case.
    return text::dash;
}

double chartMaxValue(const ChartContent& chart) {
    double best = 0;
    bool any = false;
    for (const auto& series : chart.series)
        for (const auto& point : series.points) {
            // An infinite high would make the axis endless, and a NaN taken first would stick,
            // since no later comparison with it is true.
            if (!std::isfinite(point.high)) continue;
            // The first finite value counts whatever its sign, so highs of -3 and -1 give -1 and
            // not the starting 0.
            if (!any || point.high > best) best = point.high;
            any = true;
        }
    return any ? best : 0;
}

double chartTop(const ChartContent& chart) {
    if (chart.yMax && std::isfinite(*chart.yMax) && *chart.yMax > 0) return *chart.yMax;
    // A largest value of 20 gives a top of 23. For 0.5 the scaled 0.575 loses to 1, so the axis
    // keeps some height when values are tiny or absent.
    const double scaled = 1.15 * chartMaxValue(chart);
    return scaled > 1.0 ? scaled : 1.0;
}

std::vector<double> chartValueTicks(const ChartContent& chart) {
    const double top = chartTop(chart);
    return {0.0, top / 2, top};
}

std::optional<ChartPoint> pointIn(const ChartSeries& series, std::optional<WallTime> selection) {
    if (series.points.empty()) return std::nullopt;
    // The last point is the newest only because series are stored oldest first.
    if (!selection) return series.points.back();
    const ChartPoint* best = &series.points.front();
    double bestDistance = absSeconds(best->date, *selection);
    for (std::size_t i = 1; i < series.points.size(); ++i) {
        const double d = absSeconds(series.points[i].date, *selection);
        // The strict comparison settles ties: with points at 10 s and 20 s and a selection at 15
        // s, the one at 10 s stays.
        if (d < bestDistance) {
            best = &series.points[i];
            bestDistance = d;
        }
    }
    return *best;
}

std::vector<ReadoutItem> chartReadout(const ChartContent& chart, std::optional<WallTime> selection) {
    std::vector<ReadoutItem> items;
    for (const auto& series : chart.series) {
        auto point = pointIn(series, selection);
        // A series without points gets no entry, so match items to series by id, not by index.
        if (!point) continue;
        // Shows the band's height, not its top: an upper band from 2 to 6 GB reads "App & wired
        // 4.0 GB".
        items.push_back({series.id, series.color, series.id + " " + formatChartValue(chart.format, point->high - point->low)});
    }
    return items;
}

TimeRange chartTimeRange(const ChartContent& chart, WallTime now) {
    bool any = false;
    WallTime lo{}, hi{};
    for (const auto& series : chart.series)
        for (const auto& point : series.points) {
            // All points of all series are compared, so series that start or end at different
            // times still share one axis.
            if (!any || point.date < lo) lo = point.date;
            if (!any || point.date > hi) hi = point.date;
            any = true;
        }
    if (!any) return {now - std::chrono::minutes(5), now};
    // A range of zero width could not be used to scale dates to positions.
    if (lo == hi) return {lo - std::chrono::seconds(30), hi + std::chrono::seconds(30)};
    return {lo, hi};
}

ChartContent memoryChart(const MetricsHistory& history, const std::optional<MonitorSnapshot>& snapshot) {
    // The order matters: the loop below fills the series by index, 0 for the lower band and 1 for
    // the upper.
    ChartContent chart{"Memory", {{"Compressed", palette::secondary, {}}, {"App & wired", palette::accent, {}}},
                       ChartValueFormat::gigabytes, std::nullopt};
    for (const auto& p : history.points()) {
        const double compressed = static_cast<double>(p.memoryCompressed) / gibibyte;
        // The upper band sits on the compressed one; it never turns over
        // when a sample reports more compressed than used memory.
        const double used = std::max(static_cast<double>(p.memoryUsed) / gibibyte, compressed);
        chart.series[0].points.push_back({p.date, 0, compressed});
        chart.series[1].points.push_back({p.date, compressed, used});
    }
    // Without a snapshot, or with a total of 0, chartTop falls back to the largest value.
    if (snapshot) chart.yMax = static_cast<double>(snapshot->system.memoryTotal) / gibibyte;
    return chart;
}

ChartContent cpuChart(const MetricsHistory& history) {
    ChartContent chart{"CPU load", {{"Load", palette::accent, {}}}, ChartValueFormat::percent, 100.0};
    // A sample without a usable load is left out instead of being plotted as 0.
    for (const auto& p : history.points())
        if (p.cpuLoad && std::isfinite(*p.cpuLoad)) chart.series[0].points.push_back({p.date, 0, *p.cpuLoad});
    return chart;
}

ChartContent diskChart(const MetricsHistory& history) {
    ChartContent chart{"Disk activity", {{"Read", palette::accent, {}}, {"Write", palette::secondary, {}}},
                       ChartValueFormat::megabytesPerSecond, std::nullopt};
    for (const auto& p : history.points()) {
        // Read and write are tested separately, so the two series can differ in length.
        if (p.diskReadPerSecond && std::isfinite(*p.diskReadPerSecond))
            chart.series[0].points.push_back({p.date, 0, *p.diskReadPerSecond / megabyte});
        if (p.diskWritePerSecond && std::isfinite(*p.diskWritePerSecond))
            chart.series[1].points.push_back({p.date, 0, *p.diskWritePerSecond / megabyte});
    }
    return chart;
}

}  // namespace brenlix::app
