#pragma once

#include <optional>
#include <string>
#include <vector>

#include "BrenlixCore/Monitor/MetricsHistory.h"
#include "BrenlixCore/Monitor/MonitorSnapshot.h"
#include "QuorvelBrenlix/Views/Content/Palette.h"

namespace brenlix::app {

// How a chart writes its values: "%.1f GB", "%.0f%%", "%.1f MB/s".
enum class ChartValueFormat { gigabytes, percent, megabytesPerSecond };
std::string formatChartValue(ChartValueFormat format, double value);

// One plotted sample: a band from `low` to `high`, its line along `high`.
struct ChartPoint {
    WallTime date{};
    double low = 0;
    double high = 0;
    bool operator==(const ChartPoint&) const = default;
};

struct ChartSeries {
    std::string id;  // the name in the readout
    Rgb color;
    std::vector<ChartPoint> points;  // oldest first
    bool operator==(const ChartSeries&) const = default;
};

struct ChartContent {
    std::string title;
    std::vector<ChartSeries> series;
    ChartValueFormat format = ChartValueFormat::percent;
    std::optional<double> yMax;  // fixed top of the value axis
    bool operator==(const ChartContent&) const = default;
};

// The largest `high` of all points; 0 without points.
double chartMaxValue(const ChartContent& chart);
// The smallest round figure (1, 2, 2.5 or 5 times a power of ten) at or
// above `value`; 1 for a value that is not above 0 or not finite.
double niceCeiling(double value);
// The top of the value axis: yMax when given (and above 0), else the round
// figure at or above 1.15 times the largest value, and at least 1; so the
// axis ends on 2.5 MB/s or 500 MB/s, never on 658.3 MB/s.
double chartTop(const ChartContent& chart);
// The value-axis marks: 0, half the top and the top; the half is left out
// when the format cannot write it exactly (1.25 at one decimal).
std::vector<double> chartValueTicks(const ChartContent& chart);

// The point a series reads out: the newest without a selection, else the
// nearest to it (the earlier of two equally near).
std::optional<ChartPoint> pointIn(const ChartSeries& series, std::optional<WallTime> selection);

struct ReadoutItem {
    std::string id;
    Rgb color;
    std::string text;  // the id, a space and the band's height
    bool operator==(const ReadoutItem&) const = default;
};
std::vector<ReadoutItem> chartReadout(const ChartContent& chart, std::optional<WallTime> selection);
// The time of the hovered point as the time axis writes it ("14:05:32",
// local time), read out beside the values; none without a selection or
// without points. The first series with a point names it.
std::optional<std::string> chartReadoutTime(const ChartContent& chart, std::optional<WallTime> selection);

// The time axis: from the oldest to the newest point; five minutes up to
// `now` without points; a minute around the middle when all dates lie
// within three seconds (four marks to the second would repeat a time).
struct TimeRange {
    WallTime from{};
    WallTime to{};
    bool operator==(const TimeRange&) const = default;
};
TimeRange chartTimeRange(const ChartContent& chart, WallTime now);

// The dashboard's three charts over the model's history.
ChartContent memoryChart(const MetricsHistory& history, const std::optional<MonitorSnapshot>& snapshot);
ChartContent cpuChart(const MetricsHistory& history);
ChartContent diskChart(const MetricsHistory& history);

}  // namespace brenlix::app
