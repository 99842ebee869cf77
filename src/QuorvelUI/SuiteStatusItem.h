#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "QuorvelUI/FloatingLayout.h"
#include "QuorvelUI/KeyValueStore.h"
#include "QuorvelUI/SuiteFormat.h"
#include "QuorvelUI/Theme.h"

namespace quorvel::ui {

class SuiteHost;

// The suite's one shared tray item, shown by the hosting member. Main thread.
class SuiteStatusItem {
public:
    virtual ~SuiteStatusItem() = default;
    // Really on screen: a tray exists, the icon is shown and placed.
    virtual bool isVisible() const = 0;
    virtual void update(const MenuBarValues& values, suite::GlanceLevel worst) = 0;
    // Removes the item for good.
    virtual void withdraw() = 0;
};

struct SuiteStatusItemFactory {
    std::function<std::optional<double>()> preferredPosition;
    std::function<std::unique_ptr<SuiteStatusItem>(SuiteHost& host)> make;
};

// Where the tray keeps the shared item's place, in the app's own store.
namespace SuiteStatusItemPosition {
inline constexpr const char* autosaveName = "QuorvelSuite";
inline constexpr const char* defaultsKey = "NSStatusItem Preferred Position QuorvelSuite";
std::optional<double> read(const KeyValueStore& defaults);
void write(double position, KeyValueStore& defaults);
}  // namespace SuiteStatusItemPosition

// What the shared item shows for some values and a worst level.
struct StatusItemAppearance {
    suite::GlanceLevel markLevel = suite::GlanceLevel::ok;
    Size imageSize{16, 16};   // 30 x 16 with a badge
    std::optional<Rgb> tint;  // none for ok
    std::string title;        // "" or " " + texts joined by two spaces
    std::string accessibilityLabel;
    friend bool operator==(const StatusItemAppearance&, const StatusItemAppearance&) = default;

    static StatusItemAppearance of(const MenuBarValues& values, suite::GlanceLevel worst, const NumberLocale& locale);
};

// The suite mark: a ring of seven arcs in a 16 x 16 box (origin bottom left,
// y up), with a badge to its right for notice and alert.
namespace SuiteMark {
struct Arc {
    Point center;
    double radius;
    double startDegrees;  // counter-clockwise from the positive x axis
    double spanDegrees;
};
inline constexpr double lineWidth = 1.9;
std::vector<Arc> ring();
Size imageSize(suite::GlanceLevel level);
std::optional<LevelSymbol> badge(suite::GlanceLevel level);
inline constexpr Rect badgeRect{18, 2, 11, 12};
}  // namespace SuiteMark

}  // namespace quorvel::ui
