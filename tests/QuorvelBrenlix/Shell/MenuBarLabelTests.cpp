#include <gtest/gtest.h>

#include "QuorvelBrenlix/Shell/MenuBarLabel.h"
#include "QuorvelBrenlix/Shell/Linux/MenuBarPainter.h"

namespace brenlix::app {
namespace {

using C = MenuBarLabelContent;
constexpr std::uint64_t GiB = 1ULL << 30;

SystemGlance glance(std::uint64_t used, std::uint64_t total, MemoryPressure pressure = MemoryPressure::normal) {
    SystemGlance g;
    g.memoryUsed = used;
    g.memoryTotal = total;
    g.pressure = pressure;
    return g;
}

struct LabelCase {
    const char* name;
    std::optional<SystemGlance> glance;
    MenuBarDisplay display;
    bool badge;
    C::Tint tint;
    C::Symbol symbol;
    bool showsBar;
    double barFill;  // checked only with the bar
    std::optional<std::string> text;
    double width;  // symbol 16.2 -> 17, "100%" 27.1 -> 28
    std::string accessibility;
};

class MenuBarLabelTable : public ::testing::TestWithParam<LabelCase> {};

TEST_P(MenuBarLabelTable, ContentFollowsGlanceDisplayAndBadge) {
    const LabelCase& c = GetParam();
    const C content = MenuBarLabel::content(c.glance, c.display, c.badge, 16.2, 27.1);
    EXPECT_EQ(content.tint, c.tint);
    EXPECT_EQ(content.symbol, c.symbol);
    EXPECT_EQ(content.isTemplate, c.tint == C::Tint::none);
    EXPECT_EQ(content.showsBar, c.showsBar);
    if (c.showsBar) {
        EXPECT_DOUBLE_EQ(content.barFill, c.barFill);
    }
    EXPECT_EQ(content.percentText, c.text);
    EXPECT_DOUBLE_EQ(content.width, c.width);
    EXPECT_EQ(MenuBarLabel::accessibilityText(c.glance), c.accessibility);
}

void PrintTo(const LabelCase& c, std::ostream* os) { *os << c.name; }

INSTANTIATE_TEST_SUITE_P(
    Cases, MenuBarLabelTable,
    ::testing::Values(
        LabelCase{"half", glance(8 * GiB, 16 * GiB), MenuBarDisplay::barAndPercent, false, C::Tint::none,
                  C::Symbol::gauge, true, 6.5, "50%", 17 + 9 + 28 + 3, "Quorvel Brenlix, memory 50 percent used"},
        LabelCase{"warning", glance(8 * GiB, 16 * GiB, MemoryPressure::warning), MenuBarDisplay::barAndPercent,
                  false, C::Tint::orange, C::Symbol::gauge, true, 6.5, "50%", 57,
                  "Quorvel Brenlix, memory 50 percent used"},
        LabelCase{"critical", glance(8 * GiB, 16 * GiB, MemoryPressure::critical), MenuBarDisplay::barAndPercent,
                  true, C::Tint::red, C::Symbol::warning, true, 6.5, "50%", 57,
                  "Quorvel Brenlix, memory 50 percent used"},
        LabelCase{"badge", glance(8 * GiB, 16 * GiB), MenuBarDisplay::barAndPercent, true, C::Tint::orange,
                  C::Symbol::warning, true, 6.5, "50%", 57, "Quorvel Brenlix, memory 50 percent used"},
        LabelCase{"overfull", glance(20 * GiB, 16 * GiB), MenuBarDisplay::barAndPercent, false, C::Tint::none,
                  C::Symbol::gauge, true, 13, "100%", 57, "Quorvel Brenlix, memory 100 percent used"},
        LabelCase{"zeroTotal", glance(5, 0), MenuBarDisplay::barAndPercent, false, C::Tint::none,
                  C::Symbol::gauge, true, 1.5, "0%", 57, "Quorvel Brenlix, memory 0 percent used"},
        LabelCase{"tiny", glance(5, 100), MenuBarDisplay::barAndPercent, false, C::Tint::none, C::Symbol::gauge,
                  true, 1.5, "5%", 57, "Quorvel Brenlix, memory 5 percent used"},
        LabelCase{"halfUp", glance(995, 1000), MenuBarDisplay::barAndPercent, false, C::Tint::none,
                  C::Symbol::gauge, true, 13 * 0.995, "100%", 57, "Quorvel Brenlix, memory 100 percent used"},
        LabelCase{"roundDown", glance(424, 1000), MenuBarDisplay::bar, false, C::Tint::none, C::Symbol::gauge,
                  true, 13 * 0.424, std::nullopt, 17 + 9, "Quorvel Brenlix, memory 42 percent used"},
        LabelCase{"iconOnly", glance(8 * GiB, 16 * GiB), MenuBarDisplay::iconOnly, false, C::Tint::none,
                  C::Symbol::gauge, false, 0, std::nullopt, 17, "Quorvel Brenlix, memory 50 percent used"},
        LabelCase{"noGlance", std::nullopt, MenuBarDisplay::barAndPercent, false, C::Tint::none,
                  C::Symbol::gauge, false, 0, std::nullopt, 17, "Quorvel Brenlix"},
        LabelCase{"noGlanceBadge", std::nullopt, MenuBarDisplay::bar, true, C::Tint::orange, C::Symbol::warning,
                  false, 0, std::nullopt, 17, "Quorvel Brenlix"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MenuBarLabel, WidthDoesNotDependOnTheValue) {
    const double a = MenuBarLabel::content(glance(1, 100), MenuBarDisplay::barAndPercent, false, 16, 27).width;
    const double b = MenuBarLabel::content(glance(100, 100), MenuBarDisplay::barAndPercent, false, 16, 27).width;
    EXPECT_DOUBLE_EQ(a, b);
}

// The tray is drawn again only when its icon would change to the eye: not
// for a few megabytes, but for a visible step of the bar, a tint or a badge.
TEST(MenuBarLabel, TheSquareImageKeyChangesOnlyWithWhatTheIconShows) {
    constexpr std::uint64_t MiB = 1ULL << 20;
    const auto key = [](const std::optional<SystemGlance>& g, MenuBarDisplay display = MenuBarDisplay::barAndPercent,
                        bool badge = false) { return squareImageKey(g, display, badge); };
    const SquareImageKey half = key(glance(8 * GiB, 16 * GiB));
    EXPECT_TRUE(half.showsBar);
    EXPECT_EQ(key(glance(8 * GiB + MiB, 16 * GiB)), half);
    EXPECT_NE(key(glance(8 * GiB + 100 * MiB, 16 * GiB)), half);
    EXPECT_NE(key(glance(8 * GiB, 16 * GiB, MemoryPressure::warning)), half);
    EXPECT_NE(key(glance(8 * GiB, 16 * GiB), MenuBarDisplay::barAndPercent, true), half);
    const SquareImageKey iconOnly = key(glance(8 * GiB, 16 * GiB), MenuBarDisplay::iconOnly);
    EXPECT_FALSE(iconOnly.showsBar);
    EXPECT_EQ(key(glance(12 * GiB, 16 * GiB), MenuBarDisplay::iconOnly), iconOnly);
}

}  // namespace
}  // namespace brenlix::app
