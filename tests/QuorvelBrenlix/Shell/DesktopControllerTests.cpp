/*
 * Drives a DesktopController against fakes for the key backend, the suite, the floating panel and
 * the dock, and checks who holds the hot key and whether the panel is up. Key changes are expected
 * inside the call that causes them, while the panel follows when the fixture's main queue next
 * runs, so the tests look both before and after runAll. The grab and ungrab events of the
 * controller and of the suite's host land in one list, which makes their order checkable.
 */
#include <gtest/gtest.h>

#include "QuorvelBrenlix/Shell/ShellFakes.h"
#include "QuorvelBrenlix/Support/MonitorFixture.h"

namespace brenlix::app {
namespace {

using namespace std::chrono_literals;
// The backend logs key code and modifier mask in decimal: 6144 is the 0x1800 that the tests pass
// to press.
const std::string grabM = "grab 46/6144";
const std::string ungrabM = "ungrab 46/6144";

// Member order matters: the registry is built from keys and the fixture's queue, the suite from
// the registry. The controller comes last and so is destroyed first, while what it refers to still
// exists.
struct DesktopRig {
    testing::MonitorFixture fixture;
    testing::RecordingHotKeyBackend keys;
    quorvel::ui::HotKeyRegistry registry{keys, fixture.main};
    testing::FakeDesktopSuite suite{registry};
    testing::FakeFloatingBackend floatingBackend;
    testing::FakeDockDesktop dockDesktop;
    std::unique_ptr<DesktopController> controller;

    // Valid after create, since the controller and its parts are built on the store that the
    // fixture makes there.
    MonitorStore& monitor() { return *fixture.store; }
    void create(std::vector<std::string> arguments = {"quorvel-brenlix"}) {
        fixture.create(std::move(arguments));
        controller = std::make_unique<DesktopController>(
            monitor(), suite,
            DesktopControllerParts{fixture.main, registry,
                                   std::make_unique<FloatingMonitorController>(monitor(), floatingBackend,
                                                                               fixture.defaults, fixture.scheduler),
                                   std::make_unique<DockBadgeController>(monitor(), dockDesktop)});
    }
    bool floatingShown() const { return controller->floating().window() != nullptr; }
};

TEST(DesktopController, InactiveAtStartRegistersTheKeyBeforeTheFirstTurn) {
    DesktopRig rig;
    // Set before create, so the store starts with the panel wanted.
    rig.fixture.defaults->setValue("floating.visible", true);
    rig.create();
    EXPECT_EQ(rig.keys.events, std::vector<std::string>{grabM});
    ASSERT_NE(rig.controller->hotKey(), nullptr);
    EXPECT_TRUE(rig.controller->hotKey()->isRegistered());
    EXPECT_FALSE(rig.floatingShown());  // the overlays follow on the next turn
    rig.fixture.main.runAll();
    EXPECT_TRUE(rig.floatingShown());
}

TEST(DesktopController, ActiveAtStartRegistersNothingAndShowsNoPanel) {
    DesktopRig rig;
    rig.fixture.defaults->setValue("floating.visible", true);
    rig.suite.setActive(true);
    // Going active makes the fake host grab the key. Dropping that event leaves the list to the
    // controller alone.
    rig.keys.events.clear();
    rig.create();
    rig.fixture.settle();
    EXPECT_EQ(rig.controller->hotKey(), nullptr);
    EXPECT_TRUE(rig.keys.events.empty());
    EXPECT_TRUE(rig.controller->floating().suppressed);
    EXPECT_FALSE(rig.floatingShown());
    EXPECT_TRUE(rig.floatingBackend.made.empty());
    // Suppressing the panel must not touch the stored wish, or the panel would stay away once the
    // suite is inactive again.
    EXPECT_TRUE(rig.monitor().floatingVisible.get());
}

TEST(DesktopController, SuiteBecomingActiveReleasesTheKeyBeforeTheHostGrabsIt) {
    DesktopRig rig;
    rig.create();
    rig.monitor().floatingVisible.set(true);
    rig.fixture.settle();
    ASSERT_TRUE(rig.floatingShown());
    rig.keys.events.clear();
    rig.suite.setActive(true);
    // In the same call: released first, so the host's grab succeeds.
    EXPECT_EQ(rig.keys.events, (std::vector<std::string>{ungrabM, grabM}));
    EXPECT_TRUE(rig.suite.hostHoldsKey());
    EXPECT_EQ(rig.controller->hotKey(), nullptr);
    EXPECT_TRUE(rig.floatingShown());  // hidden on the next turn
    rig.fixture.main.runAll();
    EXPECT_FALSE(rig.floatingShown());
    EXPECT_TRUE(rig.monitor().floatingVisible.get());

    rig.keys.events.clear();
    rig.suite.setActive(false);
    rig.fixture.main.runAll();
    // The mirror image of the takeover: the first event is the host letting go, the second the
    // controller's own grab. The other order would ask for a key still held.
    EXPECT_EQ(rig.keys.events, (std::vector<std::string>{ungrabM, grabM}));
    ASSERT_NE(rig.controller->hotKey(), nullptr);
    EXPECT_TRUE(rig.floatingShown());
    EXPECT_EQ(rig.floatingBackend.made.back()->frame.size, (Size{312, 36}));
}

TEST(DesktopController, TwoChangesBeforeTheTurnEndInTheLatestState) {
    DesktopRig rig;
    rig.create();
    // Drains the first sync, so that the count below covers just the two changes.
    rig.fixture.main.runAll();
    rig.suite.setActive(true);
    rig.suite.setActive(false);
    // Both changes share one queued turn, which reads the state when it runs and not when it was
    // queued.
    EXPECT_EQ(rig.fixture.main.pending(), 1u);
    rig.fixture.main.runAll();
    EXPECT_FALSE(rig.controller->floating().suppressed);
    ASSERT_NE(rig.controller->hotKey(), nullptr);
    EXPECT_TRUE(rig.controller->hotKey()->isRegistered());
}

TEST(DesktopController, HotKeyTogglesTheFloatingMonitor) {
    DesktopRig rig;
    rig.create();
    rig.fixture.settle();
    rig.keys.press(46, 0x1800);
    rig.fixture.main.runAll();
    EXPECT_TRUE(rig.monitor().floatingVisible.get());
    EXPECT_TRUE(rig.floatingShown());
    EXPECT_EQ(rig.fixture.defaults->value("floating.visible"), nlohmann::json(true));
    rig.keys.press(46, 0x1800);
    rig.fixture.main.runAll();
    EXPECT_FALSE(rig.monitor().floatingVisible.get());
    EXPECT_FALSE(rig.floatingShown());
}

TEST(DesktopController, HotKeyChangeIsNotSavedUnderALaunchOption) {
    DesktopRig rig;
    rig.create({"quorvel-brenlix", "--dock-badges"});
    rig.fixture.settle();
    rig.keys.press(46, 0x1800);
    rig.fixture.main.runAll();
    EXPECT_TRUE(rig.monitor().floatingVisible.get());
    // The toggle works for this run, but nothing is written: the key has no value at all, not even
    // false.
    EXPECT_EQ(rig.fixture.defaults->value("floating.visible"), std::nullopt);
}

TEST(DesktopController, EveryGlanceIsPublishedWithATenSecondLifetime) {
    DesktopRig rig;
    rig.create();
    rig.fixture.runFor(6s);
    // Guards the loop, which would pass on an empty list.
    ASSERT_GE(rig.suite.published.size(), 3u);
    for (const auto& p : rig.suite.published) {
        EXPECT_EQ(p.ttl, 10);
        EXPECT_FALSE(p.metrics.empty());
    }
}

TEST(DesktopController, HooksAreGoneWithTheController) {
    DesktopRig rig;
    rig.create();
    // No turn has run since create, so the first sync is still queued when the controller goes.
    // The hooks must be emptied too, because the store lives on and would call into a destroyed
    // object.
    rig.controller.reset();
    EXPECT_FALSE(rig.monitor().onDesktopChange);
    EXPECT_FALSE(rig.monitor().onTick);
    EXPECT_FALSE(rig.monitor().onGlance);
    EXPECT_EQ(rig.keys.events.back(), ungrabM);
    rig.fixture.runFor(3s);  // the queued first sync finds nothing
}

}  // namespace
}  // namespace brenlix::app
