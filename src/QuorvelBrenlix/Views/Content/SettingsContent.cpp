/*
 * Turns the stored settings into the labels, selected positions and button states of the settings
 * view, and computes the new settings when a stepper is pressed. Thresholds are stored in bytes
 * but shown and stepped in whole units, so the helpers convert down, step within a range and
 * convert back. The ranges in the stepping functions and in settingsContent must match, or a
 * button would be enabled where a step changes nothing.
 */
#include "QuorvelBrenlix/Views/Content/SettingsContent.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "QuorvelBrenlix/Views/Content/NumberText.h"

namespace brenlix::app {

namespace thresholds {

namespace {
constexpr std::uint64_t maxU64 = std::numeric_limits<std::uint64_t>::max();
constexpr double cpuLow = 5.0, cpuHigh = 200.0, cpuStep = 5.0;
}  // namespace

// The shift rounds down: 1,048,575 bytes count as 0 and 1,048,576 as 1.
std::uint64_t megabytes(std::uint64_t bytes) {
    return bytes >> 20;
}
std::uint64_t fromMegabytes(std::uint64_t n) {
    // Beyond this limit the shift would drop the top bits and give a small threshold, so the
    // result stops at the maximum.
    return n > (maxU64 >> 20) ? maxU64 : n << 20;
}
std::uint64_t units(std::uint64_t bytes, std::uint64_t unit) {
    return unit == 0 ? 0 : bytes / unit;
}
std::uint64_t fromUnits(std::uint64_t n, std::uint64_t unit) {
    // The unit is tested first so that the division never sees zero; a zero unit yields 0.
    return unit != 0 && n > maxU64 / unit ? maxU64 : n * unit;
}

std::uint64_t step(std::uint64_t value, std::uint64_t low, std::uint64_t high, std::uint64_t by, bool up) {
    // Overflow is caught before clamping, because unsigned values wrap. Stepping 50 down by 100
    // gives 0 and then the low bound, whereas a wrapped value would be clamped to the high bound.
    std::uint64_t next;
    if (up)
        next = value > maxU64 - by ? maxU64 : value + by;
    else
        next = value < by ? 0 : value - by;
    return std::clamp(next, low, high);
}

double stepCpu(double value, bool up) {
    // NaN would pass through std::clamp unchanged, so a non-finite value restarts from the low
    // bound: a step up gives 10, a step down 5.
    const double base = std::isfinite(value) ? value : cpuLow;
    return std::clamp(up ? base + cpuStep : base - cpuStep, cpuLow, cpuHigh);
}

std::string cpuText(double value) {
    // Past ±2^63 the truncation has no 64-bit integer to land in.
    if (!std::isfinite(value) || std::abs(value) >= 9223372036854775808.0) return text::dash;
    // Truncates instead of rounding, so 12.9 shows as "12".
    return text::decimal(static_cast<std::int64_t>(std::trunc(value)));
}

DockBadgeSettings memorySteppedBy(DockBadgeSettings s, bool up) {
    // Steps are not aligned to multiples of 100: 250 MB goes up to 350, and 7950 stops at 8000.
    // Any part of a megabyte is lost in the conversion.
    s.memoryThreshold = fromMegabytes(step(megabytes(s.memoryThreshold), 100, 8000, 100, up));
    return s;
}
DockBadgeSettings cpuSteppedBy(DockBadgeSettings s, bool up) {
    s.cpuThreshold = stepCpu(s.cpuThreshold, up);
    return s;
}
AlertSettings lowDiskSteppedBy(AlertSettings s, bool up) {
    // Free disk space steps in decimal gigabytes, the app threshold below in binary ones. Each
    // function must use one unit in both directions, or the value would drift with every press.
    s.lowDiskThreshold = fromUnits(step(units(s.lowDiskThreshold, decimalGigabyte), 5, 200, 5, up), decimalGigabyte);
    return s;
}
AlertSettings heavyAppSteppedBy(AlertSettings s, bool up) {
    s.heavyAppThreshold = fromUnits(step(units(s.heavyAppThreshold, binaryGigabyte), 1, 64, 1, up), binaryGigabyte);
    return s;
}

}  // namespace thresholds

namespace {

template <class E>
int indexOf(E value) {
    // The result is a position in allCases, so the label lists in settingsContent must keep the
    // order of the enumerators. A value not found there selects the first label.
    int i = 0;
    for (E e : quorvel::allCases<E>()) {
        if (e == value) return i;
        ++i;
    }
    return 0;
}

StepperContent wholeStepper(std::string label, bool enabled, std::uint64_t n, std::uint64_t low, std::uint64_t high) {
    // The last two flags tell whether a step down and a step up are possible: at 100 in a range of
    // 100 to 8000 only up is.
    return {std::move(label), enabled, n > low, n < high};
}

}  // namespace

SettingsContent settingsContent(const SettingsViewState& s, bool suiteActive, const std::string& hotKeyName,
                                DockSupport dock, const std::string& version) {
    using namespace thresholds;
    SettingsContent c;
    c.menuBar = {
        "Tray icon shows", {"Icon only", "Icon and memory bar", "Icon, memory bar and %"}, indexOf(s.menuBarDisplay)};
    c.floatingToggle = "Show floating monitor (" + hotKeyName + ")";
    c.theme = {"Theme", {"System", "Light", "Dark"}, indexOf(s.floatingTheme)};
    c.look = {"Look", {"Glass", "Solid", "Fade 60%", "Fade 35%"}, indexOf(s.floatingLook)};
    if (suiteActive) c.floatingNote = "The suite's floating bar replaces it while two Quorvel apps run.";

    c.dockBadges = {"Show on taskbar icons", {"Off", "Memory", "CPU"}, indexOf(s.dockBadges)};
    const std::uint64_t mb = megabytes(s.dockBadgeSettings.memoryThreshold);
    c.memoryThreshold =
        wholeStepper("Only above " + text::decimal(mb) + " MB", s.dockBadges == DockBadgeMode::memory, mb, 100, 8000);
    const double cpu = s.dockBadgeSettings.cpuThreshold;
    // The negated comparisons matter for NaN: both come out true, so both buttons stay usable and
    // a press lets stepCpu restore a finite value.
    c.cpuThreshold = {"Only above " + cpuText(cpu) + "% CPU", s.dockBadges == DockBadgeMode::cpu, !(cpu <= 5.0),
                      !(cpu >= 200.0)};
    // With badges off neither note is set. An unreadable taskbar is reported ahead of missing
    // compositing, so at most one note appears.
    if (s.dockBadges != DockBadgeMode::off && !dock.readable)
        c.dockAccessNote = "Needs an X11 desktop whose taskbar reports where its icons are. Nothing else is read.";
    else if (s.dockBadges != DockBadgeMode::off && !dock.compositing)
        c.dockAccessNote = "Badges show only while a compositing manager runs, and none is running now.";

    const AlertSettings& a = s.alertSettings;
    const std::uint64_t gb = units(a.lowDiskThreshold, decimalGigabyte);
    c.lowDiskThreshold = wholeStepper(text::decimal(gb) + " GB", a.lowDiskEnabled, gb, 5, 200);
    const std::uint64_t gib = units(a.heavyAppThreshold, binaryGigabyte);
    c.heavyAppThreshold = wholeStepper(text::decimal(gib) + " GB", a.heavyAppEnabled, gib, 1, 64);
    c.version = "Version " + (version.empty() ? std::string("dev") : version);
    return c;
}

}  // namespace brenlix::app
