#pragma once

#include "BrenlixCore/Monitor/AppGroup.h"
#include "BrenlixCore/Monitor/MonitorSnapshot.h"
#include "BrenlixCore/Monitor/SystemStats.h"
#include "QuorvelBrenlix/Views/Content/Palette.h"

#include <cstdint>
#include <optional>
#include <string>

namespace brenlix::app {

// An app group's value for a metric as its row shows it.
std::string appMetricDisplay(AppMetric metric, const AppGroup& app);

// The bar fraction of a value against the list's largest: 0 for a zero,
// negative or non-finite scale or value, never above 1.
double barFraction(double value, double maxValue);

struct PressurePillContent {
    std::string text;
    Rgb color;
    bool operator==(const PressurePillContent&) const = default;
};
PressurePillContent pressurePill(MemoryPressure pressure);

// A large figure with caption, unit and detail.
struct HeroContent {
    std::string caption;
    std::string value;
    std::string unit;
    std::optional<std::string> detail;
    Rgb color;
    bool operator==(const HeroContent&) const = default;
};

// A small label over a value.
struct DetailStatContent {
    std::string label;
    std::string value;
    bool operator==(const DetailStatContent&) const = default;
};

// One app row.
struct AppRowContent {
    std::string name;
    std::optional<std::string> processCount;  // "2 processes"; only for more than one
    std::string value;
    double fraction = 0;  // the bar draws at least a 3-point stub
    std::string tooltip;  // empty: none
    bool mayOfferQuit = false;  // has a bundle path; the running app is checked on hover
    bool operator==(const AppRowContent&) const = default;
};
AppRowContent appRow(const AppGroup& app, AppMetric metric, double maxValue);

// Whether a hovered row offers Quit: a running application was found for it
// and it is not this program.
bool rowOffersQuit(const AppGroup& app, std::optional<std::int64_t> runningPid, std::int64_t ownPid);

struct QuitDialogContent {
    std::string title;
    std::string message;
    std::string confirm;
    std::string cancel;
    bool operator==(const QuitDialogContent&) const = default;
};
QuitDialogContent quitDialog(const AppGroup& app);

// The largest value of a ranked list (its first entry), 0 when empty.
double listMaxValue(const std::vector<AppGroup>& apps, AppMetric metric);

}  // namespace brenlix::app
