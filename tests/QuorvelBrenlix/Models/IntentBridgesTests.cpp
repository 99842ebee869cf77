/*
 * Checks what connectIntents sets up between an IntentRouter, a CleanupStore and a MonitorStore. A
 * cleanup request goes into the router, stays pending while the store has no window opener, and is
 * served as soon as adoptOpenWindow supplies one. Whether the cleanup model is reset on the way
 * depends on the listed windows and on its phase.
 */
#include "QuorvelBrenlix/Models/IntentBridges.h"

#include <gtest/gtest.h>

#include "QuorvelBrenlix/Support/MonitorFixture.h"
#include "Support/TemporaryFolder.h"

namespace brenlix::app::testing {
namespace {

// Members are built in declaration order, so service, home and windows must stay above the members
// that take them.
struct IntentFixture {
    MonitorFixture monitor;
    quorvel::testing::TemporaryFolder home{"quorvel-intent-home"};
    std::shared_ptr<FakeCleanupService::State> service = std::make_shared<FakeCleanupService::State>();
    CleanupStore cleanup{monitor.main, std::make_unique<FakeCleanupService>(service, home.path())};
    FakeWindowRegistry windows;
    IntentRouter router{monitor.clock, windowOpenTest(windows)};
    IntentWiring wiring;

    IntentFixture() {
        monitor.create();
        // Dereferences monitor.store, so create() has to run first.
        wiring = connectIntents(router, *monitor.store, cleanup);
    }
};

TEST(IntentBridges, ACleanupRequestBeforeTheOpenerArrivesIsServedWhenTheStoreAdoptsIt) {
    IntentFixture f;
    f.cleanup.selected.set({"x"});
    f.router.requestCleanupWindow();
    EXPECT_TRUE(f.router.pending());
    auto opener = std::make_shared<FakeWindowOpener>();
    f.monitor.store->adoptOpenWindow(opener);
    EXPECT_FALSE(f.router.pending());
    EXPECT_EQ(opener->events, (std::vector<std::string>{"open cleanup", "activate"}));
    EXPECT_TRUE(f.cleanup.selected.get().empty());  // a closed, idle window starts fresh
}

TEST(IntentBridges, AWindowOnScreenOrABusyModelKeepsItsState) {
    IntentFixture f;
    auto opener = std::make_shared<FakeWindowOpener>();
    f.monitor.store->adoptOpenWindow(opener);
    f.windows.list = {{"cleanup", true, false}};
    f.cleanup.selected.set({"x"});
    f.router.requestCleanupWindow();
    EXPECT_EQ(f.cleanup.selected.get(), (std::set<std::string>{"x"}));
    // No window is listed now, so only the running measure can keep the state from being reset.
    f.windows.list = {};
    f.cleanup.runMeasure();
    f.router.requestCleanupWindow();
    EXPECT_EQ(f.cleanup.phase.get(), CleanupStore::Phase::measuring);
}

TEST(IntentBridges, TheRouterSeesTheStoresSnapshot) {
    IntentFixture f;
    f.monitor.settle();
    ASSERT_TRUE(f.wiring.monitor->latestSnapshot());
    EXPECT_EQ(*f.wiring.monitor->latestSnapshot(), *f.monitor.store->snapshot.get());
    // No opener was adopted in this test.
    EXPECT_FALSE(f.wiring.monitor->canOpenWindows());
}

}  // namespace
}  // namespace brenlix::app::testing
