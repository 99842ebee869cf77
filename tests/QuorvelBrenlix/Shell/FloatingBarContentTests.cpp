/*
 * Checks how a system glance turns into the texts, bar length and dot colour of the floating bar,
 * and how the theme and look pickers mark the stored choice. Both are plain function calls with no
 * window or fixture. The cases sit at the edges: no glance, no load, no total, overfull memory and
 * halves that have to be rounded.
 */
#include "QuorvelBrenlix/Floating/FloatingBarContent.h"

#include <gtest/gtest.h>

namespace brenlix::app {
namespace {

constexpr std::uint64_t GiB = 1ULL << 30;

// The defaults describe a calm system, so a test names just the values it is about. The disk
// figure is fixed and decimal: 200 billion bytes read as "200.0 GB", where binary units would give
// about 186.
SystemGlance glance(std::uint64_t used, std::uint64_t total, std::optional<double> cpu = 12.4,
                    MemoryPressure pressure = MemoryPressure::normal) {
    SystemGlance g;
    g.memoryUsed = used;
    g.memoryTotal = total;
    g.cpuLoad = cpu;
    g.pressure = pressure;
    g.diskFree = 200'000'000'000ULL;
    return g;
}

TEST(FloatingBarContent, BeforeTheFirstGlanceEverythingWaits) {
    const FloatingBarContent content = floatingBarContent(std::nullopt);
    EXPECT_EQ(content.dot, palette::gray);
    // An empty bar is still 2 long, the same minimum that a tiny share gets.
    EXPECT_EQ(content.memoryFill, 2);
    EXPECT_EQ(content.memory, "\u2014");
    EXPECT_EQ(content.cpu, "\u2014");
    EXPECT_EQ(content.disk, "\u2014");
}

TEST(FloatingBarContent, MemoryBarAndPercentage) {
    // The fill is the used share of 30, held between 2 and 30: 1 of 8 gives 3.75, one percent
    // would give 0.3 and is raised to 2, and 16.5 of 16 GiB stops at 30. A total of zero counts as
    // a share of zero, so nothing is divided by it.
    const struct {
        const char* name;
        SystemGlance glance;
        double fill;
        const char* memory;
    } cases[] = {
        {"half", glance(8 * GiB, 16 * GiB), 15, "50%"},
        {"more used than there is", glance(16 * GiB + GiB / 2, 16 * GiB), 30, "100%"},
        {"a tiny share still shows", glance(16 * GiB / 100, 16 * GiB), 2, "1%"},
        {"no total", glance(GiB, 0), 2, "0%"},
        {"a half rounds away from zero", glance(1, 8), 3.75, "13%"},
    };
    for (const auto& c : cases) {
        const FloatingBarContent content = floatingBarContent(c.glance);
        EXPECT_DOUBLE_EQ(content.memoryFill, c.fill) << c.name;
        EXPECT_EQ(content.memory, c.memory) << c.name;
    }
}

TEST(FloatingBarContent, CpuDiskAndPressure) {
    const FloatingBarContent loaded = floatingBarContent(glance(8 * GiB, 16 * GiB, 12.4));
    EXPECT_EQ(loaded.cpu, "12%");
    EXPECT_EQ(loaded.disk, "200.0 GB");
    EXPECT_EQ(loaded.dot, palette::green);
    const FloatingBarContent unknown = floatingBarContent(glance(8 * GiB, 16 * GiB, std::nullopt));
    EXPECT_EQ(unknown.cpu, "\u2014") << "a glance without a load";
    EXPECT_EQ(unknown.memory, "50%");
    EXPECT_EQ(unknown.disk, "200.0 GB");
    EXPECT_EQ(floatingBarContent(glance(1, 2, 99.6)).cpu, "100%");
    // Zero is a measured load and is printed, unlike a missing one, which shows the dash.
    EXPECT_EQ(floatingBarContent(glance(1, 2, 0)).cpu, "0%");
    // A half goes to the even neighbour here, so 12.5 becomes 12, whereas the memory text turns
    // the same 12.5 into 13. Sharing one rounding helper would break one of the two.
    EXPECT_EQ(floatingBarContent(glance(1, 2, 12.5)).cpu, "12%") << "as \"%.0f\" rounds";
    EXPECT_EQ(floatingBarContent(glance(1, 2, 5, MemoryPressure::warning)).dot, palette::orange);
    EXPECT_EQ(floatingBarContent(glance(1, 2, 5, MemoryPressure::critical)).dot, palette::red);
}

TEST(FloatingOptionPickers, ThemeAndLookWithTheStoredChoiceSelected) {
    // Neither value is the first of its list, so a picker that simply marked its first entry would
    // fail.
    const auto pickers = floatingOptionPickers(FloatingTheme::dark, FloatingLook::faint);
    ASSERT_EQ(pickers.size(), 2u);
    EXPECT_EQ(pickers[0].label, "Theme");
    EXPECT_EQ(pickers[1].label, "Look");
    const std::vector<FloatingPickerChoice> theme = {
        {"theme-system", "System", false}, {"theme-light", "Light", false}, {"theme-dark", "Dark", true}};
    const std::vector<FloatingPickerChoice> look = {{"look-glass", "Glass", false},
                                                    {"look-solid", "Solid", false},
                                                    {"look-subtle", "Fade 60%", false},
                                                    {"look-faint", "Fade 35%", true}};
    EXPECT_EQ(pickers[0].choices, theme);
    EXPECT_EQ(pickers[1].choices, look);
    // Exactly one selected in each, for every stored choice.
    for (FloatingTheme t : quorvel::allCases<FloatingTheme>()) {
        for (FloatingLook l : quorvel::allCases<FloatingLook>()) {
            for (const FloatingPicker& picker : floatingOptionPickers(t, l)) {
                // A theme or look added without a choice of its own would leave nothing selected,
                // and the count of 0 would fail here.
                EXPECT_EQ(std::count_if(picker.choices.begin(), picker.choices.end(),
                                        [](const auto& c) { return c.selected; }),
                          1)
                    << picker.label;
            }
        }
    }
}

}  // namespace
}  // namespace brenlix::app
