/*
 * Turns a monitor snapshot and a health rating into the texts, colours and flags of the dashboard,
 * keeping no state between calls. The pressure pill, the CPU load text and the scale of the app
 * list come from the functions the popover also uses, so both views show these values alike. An
 * absent GPU reading or rating becomes placeholder text, and an absent snapshot leaves the header
 * without a pill.
 */
#include "QuorvelBrenlix/Views/Content/DashboardContent.h"

#include <cctype>
#include <cmath>

#include "BrenlixCore/Util/ByteFormat.h"
#include "QuorvelBrenlix/Views/Content/NumberText.h"
#include "QuorvelBrenlix/Views/Content/PopoverContent.h"

namespace brenlix::app {

DashboardHeader dashboardHeader(const std::optional<MonitorSnapshot>& snapshot, bool showsOwnIcon) {
    DashboardHeader h;
    if (snapshot) h.pill = pressurePill(snapshot->system.pressure);
    h.showsSettingsAndQuit = !showsOwnIcon;
    return h;
}

std::string thermalWord(ThermalLevel level) {
    std::string word(rawValue(level));
    // std::toupper is undefined for negative values other than EOF, hence the cast to unsigned
    // char before the call.
    if (!word.empty()) word[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(word[0])));
    return word;
}

DashboardHero dashboardHero(const SystemStats& s, int activeCores) {
    DashboardHero h;
    const auto used = ByteFormat::parts(s.memoryUsed, true);
    const auto free = ByteFormat::parts(s.diskFree, false);
    const auto swap = ByteFormat::parts(s.swapUsed, true);
    h.heroes = {
        {"Memory used", used.value, used.unit, "of " + ByteFormat::memory(s.memoryTotal), palette::accent},
        {"CPU load", cpuLoadText(s.cpuLoad), "%", text::count(activeCores, "core", "cores"), palette::accent},
        {"Free disk", free.value, free.unit, "of " + ByteFormat::string(s.diskTotal), palette::secondary},
        {"Swap", swap.value, swap.unit, s.swapUsed == 0 ? "Nothing swapped" : "Memory spilled to disk",
         palette::secondary},
    };
    std::string gpu = text::dash;
    // The dash stays unless the reading is present and finite, so it never gets a percent sign
    // attached. A reading of 37.6 gives "38%".
    if (s.gpuUtilization && std::isfinite(*s.gpuUtilization)) gpu = text::fixed(*s.gpuUtilization, 0) + "%";
    h.details = {
        {"Compressed", ByteFormat::memory(s.memoryCompressed)},
        {"Wired", ByteFormat::memory(s.memoryWired)},
        {"GPU", gpu},
        {"Thermal", thermalWord(s.thermal)},
        {"Disk read", ByteFormat::rate(s.diskReadPerSecond)},
        {"Disk write", ByteFormat::rate(s.diskWritePerSecond)},
    };
    return h;
}

std::vector<HealthRowContent> healthRows(const HealthRating& health) {
    auto row = [](std::string title, std::string explanation, std::optional<Rating> rating) {
        // Each row starts as still measuring; the word and colour are replaced together, and only
        // when a rating exists.
        HealthRowContent r{std::move(title), std::move(explanation), rating, text::measuring, palette::green};
        if (rating) {
            r.word = std::string(rawValue(*rating));
            r.color = ratingColor(*rating);
        }
        return r;
    };
    return {row("Memory headroom", "Pressure and swap", health.memory),
            row("CPU headroom", "Load across all cores", health.cpu),
            row("Disk space", "Free space on the data volume", health.disk),
            row("Thermal", "Is the computer throttling?", health.thermal)};
}

TopAppsContent topAppsContent(const MonitorSnapshot& snapshot, AppMetric metric) {
    TopAppsContent c;
    c.apps = snapshot.topApps(metric, 10);
    // Needs the list filled just above: the scale is its first entry's value, which relies on
    // topApps putting the largest first.
    c.maxValue = listMaxValue(c.apps, metric);
    // The app count covers all groups of the snapshot, not just the ten kept for the list.
    c.summary = text::count(snapshot.readableProcessCount, "process", "processes") + " in " +
                text::count(static_cast<std::int64_t>(snapshot.apps.size()), "app", "apps");
    // At zero the note stays unset, so the view can tell "nothing hidden" from a count.
    if (snapshot.hiddenProcessCount > 0)
        c.hiddenNote =
            "\u00b7 " + text::count(snapshot.hiddenProcessCount, "system process", "system processes") + " hidden";
    return c;
}

}  // namespace brenlix::app
