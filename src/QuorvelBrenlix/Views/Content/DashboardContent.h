#pragma once

#include "BrenlixCore/Monitor/HealthRating.h"
#include "BrenlixCore/Monitor/MonitorSnapshot.h"
#include "QuorvelBrenlix/Views/Content/ChartContent.h"
#include "QuorvelBrenlix/Views/Content/PieceContent.h"

#include <optional>
#include <string>
#include <vector>

namespace brenlix::app {

struct DashboardHeader {
    std::string title = "Your computer, right now";
    std::string subtitle = "Live every 2 seconds \u00b7 last 5 minutes kept in memory";
    std::optional<PressurePillContent> pill;
    bool showsSettingsAndQuit = false;  // while the app's own tray icon is hidden
};
DashboardHeader dashboardHeader(const std::optional<MonitorSnapshot>& snapshot, bool showsOwnIcon);

// The hero card: four figures over six small ones.
struct DashboardHero {
    std::vector<HeroContent> heroes;
    std::vector<DetailStatContent> details;
};
DashboardHero dashboardHero(const SystemStats& s, int activeCores);

struct HealthRowContent {
    std::string title;
    std::string explanation;
    std::optional<Rating> rating;  // absent: "Measuring…"
    std::string word;              // the rating word, or "Measuring…"
    Rgb color;                     // the chip's colour (unused while measuring)
    bool operator==(const HealthRowContent&) const = default;
};
std::vector<HealthRowContent> healthRows(const HealthRating& health);

struct TopAppsContent {
    std::vector<AppGroup> apps;  // at most 10
    double maxValue = 0;
    std::string summary;                   // "412 processes in 57 apps"
    std::optional<std::string> hiddenNote;  // "· 3 system processes hidden"
    std::string hint = "Hover an app to quit it";
};
TopAppsContent topAppsContent(const MonitorSnapshot& snapshot, AppMetric metric);

// The raw thermal value with its first letter capitalised.
std::string thermalWord(ThermalLevel level);

}  // namespace brenlix::app
