/*
 * Checks where a small floating window goes, how opaque it is and when its place is saved, first
 * through the static functions of FloatingPlacement and then through FloatingMonitorController. In
 * the controller tests a change to the model leads to sync(), which drives a fake backend that
 * records frames, opacity and calls. Y grows upwards: a frame starts at its bottom left corner,
 * but the saved text holds the top left one, so a bar at (600, 500) with height 36 is saved as
 * "{600, 536}". A move is normally saved only after a pause, so tests advance virtual time before
 * reading the setting.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "BrenlixCore/Floating/FloatingLayout.h"
#include "QuorvelBrenlix/Floating/FloatingPlacement.h"
#include "QuorvelBrenlix/Shell/ShellFakes.h"
#include "QuorvelBrenlix/Support/MonitorFixture.h"

namespace brenlix::app {
namespace {

using namespace std::chrono_literals;
using testing::FakeFloatingBackend;

TEST(FloatingPlacement, AlphaTable) {
    struct Row {
        bool hovering;
        FloatingLook look;
        double alpha;
    };
    // Hovering lifts the two see-through looks to full opacity. Glass and solid are at 1.0 even
    // without the pointer, so they have no hovering rows here.
    const Row rows[] = {{false, FloatingLook::glass, 1.0},  {false, FloatingLook::solid, 1.0},
                        {false, FloatingLook::subtle, 0.6}, {false, FloatingLook::faint, 0.35},
                        {true, FloatingLook::subtle, 1.0},  {true, FloatingLook::faint, 1.0}};
    for (const Row& row : rows) {
        EXPECT_DOUBLE_EQ(FloatingPlacement::alpha(row.hovering, row.look), row.alpha)
            << quorvel::rawValue(row.look) << " hovering " << row.hovering;
    }
}

TEST(FloatingPlacement, TopLeftTextRoundTrips) {
    EXPECT_EQ(FloatingPlacement::topLeftText({1112, 859}), "{1112, 859}");
    EXPECT_EQ(FloatingPlacement::topLeftText({-20.5, 0.25}), "{-20.5, 0.25}");
    // Neither number has a short decimal form. The comparison is exact, so the text must carry
    // enough digits to give back the same double.
    const Point odd{1.0 / 3, 1e-7};
    EXPECT_EQ(FloatingPlacement::parseTopLeft(FloatingPlacement::topLeftText(odd)), odd);
}

TEST(FloatingPlacement, ParsesSavedTexts) {
    struct Row {
        const char* text;
        std::optional<Point> point;
    };
    // Two kinds of bad text are kept apart: text that does not have the form of a point gives (0,
    // 0), while a well-formed point with a non-finite or far too large number gives no point at
    // all. Spaces inside the braces do not matter, but a missing brace or trailing text does.
    const Row rows[] = {
        {"{100, 200}", Point{100, 200}}, {"{ -5.5 ,  7 }", Point{-5.5, 7}}, {"{100,200}", Point{100, 200}},
        {"garbage", Point{0, 0}},  // unreadable: judged as (0, 0)
        {"{100, 200", Point{0, 0}},      {"{100, 200} tail", Point{0, 0}},  {"", Point{0, 0}},
        {"{nan, 10}", std::nullopt},  // not finite: the default place
        {"{inf, 10}", std::nullopt},     {"{10, -inf}", std::nullopt},      {"{1e300, 10}", std::nullopt},  // huge
        {"{10, 1e999}", std::nullopt},  // beyond double
        {"{2000000, 10}", std::nullopt},
    };
    for (const Row& row : rows) EXPECT_EQ(FloatingPlacement::parseTopLeft(row.text), row.point) << row.text;
}

TEST(FloatingPlacement, RestoreRules) {
    const std::vector<Rect> screens{Rect(0, 0, 1440, 875), Rect(1440, 100, 1000, 700)};
    const Size bar = FloatingPlacement::collapsedSize;
    struct Row {
        const char* name;
        Point topLeft;
        std::optional<Rect> frame;
    };
    // A top left point closer than 40 to the left, right or bottom edge of its screen is refused,
    // and so is one above the top; on the top edge itself it passes. An accepted bar is then
    // pushed back inside: from x = 1300 it would end at 1612, so x becomes 1440 - 312 = 1128.
    const Row rows[] = {
        {"inside", {500, 600}, Rect(500, 564, 312, 36)},
        {"exactly 40 from the left", {40, 600}, Rect(40, 564, 312, 36)},
        {"39 from the left", {39, 600}, std::nullopt},
        {"39 from the right", {1401, 600}, std::nullopt},
        {"near the right, clamped", {1300, 600}, Rect(1128, 564, 312, 36)},
        {"16 from the top", {500, 859}, Rect(500, 823, 312, 36)},
        {"at the top edge", {500, 875}, Rect(500, 839, 312, 36)},
        {"above the top", {500, 876}, std::nullopt},
        {"40 above the bottom", {500, 40}, Rect(500, 4, 312, 36)},
        {"39 above the bottom", {500, 39}, std::nullopt},
        {"second screen", {2000, 700}, Rect(2000, 664, 312, 36)},
        {"origin", {0, 0}, std::nullopt},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(FloatingPlacement::restoredFrame(row.topLeft, bar, screens), row.frame) << row.name;
    }
}

TEST(FloatingPlacement, InitialFrameFallsBackToTheTopRightCorner) {
    const std::vector<Rect> screens{Rect(0, 0, 1440, 875)};
    const Size bar = FloatingPlacement::collapsedSize;
    // The default corner leaves a margin of 16 at the right and the top: 1440 - 312 - 16 = 1112
    // and 875 - 36 - 16 = 823.
    const Rect corner(1112, 823, 312, 36);
    EXPECT_EQ(FloatingPlacement::initialFrame(bar, std::nullopt, screens, screens[0]), corner);
    EXPECT_EQ(FloatingPlacement::initialFrame(bar, std::string("{nan, 1}"), screens, screens[0]), corner);
    EXPECT_EQ(FloatingPlacement::initialFrame(bar, std::string("{1e308, 1e308}"), screens, screens[0]), corner);
    // Junk parses to (0, 0), which the restore rules refuse on this screen, so it ends in the same
    // corner as a text that gives no point.
    EXPECT_EQ(FloatingPlacement::initialFrame(bar, std::string("junk"), screens, screens[0]), corner);
    EXPECT_EQ(FloatingPlacement::initialFrame(bar, std::string("{300, 500}"), screens, screens[0]),
              Rect(300, 464, 312, 36));
    // No main screen: the same corner of a 1440 x 875 area.
    EXPECT_EQ(FloatingPlacement::initialFrame(bar, std::nullopt, {}, std::nullopt), corner);
}

// The controller over a real monitor model and a fake window backend.
struct FloatingRig {
    testing::MonitorFixture fixture;
    FakeFloatingBackend backend;
    MonitorStore& monitor = fixture.create();
    // Declared last because it takes the members above: it is built after them and destroyed
    // before them.
    FloatingMonitorController controller{monitor, backend, fixture.defaults, fixture.scheduler};

    FloatingRig() {
        // The fixture settles before the callback is set, so no change during settling reaches
        // sync() and each test starts without a window.
        fixture.settle();
        monitor.onDesktopChange = [this] { controller.sync(); };
    }
    // Empty as long as no place has been written, which is how the tests tell "not saved" from a
    // saved default.
    std::optional<std::string> saved() const { return fixture.defaults->string("floating.topLeft"); }
};

TEST(FloatingMonitorController, ShowsCollapsedAtTheDefaultCornerWithoutSavingIt) {
    FloatingRig rig;
    rig.monitor.floatingVisible.set(true);
    ASSERT_EQ(rig.backend.made.size(), 1u);
    EXPECT_EQ(rig.backend.made[0]->frame, Rect(1112, 823, 312, 36));
    EXPECT_DOUBLE_EQ(rig.backend.made[0]->opacity, 1.0);
    // The window manager confirming the program's own place is no user move.
    rig.backend.last->moveTo(Rect(1112, 823, 312, 36));
    rig.fixture.runFor(2s);
    EXPECT_EQ(rig.saved(), std::nullopt);
}

TEST(FloatingMonitorController, DragIsSavedOncePerPauseAndRestored) {
    FloatingRig rig;
    rig.monitor.floatingVisible.set(true);
    // Seven moves without any time between them, as in a drag. Only the last place, x = 600, may
    // reach the setting.
    for (int x = 900; x >= 600; x -= 50) rig.backend.last->moveTo(Rect(x, 500, 312, 36));
    EXPECT_EQ(rig.saved(), std::nullopt);
    rig.fixture.runFor(FloatingMonitorController::saveDelay);
    EXPECT_EQ(rig.saved(), "{600, 536}");
    rig.monitor.floatingVisible.set(false);
    EXPECT_TRUE(rig.backend.made[0]->closed);
    rig.monitor.floatingVisible.set(true);
    ASSERT_EQ(rig.backend.made.size(), 2u);
    // The new window is placed from the saved text: the top at 536 less the height of 36 gives y =
    // 500 again.
    EXPECT_EQ(rig.backend.made[1]->frame, Rect(600, 500, 312, 36));
}

TEST(FloatingMonitorController, AReportedMoveIsSavedOnlyWhereTheWindowStillIsWhenThePauseEnds) {
    FloatingRig rig;
    rig.monitor.floatingVisible.set(true);
    // The corner, reported while the window stays where it was placed.
    rig.backend.last->reportMove(Rect(0, 839, 312, 36));
    rig.fixture.runFor(2s);
    EXPECT_EQ(rig.saved(), std::nullopt);
    // The same report, then a real move within the pause: the real one counts.
    rig.backend.last->reportMove(Rect(0, 839, 312, 36));
    rig.backend.last->moveTo(Rect(700, 400, 312, 36));
    rig.fixture.runFor(FloatingMonitorController::saveDelay);
    EXPECT_EQ(rig.saved(), "{700, 436}");
}

TEST(FloatingMonitorController, PendingMoveIsWrittenWhenTheControllerGoes) {
    // The parts are built by hand instead of with FloatingRig, because the controller has to go
    // while the settings live on to be read.
    testing::MonitorFixture fixture;
    FakeFloatingBackend backend;
    MonitorStore& monitor = fixture.create();
    {
        FloatingMonitorController controller(monitor, backend, fixture.defaults, fixture.scheduler);
        monitor.onDesktopChange = [&] { controller.sync(); };
        monitor.floatingVisible.set(true);
        backend.last->moveTo(Rect(100, 100, 312, 36));
        // The callback holds a reference to the controller, so it must be cleared before the block
        // ends and the controller is destroyed.
        monitor.onDesktopChange = nullptr;
    }
    // No virtual time has passed since the move, so the save delay cannot have written this; the
    // destructor did.
    EXPECT_EQ(fixture.defaults->string("floating.topLeft"), "{100, 136}");
}

TEST(FloatingMonitorController, ExpansionKeepsTheRightEdgesByTheEdgeRules) {
    struct Row {
        const char* name;
        Rect collapsed;
        Rect expanded;
    };
    // The top edge stays put where there is room below: 800 + 36 = 336 + 500. Near the right the
    // right edge is kept too: 1112 + 312 = 1084 + 340 = 1424. In the last row growing down from 66
    // would reach -434, so the bottom at 30 is kept and the window grows up.
    const Row rows[] = {
        {"top left grows right and down", Rect(100, 800, 312, 36), Rect(100, 336, 340, 500)},
        {"near the right keeps the right edge", Rect(1112, 823, 312, 36), Rect(1084, 359, 340, 500)},
        {"near the bottom keeps the bottom", Rect(100, 30, 312, 36), Rect(100, 30, 340, 500)},
    };
    for (const Row& row : rows) {
        FloatingRig rig;
        // Saving the place before the first show puts the collapsed bar exactly where the row
        // wants it, without a simulated drag.
        rig.fixture.defaults->setValue("floating.topLeft",
                                       FloatingPlacement::topLeftText({row.collapsed.minX(), row.collapsed.maxY()}));
        rig.monitor.floatingVisible.set(true);
        ASSERT_EQ(rig.backend.made.back()->frame, row.collapsed) << row.name;
        rig.monitor.floatingExpanded.set(true);
        EXPECT_EQ(rig.backend.made.back()->frame, row.expanded) << row.name;
        EXPECT_TRUE(rig.controller.isExpanded());
        // Expanding resizes the window that is there; it does not make a second one.
        EXPECT_EQ(rig.backend.made.size(), 1u);
        EXPECT_EQ(rig.backend.made.back()->frame,
                  FloatingLayout::resized(row.collapsed, {340, 500}, Rect(0, 0, 1440, 875)));
    }
}

TEST(FloatingMonitorController, OpensExpandedWhenTheModelAlreadyIs) {
    FloatingRig rig;
    rig.monitor.floatingExpanded.set(true);
    rig.monitor.floatingVisible.set(true);
    ASSERT_EQ(rig.backend.made.size(), 1u);
    EXPECT_EQ(rig.backend.made[0]->frame.size, (Size{340, 500}));
    // The window is created at the expanded size at once, not made as a bar and then resized.
    EXPECT_EQ(rig.backend.made[0]->setFrames, 0);
}

TEST(FloatingMonitorController, HidingResetsTheExpansionAndComesBackCollapsed) {
    FloatingRig rig;
    rig.monitor.floatingVisible.set(true);
    rig.monitor.floatingExpanded.set(true);
    rig.monitor.floatingVisible.set(false);
    // Hiding also clears the flag in the model. If it stayed set, the next show would open the
    // table, as in the test above.
    EXPECT_FALSE(rig.monitor.floatingExpanded.get());
    EXPECT_EQ(rig.controller.window(), nullptr);
    rig.monitor.floatingVisible.set(true);
    EXPECT_EQ(rig.backend.made.back()->frame.size, (Size{312, 36}));
}

TEST(FloatingMonitorController, SuppressedHidesWithoutTouchingTheSetting) {
    FloatingRig rig;
    rig.monitor.floatingVisible.set(true);
    rig.controller.suppressed = true;
    // suppressed is set directly on the controller and not through the model, so the test has to
    // call sync() for it to take effect.
    rig.controller.sync();
    EXPECT_EQ(rig.controller.window(), nullptr);
    EXPECT_TRUE(rig.monitor.floatingVisible.get());
    rig.controller.suppressed = false;
    rig.controller.sync();
    EXPECT_EQ(rig.backend.made.size(), 2u);
}

TEST(FloatingMonitorController, AlphaFollowsHoverAndLookAndRepeatsOnEverySync) {
    FloatingRig rig;
    rig.monitor.floatingLook.set(FloatingLook::faint);
    rig.monitor.floatingVisible.set(true);
    auto& state = *rig.backend.made[0];
    EXPECT_DOUBLE_EQ(state.opacity, 0.35);
    rig.monitor.floatingHovering.set(true);
    EXPECT_DOUBLE_EQ(state.opacity, 1.0);
    rig.monitor.floatingHovering.set(false);
    rig.monitor.floatingLook.set(FloatingLook::subtle);
    EXPECT_DOUBLE_EQ(state.opacity, 0.6);
    // The counts are taken after the look has settled, so the two syncs below account for the
    // whole difference: the opacity is set again each time, but the frame is left alone and no
    // window is made.
    const int sets = state.opacitySets;
    const int frames = state.setFrames;
    rig.controller.sync();
    rig.controller.sync();
    EXPECT_EQ(state.opacitySets, sets + 2);
    EXPECT_EQ(state.setFrames, frames);
    EXPECT_EQ(rig.backend.made.size(), 1u);
}

TEST(FloatingMonitorController, WindowOnNoScreenResizesWithinTheMainScreen) {
    FloatingRig rig;
    // The fake now reports no screen for the window, so the expansion has to take its limits from
    // the main screen.
    rig.backend.screen.reset();
    rig.monitor.floatingVisible.set(true);
    rig.monitor.floatingExpanded.set(true);
    const Rect frame = rig.backend.made[0]->frame;
    EXPECT_TRUE(Rect(0, 0, 1440, 875).contains(frame));
}

}  // namespace
}  // namespace brenlix::app
