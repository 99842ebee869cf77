#include "BrenlixCore/Floating/FloatingLayout.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace brenlix {
namespace {

using namespace FloatingLayout;

const Size collapsed{220, 44};
const Size expanded{360, 420};
// A laptop screen with a menu bar, and a larger screen to its left and above.
const Rect primary(0, 0, 1440, 875);
const Rect left(-1920, 200, 1920, 1055);

TEST(FloatingLayoutTest, InitialFrameSitsSixteenPointsInFromTheTopRight) {
    struct Case {
        Size size;
        Rect visible;
        Rect expected;
    };
    const Case cases[] = {
        {collapsed, primary, Rect(1440 - 16 - 220, 875 - 16 - 44, 220, 44)},
        {expanded, left, Rect(-16 - 360, 1255 - 16 - 420, 360, 420)},
        {Size{100, 100}, Rect(0, 25, 800, 575), Rect(684, 484, 100, 100)},
    };
    for (const Case& c : cases) EXPECT_EQ(initialFrame(c.size, c.visible), c.expected);
}

TEST(FloatingLayoutTest, RestoredFrameNeedsTheCornerFortyPointsInsideAScreen) {
    struct Case {
        Point topLeft;
        std::vector<Rect> screens;
        std::optional<Rect> expected;
    };
    const Case cases[] = {
        {{41, 834}, {primary}, Rect(41, 834 - 44, 220, 44)},         // 41 in from the left and the top
        {{30, 500}, {primary}, std::nullopt},                        // 30 from the left edge
        {{500, 845}, {primary}, std::nullopt},                       // 30 below the top
        {{40, 40}, {primary}, Rect(40, -4, 220, 44)},                // minimum edges count as inside
        {{1400, 500}, {primary}, std::nullopt},                      // the inset right edge is outside
        {{500, 835}, {primary}, std::nullopt},                       // the inset top edge is outside
        {{-1000, 900}, {primary, left}, Rect(-1000, 856, 220, 44)},  // on the second screen
        {{-1000, 900}, {primary}, std::nullopt},                     // that screen is gone
        {{2000, 500}, {primary, left}, std::nullopt},
        {{500, 500}, {}, std::nullopt},
        {{40, 40}, {Rect(0, 0, 80, 500)}, std::nullopt},  // 80 wide: nothing left after the inset
        {{40, 40}, {Rect(0, 0, 60, 500)}, std::nullopt},
        {{40, 40}, {Rect(0, 0, 81, 500)}, Rect(40, -4, 220, 44)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(restoredFrame(c.topLeft, collapsed, c.screens), c.expected) << c.topLeft.x << "," << c.topLeft.y;
    }
}

TEST(FloatingLayoutTest, ResizeKeepsTheEdgesNearestTheScreenEdges) {
    const Rect topRight = initialFrame(collapsed, primary);  // (1204, 815)
    struct Case {
        const char* name;
        Rect frame;
        Size size;
        Rect expected;
    };
    const Case cases[] = {
        // the right edge is within 60 of the screen's: right and top edges stay
        {"top right", topRight, expanded, Rect(topRight.maxX() - 360, topRight.maxY() - 420, 360, 420)},
        // left and top edges stay in the middle of the screen
        {"middle", Rect(400, 500, 220, 44), expanded, Rect(400, 544 - 420, 360, 420)},
        // the bottom edge is within 60 of the screen's: it stays
        {"bottom", Rect(400, 30, 220, 44), expanded, Rect(400, 30, 360, 420)},
        // right within 60 and bottom within 60: right and bottom stay
        {"bottom right", Rect(1200, 10, 220, 44), expanded, Rect(1420 - 360, 10, 360, 420)},
        // exactly 60 from the right edge still keeps the left edge; one point closer keeps the right
        {"right edge at 60", Rect(1160, 500, 220, 44), Size{240, 100}, Rect(1160, 444, 240, 100)},
        {"right edge at 59", Rect(1161, 500, 220, 44), Size{240, 100}, Rect(1381 - 240, 444, 240, 100)},
        // exactly 60 above the bottom keeps the top edge; one point lower keeps the bottom
        {"bottom at 60", Rect(400, 60, 220, 44), Size{220, 80}, Rect(400, 24, 220, 80)},
        {"bottom at 59", Rect(400, 59, 220, 44), Size{220, 80}, Rect(400, 59, 220, 80)},
        // collapsing back from the expanded table near the top right
        {"collapse", Rect(1064, 439, 360, 420), collapsed, Rect(1424 - 220, 859 - 44, 220, 44)},
    };
    for (const Case& c : cases) EXPECT_EQ(resized(c.frame, c.size, primary), c.expected) << c.name;
}

TEST(FloatingLayoutTest, ResizeResultStaysInsideTheVisibleFrameWhenItFits) {
    const std::vector<Rect> frames{
        Rect(400, 500, 220, 44), Rect(1204, 815, 220, 44), Rect(0, 0, 220, 44),      Rect(1300, 830, 220, 44),
        Rect(-50, 400, 220, 44), Rect(700, 80, 220, 44),   Rect(1380, -30, 220, 44),
    };
    for (const Rect& frame : frames) {
        for (const Rect& visible : {primary, left}) {
            const Rect result = resized(frame, expanded, visible);
            EXPECT_TRUE(visible.contains(result)) << frame.minX() << "," << frame.minY();
            EXPECT_EQ(result.size, expanded);
        }
    }
}

TEST(FloatingLayoutTest, ClampedMovesInsideAndLetsTheFarEdgeWinWhenTooLarge) {
    struct Case {
        Rect frame;
        Rect expected;
    };
    const Case cases[] = {
        {Rect(100, 100, 220, 44), Rect(100, 100, 220, 44)},
        {Rect(-20, -20, 220, 44), Rect(0, 0, 220, 44)},
        {Rect(1400, 900, 220, 44), Rect(1220, 831, 220, 44)},
        {Rect(-5000, 400, 220, 44), Rect(0, 400, 220, 44)},
        {Rect(100, 100, 2000, 1000), Rect(1440 - 2000, 875 - 1000, 2000, 1000)},  // wider and higher than the screen
    };
    for (const Case& c : cases) EXPECT_EQ(clamped(c.frame, primary), c.expected);
    EXPECT_EQ(clamped(Rect(100, 100, 220, 44), left), Rect(-220, 200, 220, 44));
}

}  // namespace
}  // namespace brenlix
