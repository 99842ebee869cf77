/*
 * Builds the small pieces shared by the monitor views: app rows, the pressure pill, the quit
 * dialog and the scale of a ranked list. A list's scale comes from listMaxValue and is handed to
 * appRow for each row, where barFraction turns it into a bar length. Absent or non-finite readings
 * end as placeholder text or an empty bar.
 */
#include "QuorvelBrenlix/Views/Content/PieceContent.h"

#include <cmath>

#include "BrenlixCore/Util/ByteFormat.h"
#include "QuorvelBrenlix/Views/Content/NumberText.h"

namespace brenlix::app {

std::string appMetricDisplay(AppMetric metric, const AppGroup& app) {
    switch (metric) {
        case AppMetric::memory:
            return ByteFormat::memory(app.footprint);
        case AppMetric::cpu:
            if (!app.cpuPercent || !std::isfinite(*app.cpuPercent)) return text::dash;
            return text::fixed(*app.cpuPercent, 1) + "%";
        case AppMetric::disk:
            // Only when both directions are absent is the rate itself absent. With one present the
            // other counts as zero, so 300 read and no write figure shows the rate of 300.
            if (!app.diskReadPerSecond && !app.diskWritePerSecond) return ByteFormat::rate(std::nullopt);
            {
                const double total = app.diskReadPerSecond.value_or(0) + app.diskWritePerSecond.value_or(0);
                if (!std::isfinite(total)) return text::dash;
                return ByteFormat::rate(total);
            }
    }
    return text::dash;
}

double barFraction(double value, double maxValue) {
    // Checking the scale first rules out a division by zero. With a scale of 120, a value of 30
    // gives 0.25 and 150 is capped at 1.
    if (!std::isfinite(maxValue) || maxValue <= 0) return 0;
    if (!std::isfinite(value) || value <= 0) return 0;
    const double f = value / maxValue;
    return f > 1 ? 1 : f;
}

PressurePillContent pressurePill(MemoryPressure pressure) {
    switch (pressure) {
        case MemoryPressure::normal:
            return {"Memory pressure normal", pressureColor(pressure)};
        case MemoryPressure::warning:
            return {"Memory pressure elevated", pressureColor(pressure)};
        case MemoryPressure::critical:
            return {"Memory pressure critical", pressureColor(pressure)};
    }
    // Reached only by a value outside the enumerators, which is shown as the worst case.
    return {"Memory pressure critical", palette::red};
}

AppRowContent appRow(const AppGroup& app, AppMetric metric, double maxValue) {
    AppRowContent row;
    row.name = app.name;
    if (app.pids.size() > 1)
        row.processCount = text::count(static_cast<std::int64_t>(app.pids.size()), "process", "processes");
    row.value = appMetricDisplay(metric, app);
    // The bar uses the raw metric value, not the rounded text above, so two rows with the same
    // text may differ in length.
    row.fraction = barFraction(value(metric, app), maxValue);
    if (!app.bundlePath) row.tooltip = "Quit it from the app or terminal that started it.";
    row.mayOfferQuit = app.bundlePath.has_value();
    return row;
}

bool rowOffersQuit(const AppGroup& app, std::optional<std::int64_t> runningPid, std::int64_t ownPid) {
    // The pid comparison keeps the program from offering to quit itself; without a running pid
    // there is nothing to ask.
    return app.bundlePath.has_value() && runningPid.has_value() && *runningPid != ownPid;
}

QuitDialogContent quitDialog(const AppGroup& app) {
    return {"Quit " + app.name + "?",
            app.name + " is using " + ByteFormat::memory(app.footprint) +
                ". It will be asked to quit normally, like choosing Quit from its menu, and may ask you to save your "
                "work.",
            "Quit " + app.name, "Cancel"};
}

double listMaxValue(const std::vector<AppGroup>& apps, AppMetric metric) {
    if (apps.empty()) return 0;
    // Relies on the list being ranked by this same metric, largest first; otherwise larger rows
    // would all be capped at a full bar. A non-finite first value gives 0, which empties every bar
    // of the list.
    const double v = value(metric, apps.front());
    return std::isfinite(v) ? v : 0;
}

}  // namespace brenlix::app
