/*
 * Checks where the badge overlay sits, which badges it carries and when it is shown, hidden or
 * destroyed. A fake desktop supplies the icon frames, screens and pointer and records the
 * overlays, while the monitor fixture supplies app snapshots as its time is run forward. Icon
 * frames count y downwards from the top of the primary screen, whereas overlay frames, badge
 * frames and the pointer count y upwards from its bottom, so many expected values are flipped by
 * hand. Refreshes come from the monitor's hooks or straight from a test.
 */
#include <gtest/gtest.h>

#include "QuorvelBrenlix/Dock/Linux/X11DockDesktop.h"
#include "QuorvelBrenlix/Shell/ShellFakes.h"
#include "QuorvelBrenlix/Support/MonitorFixture.h"

namespace brenlix::app {
namespace {

using namespace std::chrono_literals;
constexpr std::uint64_t MiB = 1ULL << 20;

// One path serves as id, name and bundle path, so a badge's id can be compared with the path of a
// dock item. Without a cpu value the app has no known load and gets no CPU badge.
AppGroup app(const std::string& path, std::uint64_t footprint, std::optional<double> cpu = std::nullopt) {
    AppGroup a;
    a.id = path;
    a.name = path;
    a.bundlePath = path;
    a.footprint = footprint;
    a.cpuPercent = cpu;
    return a;
}

// A bottom taskbar on a 1440 x 900 screen: icons 48 points wide at y 852
// (desktop coordinates, y down), so 0...48 in screen coordinates.
struct DockRig {
    testing::MonitorFixture fixture;
    testing::FakeDockDesktop desktop;
    MonitorStore& monitor = fixture.create();
    DockBadgeController controller{monitor, desktop};

    DockRig() {
        // Idle has an icon but no app in the snapshot, and notindock has an app but no icon.
        // Neither may get a badge, which leaves two.
        desktop.items = {
            {"Editor", "/usr/share/applications/editor.desktop", Rect(100, 852, 48, 48)},
            {"Browser", "/usr/share/applications/browser.desktop", Rect(148, 852, 48, 48)},
            {"Idle", "/usr/share/applications/idle.desktop", Rect(196, 852, 48, 48)},
        };
        // Browser stands before Editor here, the reverse of the icon order, so the tests can tell
        // that badges follow the icons.
        fixture.nextSnapshot.apps = {app("/usr/share/applications/browser.desktop", 2100 * MiB, 37),
                                     app("/usr/share/applications/editor.desktop", 1024 * MiB),
                                     app("/usr/share/applications/notindock.desktop", 4000 * MiB, 90)};
        // Stands in for the wiring a DesktopController would do: changed settings and ticks both
        // lead to a refresh.
        monitor.onDesktopChange = [this] { controller.refresh(); };
        monitor.onTick = [this] { controller.refresh(); };
        fixture.settle();
    }
    // The newest overlay. Call it after badges have been switched on, since back() on an empty
    // list is undefined.
    testing::FakeOverlayState& overlay() { return *desktop.overlays.back(); }
};

TEST(DockBadgeController, MemoryBadgesOverTheDockIcons) {
    DockRig rig;
    rig.monitor.dockBadges.set(DockBadgeMode::memory);
    rig.fixture.runFor(3s);
    ASSERT_EQ(rig.desktop.overlays.size(), 1u);
    auto& overlay = rig.overlay();
    EXPECT_TRUE(overlay.visible);
    // The area spans all three icons, also the one without a badge: x from 100 to 244 is 144 wide,
    // and y is 900 - 852 - 48 = 0. A margin of 24 on each side then gives (76, -24) and 192 x 96.
    EXPECT_EQ(overlay.frame, Rect(100 - 24, 0 - 24, 144 + 48, 48 + 48));
    ASSERT_TRUE(overlay.model);
    EXPECT_EQ(overlay.model->origin, (Point{76, -24}));
    ASSERT_EQ(overlay.model->badges.size(), 2u);
    EXPECT_EQ(overlay.model->badges[0].id, "/usr/share/applications/editor.desktop");
    // Editor's 1024 MiB stay below the 2000 MiB mark, Browser's 2100 MiB pass it.
    EXPECT_FALSE(overlay.model->badges[0].isHeavy);
    EXPECT_EQ(overlay.model->badges[1].id, "/usr/share/applications/browser.desktop");
    EXPECT_TRUE(overlay.model->badges[1].isHeavy);  // four times 500 MiB
    EXPECT_EQ(overlay.model->badges[1].iconFrame, Rect(148, 0, 48, 48));
}

TEST(DockBadgeController, CpuBadgesOnlyForAppsWithALoad) {
    DockRig rig;
    rig.monitor.dockBadges.set(DockBadgeMode::cpu);
    rig.fixture.runFor(3s);
    ASSERT_TRUE(rig.overlay().model);
    // Browser is the one app with both an icon and a load. Editor has no cpu value, and the app at
    // 90 percent is not in the dock.
    ASSERT_EQ(rig.overlay().model->badges.size(), 1u);
    EXPECT_EQ(rig.overlay().model->badges[0].text, "37%");
}

TEST(DockBadgeController, TornDownWhenOffWithoutSnapshotDockOrCompositor) {
    struct Row {
        const char* name;
        bool readable;
        bool compositing;
        DockBadgeMode mode;
        bool ticks;
    };
    // Each row takes away one condition and keeps the others, so a failing row names the check
    // that was lost.
    const Row rows[] = {{"mode off", true, true, DockBadgeMode::off, true},
                        {"no dock source", false, true, DockBadgeMode::memory, true},
                        {"no compositor", true, false, DockBadgeMode::memory, true},
                        {"no snapshot yet", true, true, DockBadgeMode::memory, false}};
    for (const Row& row : rows) {
        testing::MonitorFixture fixture;
        testing::FakeDockDesktop desktop;
        desktop.readable = row.readable;
        desktop.compositing = row.compositing;
        desktop.items = {{"Editor", "/e.desktop", Rect(100, 852, 48, 48)}};
        MonitorStore& monitor = fixture.create();
        DockBadgeController controller(monitor, desktop);
        // Heavy enough to earn a badge in memory mode, so an absent overlay is due to the row's
        // condition and not to a lack of anything to show.
        fixture.nextSnapshot.apps = {app("/e.desktop", 4000 * MiB)};
        monitor.dockBadges.set(row.mode);
        if (row.ticks) fixture.runFor(3s);
        controller.refresh();
        EXPECT_EQ(controller.overlay(), nullptr) << row.name;
        // Stronger than the null check above: no overlay was made at any time, not even one that
        // was closed again.
        EXPECT_TRUE(desktop.overlays.empty()) << row.name;
    }
}

// Two screens in root (desktop) coordinates, the primary one anywhere: the
// taskbar's icon frames and the pointer go through the same conversion as
// the overlay's frame, so badges land on the icons of either screen.
TEST(DockBadgeController, BadgesSitOnTheIconsWhereverThePrimaryScreenIs) {
    struct Screen {
        int left, top, width, height;
    };
    struct Row {
        const char* name;
        Screen primary, other;
        int barTop;   // root y of the icons (a bottom taskbar on one screen)
        int barLeft;  // root x of the first icon
    };
    // barTop is the bottom edge of the bar's screen less the 48 points of an icon: 1032 is 1080 -
    // 48, 2232 is 1080 + 1200 - 48, and 976 is 1024 - 48.
    const Row rows[] = {
        {"primary at the origin, bar on it", {0, 0, 1920, 1080}, {1920, 0, 1920, 1080}, 1032, 100},
        {"primary at the origin, bar on the right screen", {0, 0, 1920, 1080}, {1920, 0, 1920, 1080}, 1032, 2020},
        {"screen left of the primary, bar on the primary", {1920, 0, 1920, 1080}, {0, 0, 1920, 1080}, 1032, 2020},
        {"screen left of the primary, bar on it", {1920, 0, 1920, 1080}, {0, 0, 1920, 1080}, 1032, 100},
        {"screen above the primary, bar on the primary", {0, 1080, 1920, 1200}, {0, 0, 1920, 1080}, 2232, 100},
        {"screen above the primary, bar on it", {0, 1080, 1920, 1200}, {0, 0, 1920, 1080}, 1032, 100},
        {"primary right and lower, bar on the primary", {1280, 300, 1440, 900}, {0, 0, 1280, 1024}, 1152, 1400},
        {"primary right and lower, bar on the other", {1280, 300, 1440, 900}, {0, 0, 1280, 1024}, 976, 40},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The conversion is anchored at the primary screen's bottom left corner in root
        // coordinates. For a primary at (1280, 300) of 1440 x 900 that is (1280, 1200).
        const quorvel::ui::ScreenCoordinates screens{double(row.primary.left),
                                                     double(row.primary.top + row.primary.height)};
        const double height = row.primary.height;
        testing::MonitorFixture fixture;
        testing::FakeDockDesktop desktop;
        desktop.height = height;
        desktop.screens.clear();
        for (const Screen& s : {row.primary, row.other})
            desktop.screens.push_back(screens.fromDesktop(s.left, s.top, s.width, s.height));
        desktop.items = {
            {"Editor", "/e.desktop", dockItemFrame(screens, height, row.barLeft, row.barTop, 48, 48)},
            {"Browser", "/b.desktop", dockItemFrame(screens, height, row.barLeft + 48, row.barTop, 48, 48)},
        };
        // The position has to be off the icons from the start, because a pointer over them would
        // hide the overlay and fail the visibility check.
        desktop.pointerAt = screenPoint(screens, row.barLeft + 600, row.barTop - 400);  // away from the bar
        MonitorStore& monitor = fixture.create();
        DockBadgeController controller(monitor, desktop);
        fixture.nextSnapshot.apps = {app("/e.desktop", 1024 * MiB), app("/b.desktop", 1024 * MiB)};
        monitor.dockBadges.set(DockBadgeMode::memory);
        fixture.runFor(3s);
        controller.refresh();
        ASSERT_EQ(desktop.overlays.size(), 1u);
        const auto& overlay = *desktop.overlays.back();
        EXPECT_TRUE(overlay.visible);
        // The overlay's window, back in root coordinates, covers the icons and the margin.
        const Point corner = screens.desktopTopLeft(overlay.frame);
        EXPECT_EQ(corner, (Point{row.barLeft - 24.0, row.barTop - 24.0}));
        EXPECT_EQ(overlay.frame.size, (Size{96 + 48, 48 + 48}));
        ASSERT_TRUE(overlay.model);
        ASSERT_EQ(overlay.model->badges.size(), 2u);
        // The badge has gone from root to dock to screen coordinates, and converting it back must
        // give the icon's own corner. A slip in either step shows up as an offset here.
        EXPECT_EQ(screens.desktopTopLeft(overlay.model->badges[0].iconFrame),
                  (Point{double(row.barLeft), double(row.barTop)}));
        // The pointer on the icons hides the badges there and nowhere else.
        controller.pointerMoved(screenPoint(screens, row.barLeft + 10, row.barTop + 10));
        EXPECT_FALSE(overlay.visible);
        // No refresh is needed in between: pointerMoved alone changes the visibility, and the same
        // overlay comes back.
        controller.pointerMoved(screenPoint(screens, row.barLeft + 600, row.barTop - 400));
        EXPECT_TRUE(overlay.visible);
    }
    // The conversion itself: root points against the primary screen's corner.
    const quorvel::ui::ScreenCoordinates leftOf{1920, 1080};
    EXPECT_EQ(screenPoint(leftOf, 1920, 1080), (Point{0, 0}));
    // x is 100 - 1920 and y is 1080 - 1032. A negative x lies on a screen left of the primary.
    EXPECT_EQ(screenPoint(leftOf, 100, 1032), (Point{-1820, 48}));
    // Dock frames keep y downwards from the primary's top. That top is at root 0 here, so y stays
    // 1032 and x alone moves.
    EXPECT_EQ(dockItemFrame(leftOf, 1080, 100, 1032, 48, 48), Rect(-1820, 1032, 48, 48));
    // A primary 1200 high whose top is at root 1080, below another screen, has its bottom at 2280.
    const quorvel::ui::ScreenCoordinates below{0, 2280};
    EXPECT_EQ(dockItemFrame(below, 1200, 100, 2232, 48, 48), Rect(100, 1152, 48, 48));
    // 1032 - 1080 = -48: the icon ends exactly where the primary screen begins, at the bottom of
    // the screen above.
    EXPECT_EQ(dockItemFrame(below, 1200, 100, 1032, 48, 48), Rect(100, -48, 48, 48));
}

TEST(DockBadgeController, SwitchingOffClosesAndOnMakesANewOverlay) {
    DockRig rig;
    rig.monitor.dockBadges.set(DockBadgeMode::memory);
    rig.fixture.runFor(3s);
    rig.monitor.dockBadges.set(DockBadgeMode::off);
    // Checked without running any time, so the overlay must be closed within the call that sets
    // the mode.
    EXPECT_TRUE(rig.desktop.overlays[0]->destroyed);
    rig.monitor.dockBadges.set(DockBadgeMode::memory);
    // The closed overlay stays in the fake's list, hence two entries. A destroyed one is not
    // brought back.
    EXPECT_EQ(rig.desktop.overlays.size(), 2u);
    EXPECT_TRUE(rig.overlay().visible);
}

TEST(DockBadgeController, PointerOverTheDockHidesAndLeavingShows) {
    DockRig rig;
    rig.monitor.dockBadges.set(DockBadgeMode::memory);
    rig.fixture.runFor(3s);
    // The point lies in Browser's icon, which covers x 148 to 196 and y 0 to 48 in screen
    // coordinates.
    rig.controller.pointerMoved({150, 20});
    EXPECT_FALSE(rig.overlay().visible);
    // The desktop now reports the same position, so a refresh finds the pointer still on the icons
    // and must not show the overlay again.
    rig.desktop.pointerAt = {150, 20};
    rig.controller.refresh();
    EXPECT_FALSE(rig.overlay().visible);
    // The desktop still reports the old position, so the overlay returns on the strength of the
    // point passed in.
    rig.controller.pointerMoved({700, 400});
    EXPECT_TRUE(rig.overlay().visible);
}

TEST(DockBadgeController, HiddenDockKeepsTheOverlayOutEvenWhenThePointerMoves) {
    DockRig rig;
    rig.monitor.dockBadges.set(DockBadgeMode::memory);
    rig.fixture.runFor(3s);
    // An auto-hiding taskbar slid off the screen.
    for (auto& item : rig.desktop.items) item.axFrame.origin.y = 900;
    rig.controller.refresh();
    EXPECT_FALSE(rig.overlay().visible);
    // With y at 900 the icons begin at the screen's lower edge, so nothing of them is visible.
    // This state outranks the pointer: moving it away from the bar below must not bring the
    // overlay back.
    EXPECT_TRUE(rig.controller.dockHidden());
    rig.controller.pointerMoved({700, 400});
    EXPECT_FALSE(rig.overlay().visible);
    // A hidden bar hides the overlay but keeps it, unlike switching the mode off, which destroys
    // it.
    EXPECT_EQ(rig.desktop.overlays.size(), 1u);
    for (auto& item : rig.desktop.items) item.axFrame.origin.y = 852;
    rig.controller.refresh();
    EXPECT_TRUE(rig.overlay().visible);
}

TEST(DockBadgeController, UnchangedRefreshDoesNotRedraw) {
    DockRig rig;
    rig.monitor.dockBadges.set(DockBadgeMode::memory);
    rig.fixture.runFor(3s);
    const int models = rig.overlay().models;
    rig.controller.refresh();
    rig.controller.refresh();
    EXPECT_EQ(rig.overlay().models, models);
    rig.desktop.items.pop_back();  // an icon went: the area shrinks
    rig.controller.refresh();
    // Idle carried no badge, so the badges are the same as before. The smaller area alone calls
    // for a new model, and for one only.
    EXPECT_EQ(rig.overlay().models, models + 1);
    EXPECT_EQ(rig.overlay().frame.width(), 96 + 48);
}

TEST(DockBadgeController, VerticalDockOnTheLeftEdge) {
    DockRig rig;
    rig.desktop.items = {{"Editor", "/usr/share/applications/editor.desktop", Rect(0, 300, 48, 48)},
                         {"Browser", "/usr/share/applications/browser.desktop", Rect(0, 348, 48, 48)}};
    rig.monitor.dockBadges.set(DockBadgeMode::memory);
    rig.fixture.runFor(3s);
    // The icons end 348 + 48 = 396 below the top, which is 504 above the bottom, and the margin
    // lowers that to 480. The size is one icon by two, 48 x 96, plus 48 each way.
    EXPECT_EQ(rig.overlay().frame, Rect(-24, 900 - 396 - 24, 96, 144));
}

}  // namespace
}  // namespace brenlix::app
