/*
 * Turns the metrics history into chart descriptions and works out what surrounds the plot: axis
 * top, tick marks, time range and hover readout. memoryChart, cpuChart and diskChart fill a
 * ChartContent, and the other functions only read one, so nothing is shared between calls. The
 * value axis runs from chartMaxValue through niceCeiling and chartTop to chartValueTicks. Both
 * readouts pick their sample with pointIn, which expects the newest point last.
 */
#include "QuorvelBrenlix/Views/Content/ChartContent.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>

#include "QuorvelBrenlix/Views/Content/NumberText.h"

namespace brenlix::app {

namespace {
// Memory is divided by 1024 cubed but disk rates by a plain million: 17179869184 bytes are written
// as 16.0 GB, and 2500000 bytes per second as 2.5 MB/s.
constexpr double gibibyte = 1073741824.0;
constexpr double megabyte = 1000000.0;

double absSeconds(WallTime a, WallTime b) {
    return std::abs(std::chrono::duration<double>(a - b).count());
}
}  // namespace

std::string formatChartValue(ChartValueFormat format, double value) {
    switch (format) {
        case ChartValueFormat::gigabytes:
            return text::fixed(value, 1) + " GB";
        case ChartValueFormat::percent:
            return text::fixed(value, 0) + "%";
        case ChartValueFormat::megabytesPerSecond:
            return text::fixed(value, 1) + " MB/s";
    }
    // Reached only by a value outside the enumerators. Without a default case, the compiler can
    // warn when a new format is not handled above.
    return text::dash;
}

double chartMaxValue(const ChartContent& chart) {
    double best = 0;
    // Lets the first finite point replace the starting 0, so a chart holding only -3 and -1 gives
    // -1 and not 0.
    bool any = false;
    for (const auto& series : chart.series)
        for (const auto& point : series.points) {
            if (!std::isfinite(point.high)) continue;
            if (!any || point.high > best) best = point.high;
            any = true;
        }
    return any ? best : 0;
}

double niceCeiling(double value) {
    if (!std::isfinite(value) || value <= 0) return 1.0;
    // Splits the value into a power of ten and a mantissa from 1 up to 10: 420 gives 100 and 4.2,
    // which the steps below round up to 500.
    const double power = std::pow(10.0, std::floor(std::log10(value)));
    // A little slack, so that 2.5 stays 2.5 after rounding errors.
    const double mantissa = value / power * (1 - 1e-12);
    // The steps must stay in ascending order, as the first one that fits is returned. A mantissa
    // above 5, such as 7.2, fits none and ends on the next power of ten.
    for (double step : {1.0, 2.0, 2.5, 5.0})
        if (mantissa <= step) return step * power;
    return 10 * power;
}

double chartTop(const ChartContent& chart) {
    // A yMax that is zero, negative or not finite is ignored, and the top then comes from the
    // data.
    if (chart.yMax && std::isfinite(*chart.yMax) && *chart.yMax > 0) return *chart.yMax;
    const double scaled = 1.15 * chartMaxValue(chart);
    // A largest value of 0.4 scales to 0.46 and still gets a top of 1, so a nearly idle chart is
    // not blown up to full height.
    return scaled > 1.0 ? niceCeiling(scaled) : 1.0;
}

std::vector<double> chartValueTicks(const ChartContent& chart) {
    const double top = chartTop(chart);
    const int decimals = chart.format == ChartValueFormat::percent ? 0 : 1;
    // Shifts the half mark so that its last written digit is the units digit; a whole number then
    // means that it can be written exactly. With one decimal, a top of 5 gives 25 and keeps 2.5,
    // while a top of 2.5 gives 12.5 and drops 1.25.
    const double scaled = top / 2 * std::pow(10.0, decimals);
    if (std::abs(scaled - std::round(scaled)) > 1e-9 * std::max(1.0, std::abs(scaled))) return {0.0, top};
    return {0.0, top / 2, top};
}

std::optional<ChartPoint> pointIn(const ChartSeries& series, std::optional<WallTime> selection) {
    if (series.points.empty()) return std::nullopt;
    if (!selection) return series.points.back();
    const ChartPoint* best = &series.points.front();
    double bestDistance = absSeconds(best->date, *selection);
    for (std::size_t i = 1; i < series.points.size(); ++i) {
        const double d = absSeconds(series.points[i].date, *selection);
        // Strictly less, so on a tie the point found first stays.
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
        if (!point) continue;
        // Reads out the height of the band, not its upper edge: with 2 GB compressed and 12 GB
        // used, the upper memory band says 10.0 GB. For bands that start at 0 the two are the
        // same.
        items.push_back(
            {series.id, series.color, series.id + " " + formatChartValue(chart.format, point->high - point->low)});
    }
    return items;
}

std::optional<std::string> chartReadoutTime(const ChartContent& chart, std::optional<WallTime> selection) {
    if (!selection) return std::nullopt;
    for (const auto& series : chart.series) {
        const auto point = pointIn(series, selection);
        if (!point) continue;
        // Uses the date of the sample and not the selection, so the time shown belongs to the
        // values beside it.
        const std::time_t seconds = std::chrono::system_clock::to_time_t(point->date);
        std::tm local{};
        if (!::localtime_r(&seconds, &local)) return std::nullopt;
        char buffer[16];
        const std::size_t n = std::strftime(buffer, sizeof buffer, "%H:%M:%S", &local);
        return std::string(buffer, n);
    }
    return std::nullopt;
}

TimeRange chartTimeRange(const ChartContent& chart, WallTime now) {
    bool any = false;
    // Both stay meaningless until the first point sets them, which is why each comparison below
    // tests `any` first.
    WallTime lo{}, hi{};
    for (const auto& series : chart.series)
        for (const auto& point : series.points) {
            if (!any || point.date < lo) lo = point.date;
            if (!any || point.date > hi) hi = point.date;
            any = true;
        }
    if (!any) return {now - std::chrono::minutes(5), now};
    // Four marks written to the second need three seconds between them, or
    // the axis repeats one time (two samples a moment apart at start).
    if (hi - lo < std::chrono::seconds(3)) {
        // Also covers a single point, where lo equals hi and the axis would have no width. Samples
        // at 14:00:00 and 14:00:01 give 13:59:30.5 to 14:00:30.5.
        const WallTime middle = lo + (hi - lo) / 2;
        return {middle - std::chrono::seconds(30), middle + std::chrono::seconds(30)};
    }
    return {lo, hi};
}

ChartContent memoryChart(const MetricsHistory& history, const std::optional<MonitorSnapshot>& snapshot) {
    // The order matters: the loop below fills the series by index, 0 for the compressed band and 1
    // for the one on top of it.
    ChartContent chart{"Memory",
                       {{"Compressed", palette::secondary, {}}, {"App & wired", palette::accent, {}}},
                       ChartValueFormat::gigabytes,
                       std::nullopt};
    for (const auto& p : history.points()) {
        const double compressed = static_cast<double>(p.memoryCompressed) / gibibyte;
        // The upper band sits on the compressed one; it never turns over
        // when a sample reports more compressed than used memory.
        const double used = std::max(static_cast<double>(p.memoryUsed) / gibibyte, compressed);
        chart.series[0].points.push_back({p.date, 0, compressed});
        chart.series[1].points.push_back({p.date, compressed, used});
    }
    // The kernel keeps a little of the installed memory for itself: the
    // axis ends on the whole gigabyte above what it reports (16, not 15.5).
    if (snapshot) chart.yMax = std::ceil(static_cast<double>(snapshot->system.memoryTotal) / gibibyte - 1e-9);
    return chart;
}

ChartContent cpuChart(const MetricsHistory& history) {
    ChartContent chart{"CPU load", {{"Load", palette::accent, {}}}, ChartValueFormat::percent, 100.0};
    // A sample without a finite load adds no point, so a missing reading is not drawn as 0 %.
    for (const auto& p : history.points())
        if (p.cpuLoad && std::isfinite(*p.cpuLoad)) chart.series[0].points.push_back({p.date, 0, *p.cpuLoad});
    return chart;
}

ChartContent diskChart(const MetricsHistory& history) {
    ChartContent chart{"Disk activity",
                       {{"Read", palette::accent, {}}, {"Write", palette::secondary, {}}},
                       ChartValueFormat::megabytesPerSecond,
                       std::nullopt};
    for (const auto& p : history.points()) {
        // Read and write are tested separately, so the two series can differ in length and the
        // same index need not mean the same moment.
        if (p.diskReadPerSecond && std::isfinite(*p.diskReadPerSecond))
            chart.series[0].points.push_back({p.date, 0, *p.diskReadPerSecond / megabyte});
        if (p.diskWritePerSecond && std::isfinite(*p.diskWritePerSecond))
            chart.series[1].points.push_back({p.date, 0, *p.diskWritePerSecond / megabyte});
    }
    return chart;
}

}  // namespace brenlix::app
