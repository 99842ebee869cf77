#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "QuorvelBrenlix/Views/SettingsModel.h"

namespace brenlix::app {

// A picker: its label, options in case order and the chosen one.
struct PickerContent {
    std::string label;
    std::vector<std::string> options;
    int index = 0;
    bool operator==(const PickerContent&) const = default;
};

// A stepper: its label and whether each direction can still step.
struct StepperContent {
    std::string label;
    bool enabled = true;
    bool canDown = true;
    bool canUp = true;
    bool operator==(const StepperContent&) const = default;
};

struct SettingsContent {
    // Section headers (Linux words: the tray, the taskbar)
    std::string generalSection = "General";
    std::string floatingSection = "Floating monitor";
    std::string suiteSection = "Suite";
    std::string dockSection = "Taskbar badges";
    std::string alertsSection = "Background alerts";
    // General
    PickerContent menuBar;
    std::string loginToggle = "Open at login";
    // Floating monitor
    std::string floatingToggle;
    PickerContent theme;
    PickerContent look;
    std::optional<std::string> floatingNote;
    // Dock badges
    PickerContent dockBadges;
    StepperContent memoryThreshold;
    StepperContent cpuThreshold;
    std::optional<std::string> dockAccessNote;
    // Background alerts
    std::string memoryPressureToggle = "Memory pressure stays critical for 30 seconds";
    std::string lowDiskToggle = "Free disk drops below";
    StepperContent lowDiskThreshold;
    std::string heavyAppToggle = "An app uses more memory than";
    StepperContent heavyAppThreshold;
    std::string alertsFootnote =
        "Alerts only inform. They never clean or quit anything. Each alert waits 30 minutes before repeating.";
    std::string version;
};

// What the desktop offers the taskbar badges: whether the taskbar reports
// where its icons are (the Linux stand-in for the Dock's accessibility
// trust), and whether a compositing manager runs (without one the
// transparent overlay cannot be drawn, so no badge shows).
struct DockSupport {
    bool readable = true;
    bool compositing = true;
};

SettingsContent settingsContent(const SettingsViewState& state, bool suiteActive, const std::string& hotKeyName,
                                DockSupport dock, const std::string& version);

// The steppers' conversions and steps.
namespace thresholds {
inline constexpr std::uint64_t megabyte = 1048576ULL;  // 2^20
inline constexpr std::uint64_t decimalGigabyte = 1000000000ULL;
inline constexpr std::uint64_t binaryGigabyte = 1073741824ULL;  // 2^30

std::uint64_t megabytes(std::uint64_t bytes);  // rounded down
std::uint64_t fromMegabytes(std::uint64_t n);  // saturating
std::uint64_t units(std::uint64_t bytes, std::uint64_t unit);
std::uint64_t fromUnits(std::uint64_t n, std::uint64_t unit);  // saturating
// One step of a whole-number stepper, kept inside [low, high].
std::uint64_t step(std::uint64_t value, std::uint64_t low, std::uint64_t high, std::uint64_t by, bool up);
// One step of the CPU stepper in [5, 200]; a value that is not a number
// steps from the low end.
double stepCpu(double value, bool up);
// The CPU threshold as the label shows it: truncated toward zero, or "—"
// for a value that is not finite or beyond a 64-bit integer.
std::string cpuText(double value);

DockBadgeSettings memorySteppedBy(DockBadgeSettings settings, bool up);
DockBadgeSettings cpuSteppedBy(DockBadgeSettings settings, bool up);
AlertSettings lowDiskSteppedBy(AlertSettings settings, bool up);
AlertSettings heavyAppSteppedBy(AlertSettings settings, bool up);
}  // namespace thresholds

}  // namespace brenlix::app
