/*
 * Turns a snapshot and the metric history into plain values for the expanded monitor, without
 * drawing and without keeping state between calls. The buttons and the footer are filled in first,
 * so they are there even when no snapshot exists and the result is returned early. With a
 * snapshot, one chosen metric decides the selected tile, the charted series and the apps asked
 * for, so these agree with each other.
 */
#include "QuorvelBrenlix/Floating/FloatingTableContent.h"

#include <cmath>

#include "BrenlixCore/Util/ByteFormat.h"
#include "QuorvelBrenlix/Views/Content/ChartContent.h"
#include "QuorvelBrenlix/Views/Content/NumberText.h"

namespace brenlix::app {

namespace {

// The result is in the unit that chartLabel prints for the metric. Memory is divided by 2^30, so
// 3221225472 becomes 3.0; the CPU load passes through unchanged.
std::optional<double> chartValue(const HistoryPoint& point, AppMetric metric) {
    switch (metric) {
        case AppMetric::memory:
            return static_cast<double>(point.memoryUsed) / 1073741824.0;
        case AppMetric::cpu:
            return point.cpuLoad;
        case AppMetric::disk:
            // Before the second sample there is no rate: no point, not a zero.
            if (!point.diskReadPerSecond) return std::nullopt;
            // Once there is a read rate, a missing write rate counts as zero: 2500000 read and no
            // write give 2.5.
            return (*point.diskReadPerSecond + point.diskWritePerSecond.value_or(0)) / 1000000.0;
    }
    return std::nullopt;
}

std::string chartLabel(AppMetric metric, double maximum) {
    switch (metric) {
        case AppMetric::memory:
            return "max " + formatChartValue(ChartValueFormat::gigabytes, maximum);
        case AppMetric::cpu:
            return "max " + formatChartValue(ChartValueFormat::percent, maximum);
        case AppMetric::disk:
            return "max " + formatChartValue(ChartValueFormat::megabytesPerSecond, maximum);
    }
    return {};
}

std::vector<FloatingTile> tiles(const SystemStats& s, AppMetric metric) {
    // A load that is absent, NaN or infinite shows as a dash instead of a number.
    const std::string cpu =
        s.cpuLoad && std::isfinite(*s.cpuLoad) ? text::fixed(*s.cpuLoad, 0) + "%" : std::string(text::dash);
    std::vector<FloatingTile> out{
        {AppMetric::memory, "tile-memory", "Memory", ByteFormat::memory(s.memoryUsed),
         "of " + ByteFormat::memory(s.memoryTotal)},
        {AppMetric::cpu, "tile-cpu", "CPU", cpu, "all cores"},
        {AppMetric::disk, "tile-disk", "Disk", ByteFormat::string(s.diskFree), "free"},
    };
    for (auto& tile : out) tile.selected = tile.metric == metric;
    return out;
}

std::string subtitle(MemoryPressure pressure) {
    return pressurePill(pressure).text;
}

}  // namespace

FloatingChart floatingChart(const MetricsHistory& history, AppMetric metric) {
    FloatingChart chart;
    for (const HistoryPoint& point : history.points()) {
        const auto value = chartValue(point, metric);
        if (!value || !std::isfinite(*value)) continue;
        chart.points.push_back({point.date, *value});
        // The first kept point sets the maximum whatever its value, later ones can only raise it.
        // Skipped points have no part in it.
        if (chart.points.size() == 1 || *value > chart.maximum) chart.maximum = *value;
    }
    // CPU keeps a fixed scale up to 100; the other metrics leave a fifth of headroom, so a maximum
    // of 10 gives a top of 12. The floor of 0.1 covers an empty or idle series, because the
    // drawing divides by top.
    const double top = metric == AppMetric::cpu ? 100.0 : 1.2 * chart.maximum;
    chart.top = top < 0.1 ? 0.1 : top;
    chart.label = chartLabel(metric, chart.maximum);
    return chart;
}

std::vector<FloatingChip> floatingChips(const HealthRating& health) {
    auto chip = [](std::string title, std::optional<Rating> rating) {
        FloatingChip c{title, rating, rating ? ratingColor(*rating) : palette::gray, title};
        if (rating) c.tooltip += ": " + std::string(rawValue(*rating));
        return c;
    };
    return {chip("Memory", health.memory), chip("CPU", health.cpu), chip("Disk", health.disk),
            chip("Heat", health.thermal)};
}

FloatingTableContent floatingTableContent(const std::optional<MonitorSnapshot>& snapshot, const MetricsHistory& history,
                                          AppMetric metric) {
    FloatingTableContent c;
    c.buttons = {{"collapse", "chevron.left", "Collapse"},
                 {"options", "slider.horizontal.3", "Appearance"},
                 {"close", "xmark", "Close"}};
    c.footer = {{"dashboard", "Dashboard", "chart.xyaxis.line", true}, {"cleanup", "Clean up", "sparkles", false}};
    if (!snapshot) {
        c.subtitle = text::measuring;
        c.dot = palette::gray;
        return c;
    }
    const SystemStats& s = snapshot->system;
    c.measuring = false;
    c.subtitle = subtitle(s.pressure);
    c.dot = pressureColor(s.pressure);
    c.tiles = tiles(s, metric);
    c.chart = floatingChart(history, metric);
    const std::vector<AppGroup> apps = snapshot->topApps(metric, 5);
    // Worked out before the rows, since each row needs the shared maximum for its bar.
    c.maxValue = listMaxValue(apps, metric);
    for (const AppGroup& app : apps) c.apps.push_back({app, appRow(app, metric, c.maxValue)});
    c.chips = floatingChips(HealthRating(s));
    return c;
}

}  // namespace brenlix::app
