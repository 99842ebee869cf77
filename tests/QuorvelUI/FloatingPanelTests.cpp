/*
 * Checks where the floating panel opens, grows and reopens, first through the plain rectangle
 * functions and then through a panel driven by fake windows. The y axis points up and a saved
 * place is the top-left corner, so a frame's y is that corner's y minus the height. The panel
 * tests act on the newest fake window, then compare its frame and the places the panel reported.
 */
#include "QuorvelUI/FloatingPanel.h"

#include <gtest/gtest.h>

#include "KitFakes.h"

namespace quorvel::ui {
namespace {

using testing::FakePanels;
using testing::FakePanelWindow;

// The default frame keeps 16 from the right and top edges: 1440 - 300 - 16 = 1124 and 875 - 132 -
// 16 = 727. A saved corner fits a screen from 40 in at the left and bottom, inclusive, to 40 in at
// the right and top, exclusive, so 834.5 passes where 835 fails.
TEST(FloatingLayout, DefaultPlaceAndRestoreBoundaries) {
    const Rect screen(0, 0, 1440, 875);
    EXPECT_EQ(FloatingLayout::initialFrame({300, 132}, screen), Rect(1124, 727, 300, 132));
    struct Case {
        const char* name;
        Point topLeft;
        std::vector<Rect> screens;
        std::optional<Rect> expected;
    };
    const Rect second(1440, 0, 1000, 800);
    const Case cases[] = {
        {"40 in from left and bottom is restored", {40, 40}, {screen}, Rect(40, -92, 300, 132)},
        {"40 in from the right is not", {1400, 400}, {screen}, std::nullopt},
        {"40 down from the top is not", {400, 835}, {screen}, std::nullopt},
        {"just inside the top", {400, 834.5}, {screen}, Rect(400, 702.5, 300, 132)},
        {"on the second screen only", {2000, 500}, {screen, second}, Rect(2000, 368, 300, 132)},
        {"first screen that holds it wins",
         {500, 500},
         {Rect(0, 0, 1000, 1000), Rect(0, 0, 2000, 2000)},
         Rect(500, 368, 300, 132)},
        {"no screens", {500, 500}, {}, std::nullopt},
        {"screen narrower than 80 holds nothing", {30, 30}, {Rect(0, 0, 70, 70)}, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FloatingLayout::restoredFrame(c.topLeft, {300, 132}, c.screens), c.expected) << c.name;
}

// Growth normally keeps the top-left corner: the top is 500 + 132 = 632, so the new y is 632 - 460
// = 172. A right edge at 1400 is only 40 from 1440, so that edge stays put and x becomes 1400 -
// 340 = 1060.
TEST(FloatingLayout, ResizeAndClampRules) {
    const Rect visible(0, 0, 1440, 875);
    struct Case {
        const char* name;
        Rect frame;
        Rect expected;
    };
    const Case cases[] = {
        {"elsewhere: grows right and down", Rect(100, 500, 300, 132), Rect(100, 172, 340, 460)},
        {"near the right edge: grows left", Rect(1100, 500, 300, 132), Rect(1060, 172, 340, 460)},
        {"exactly 60 from the right keeps its left edge", Rect(1080, 500, 300, 132), Rect(1080, 172, 340, 460)},
        {"near the bottom: grows up", Rect(100, 30, 300, 132), Rect(100, 30, 340, 460)},
    };
    for (const Case& c : cases) EXPECT_EQ(FloatingLayout::resized(c.frame, {340, 460}, visible), c.expected) << c.name;
    EXPECT_EQ(FloatingLayout::clamped(Rect(-50, 0, 2000, 100), visible).maxX(), visible.maxX());
}

// The callbacks capture this, so a rig must stay in place and outlive its panels; the tests
// declare it first.
struct PanelRig {
    FakePanels panels;
    std::vector<Point> moves;
    std::unique_ptr<FloatingPanel> make(std::optional<Point> topLeft = std::nullopt) {
        auto maker = [this](Size size) -> std::unique_ptr<PanelWindow> { return panels.makeBare(size); };
        return std::make_unique<FloatingPanel>(
            panels, maker, Size{300, 132}, Size{340, 460}, topLeft, [this](Point p) { moves.push_back(p); }, 1.0);
    }
};

TEST(FloatingPanel, ShowsAtTheDefaultPlaceAndReportsOnlyUserMoves) {
    PanelRig rig;
    auto panel = rig.make();
    EXPECT_FALSE(panel->isVisible());
    panel->hide();  // never shown: nothing
    panel->show();
    ASSERT_TRUE(panel->isVisible());
    EXPECT_EQ(rig.panels.latest->frame(), Rect(1124, 727, 300, 132));
    EXPECT_EQ(rig.panels.latest->opacity, 1.0);
    rig.panels.latest->onMoved();  // the window system confirming our own placement
    EXPECT_TRUE(rig.moves.empty());
    rig.panels.latest->dragTo({200, 600});
    ASSERT_EQ(rig.moves.size(), 1u);
    EXPECT_EQ(rig.moves[0], (Point{200, 600}));
    panel->hide();
    panel->show();
    // The second show makes a new window, so a pointer kept from the first would be out of date.
    EXPECT_EQ(rig.panels.made, 2);
    EXPECT_EQ(rig.panels.latest->frame(), Rect(200, 468, 300, 132)) << "reopens at the last reported place";
}

TEST(FloatingPanel, ADragTheWindowStillConfirmsCountsWhenThePanelHides) {
    PanelRig rig;
    auto panel = rig.make();
    panel->show();
    // This drag goes unreported until hide(), which has to pick up the window's last position.
    rig.panels.latest->dragUnconfirmed({300, 500});
    EXPECT_TRUE(rig.moves.empty());
    panel->hide();
    ASSERT_EQ(rig.moves.size(), 1u);
    EXPECT_EQ(rig.moves[0], (Point{300, 500}));
    EXPECT_EQ(panel->topLeft(), (Point{300, 500}));
}

TEST(FloatingPanel, SavedPlaceOffScreenGoesToTheCorner) {
    PanelRig rig;
    // 1420 is past the limit of 1440 - 40 = 1400, so the saved corner is dropped.
    auto panel = rig.make(Point{1420, 400});
    panel->show();
    EXPECT_EQ(rig.panels.latest->frame(), Rect(1124, 727, 300, 132));
    PanelRig none;
    none.panels.screens.clear();
    auto fallback = none.make(Point{100, 100});
    fallback->show();
    EXPECT_EQ(none.panels.latest->frame(), Rect(1124, 727, 300, 132)) << "the fallback rectangle";
}

TEST(FloatingPanel, ExpandResizesOnceAndWhileHiddenOnlyRecords) {
    PanelRig rig;
    auto panel = rig.make(Point{100, 632});
    panel->setExpanded(true);
    panel->show();
    EXPECT_EQ(rig.panels.latest->frame(), Rect(100, 172, 340, 460)) << "opens expanded";
    const int frames = rig.panels.latest->frames;
    panel->setExpanded(true);
    EXPECT_EQ(rig.panels.latest->frames, frames);
    panel->setExpanded(false);
    EXPECT_EQ(rig.panels.latest->frame(), Rect(100, 500, 300, 132));
    EXPECT_TRUE(rig.moves.empty()) << "top-left kept: no move";
}

// The top stays at 632 while the height is the larger of 132 and the content: 632 - 170 = 462,
// then 632 - 132 = 500.
TEST(FloatingPanel, ACollapsedBarGrowsToFitItsContent) {
    PanelRig rig;
    rig.panels.contentHeight = 170;
    auto panel = rig.make(Point{100, 632});
    panel->show();
    EXPECT_EQ(rig.panels.latest->frame(), Rect(100, 462, 300, 170));
    rig.panels.latest->contentHeight = 100;
    rig.panels.latest->onContentChanged();
    EXPECT_EQ(rig.panels.latest->frame(), Rect(100, 500, 300, 132)) << "never below the fixed height";
}

}  // namespace
}  // namespace quorvel::ui
