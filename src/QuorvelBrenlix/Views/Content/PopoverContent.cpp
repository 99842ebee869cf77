/*
 * Assembles what the tray popover shows from the latest snapshot and the state of the floating
 * monitor. The floating monitor's control is filled in first and needs no readings; the figures,
 * the heavy process line and the app list follow only when a snapshot exists.
 */
#include "QuorvelBrenlix/Views/Content/PopoverContent.h"

#include <cmath>

#include "BrenlixCore/Util/ByteFormat.h"
#include "QuorvelBrenlix/Views/Content/NumberText.h"

namespace brenlix::app {

std::string cpuLoadText(std::optional<double> load) {
    if (!load || !std::isfinite(*load)) return text::dash;
    // The number comes without a percent sign because callers put "%" in a separate unit field:
    // 37.6 gives "38".
    return text::fixed(*load, 0);
}

PopoverContent popoverContent(const std::optional<MonitorSnapshot>& snapshot, AppMetric metric, bool floatingVisible,
                              bool suiteActive, const std::string& hotKeyName) {
    PopoverContent c;
    c.pipSymbol = floatingVisible ? "pip.fill" : "pip";
    c.pipEnabled = !suiteActive;
    c.pipTooltip = suiteActive ? "Replaced by the suite's floating bar" : "Floating monitor (" + hotKeyName + ")";
    if (suiteActive) c.suiteNote = "Replaced by the suite's floating bar";
    // Before the first snapshot the popover already has a working control and tooltip, while
    // hasSnapshot stays false.
    if (!snapshot) return c;

    const SystemStats& s = snapshot->system;
    c.hasSnapshot = true;
    c.pill = pressurePill(s.pressure);
    const auto memory = ByteFormat::parts(s.memoryUsed, true);
    const auto disk = ByteFormat::parts(s.diskFree, false);
    c.heroes = {{memory.value, memory.unit, "Memory used"},
                {cpuLoadText(s.cpuLoad), "%", "CPU load"},
                {disk.value, disk.unit, "Free disk"}};
    if (!snapshot->heavyProcesses.empty()) {
        const HeavyProcess& p = snapshot->heavyProcesses.front();
        // Only the first heavy process is named. Without a parent name the line falls back to the
        // number, as in "started by pid 812".
        c.heavyLine = p.name + " uses " + ByteFormat::memory(p.footprint) + " \u2014 started by " +
                      (p.parentName ? *p.parentName : "pid " + text::decimal(static_cast<std::int64_t>(p.parentPID))) +
                      ".";
    }
    c.apps = snapshot->topApps(metric, 5);
    c.maxValue = listMaxValue(c.apps, metric);
    if (snapshot->hiddenProcessCount >= 1)
        c.hiddenNote = text::count(snapshot->hiddenProcessCount, "system process", "system processes") + " hidden";
    return c;
}

}  // namespace brenlix::app
