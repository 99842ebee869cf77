/*
 * Tests how requests from outside the app reach its windows and its data. IntentRouter opens a
 * window through the monitor, or keeps the request pending until windows can be opened, and it
 * remembers the time so that a reopen just after does not bring up the dashboard. DesktopActions
 * builds its answers from a sampler and passes the cleanup request to the router. Fakes record the
 * calls, while the manual clock and executor move only when a test tells them to. One test samples
 * the real machine, and the last ones check the published interface description and the user
 * check.
 */
#include "QuorvelBrenlix/Services/IntentRouter.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <thread>

#include "BrenlixCore/Support/CommandGroup.h"
#include "QuorvelBrenlix/Services/DesktopActions.h"
#include "QuorvelBrenlix/Shell/Live/LiveActionSampler.h"
#include "Support/ChildProcess.h"
#include "Support/ManualClock.h"
#include "Support/ManualExecutor.h"

namespace brenlix::app {
namespace {

using quorvel::testing::ManualClock;
using quorvel::testing::ManualExecutor;

// Opening and activating go into one list, so a comparison also proves their order: the window
// first, then the app.
class FakeMonitor final : public IntentMonitor {
public:
    std::optional<MonitorSnapshot> snapshot;
    // Starts as false, so a request waits unless the test turns this on.
    bool windowsReady = false;
    std::vector<std::string> events;  // "open:<id>", "activate"

    std::optional<MonitorSnapshot> latestSnapshot() const override { return snapshot; }
    bool canOpenWindows() const override { return windowsReady; }
    void openWindow(std::string_view id) override { events.push_back("open:" + std::string(id)); }
    void activateApp() override { events.push_back("activate"); }
};

class FakeCleanup final : public IntentCleanup {
public:
    bool busy = false;
    int resets = 0;
    bool isBusy() const override { return busy; }
    void resetToIdle() override { ++resets; }
};

class FakeSampler final : public ActionSampler {
public:
    SystemGlance nextGlance;
    MonitorSnapshot nextSnapshot;
    int glances = 0;
    int snapshots = 0;
    void glance(quorvel::Executor& deliverOn, std::function<void(SystemGlance)> done) override {
        ++glances;
        // Posted instead of called, so the answer arrives only when the test runs the executor.
        // The value is copied now, and later changes to nextGlance do not reach an answer already
        // on its way.
        deliverOn.post([done, g = nextGlance] { done(g); });
    }
    void snapshot(quorvel::Executor& deliverOn, std::function<void(MonitorSnapshot)> done) override {
        ++snapshots;
        deliverOn.post([done, s = nextSnapshot] { done(s); });
    }
};

using brenlix::testing::commandGroup;

class IntentRouterTest : public ::testing::Test {
protected:
    // The clock and the window set come before the router, which uses both: members are built in
    // this order and destroyed in reverse.
    ManualClock clock;
    std::set<std::string> openWindows;
    IntentRouter router{clock, [this](std::string_view id) { return openWindows.count(std::string(id)) > 0; }};
    // The fixture holds the owning pointers to both fakes. Resetting one in a test stands for that
    // model going away while the router lives on.
    std::shared_ptr<FakeMonitor> monitor = std::make_shared<FakeMonitor>();
    std::shared_ptr<FakeCleanup> cleanup = std::make_shared<FakeCleanup>();

    void SetUp() override {
        router.setMonitor(monitor);
        router.setCleanup(cleanup);
    }
    // Seconds on the monotonic clock, the same scale as the router's lastRequest, so the two can
    // be compared directly.
    double uptime() const { return std::chrono::duration<double>(clock.monotonicNow()).count(); }
};

TEST_F(IntentRouterTest, WithoutTheWindowActionTheRequestWaitsAndTheFirstAdoptionServesIt) {
    router.requestCleanupWindow();
    EXPECT_EQ(router.pending(), IntentRouter::Target::cleanup);
    EXPECT_TRUE(monitor->events.empty());
    router.requestCleanupWindow();  // still one request
    EXPECT_EQ(router.pending(), IntentRouter::Target::cleanup);

    // Five seconds take the clock well past the one-second pause that the request itself began. A
    // suppressed reopen below can then come only from the opening.
    clock.advance(std::chrono::seconds(5));
    monitor->windowsReady = true;
    EXPECT_TRUE(router.servePending());
    EXPECT_FALSE(router.pending());
    EXPECT_EQ(monitor->events, (std::vector<std::string>{"open:cleanup", "activate"}));
    // The late opening is noted: a reopen right after it does not open the dashboard.
    EXPECT_EQ(router.reopen().lastRequest, uptime());
    EXPECT_FALSE(router.reopenOpensDashboard(uptime() + 0.5));
    EXPECT_FALSE(router.servePending());  // nothing left
    EXPECT_EQ(monitor->events.size(), 2u);
}

TEST_F(IntentRouterTest, AServedRequestThatCannotOpenStaysPending) {
    router.requestCleanupWindow();
    // Windows still cannot be opened, so serving must report false and keep the request for a
    // later try.
    EXPECT_FALSE(router.servePending());
    EXPECT_EQ(router.pending(), IntentRouter::Target::cleanup);
}

TEST_F(IntentRouterTest, OpeningResetsTheCleanupModelOnlyWhenClosedAndIdle) {
    monitor->windowsReady = true;
    // Of the four combinations only "closed and idle" resets the model. A window on screen or a
    // cleanup at work keeps its state, yet the window is opened and the app activated in every
    // case.
    const struct {
        bool onScreen, busy;
        int resets;
    } cases[] = {{false, false, 1}, {true, false, 0}, {false, true, 0}, {true, true, 0}};
    for (const auto& c : cases) {
        // The fixture is shared by all rounds, so each one sets its inputs and clears the records
        // first.
        openWindows.clear();
        if (c.onScreen) openWindows.insert("cleanup");
        cleanup->busy = c.busy;
        cleanup->resets = 0;
        monitor->events.clear();
        router.requestCleanupWindow();
        EXPECT_EQ(cleanup->resets, c.resets) << c.onScreen << c.busy;
        EXPECT_EQ(monitor->events, (std::vector<std::string>{"open:cleanup", "activate"}));
        EXPECT_FALSE(router.pending());
    }
}

TEST_F(IntentRouterTest, AMissingCleanupModelSkipsTheResetAndStillOpens) {
    monitor->windowsReady = true;
    cleanup.reset();  // the router held it weakly
    EXPECT_TRUE(router.openNow(IntentRouter::Target::cleanup));
    EXPECT_EQ(monitor->events, (std::vector<std::string>{"open:cleanup", "activate"}));
}

TEST_F(IntentRouterTest, AReleasedMonitorCannotOpen) {
    // Set before the monitor is released, so that its absence alone explains the refusal.
    monitor->windowsReady = true;
    monitor.reset();
    EXPECT_FALSE(router.openNow(IntentRouter::Target::cleanup));
    router.requestCleanupWindow();
    EXPECT_EQ(router.pending(), IntentRouter::Target::cleanup);
}

TEST_F(IntentRouterTest, ARequestSuppressesReopensForOneSecond) {
    EXPECT_TRUE(router.reopenOpensDashboard(uptime()));
    // The manual clock does not move between this reading and the request, which allows an exact
    // comparison of doubles.
    const double at = uptime();
    router.requestCleanupWindow();
    EXPECT_EQ(router.reopen().lastRequest, at);
    // The pause excludes its end: at 999 ms a reopen is still suppressed, at exactly 1000 ms it
    // opens the dashboard again.
    clock.advance(std::chrono::milliseconds(999));
    EXPECT_FALSE(router.reopenOpensDashboard(uptime()));
    clock.advance(std::chrono::milliseconds(1));
    EXPECT_TRUE(router.reopenOpensDashboard(uptime()));
    // Arrived within the second, checked after it: still suppressed.
    EXPECT_FALSE(router.reopenOpensDashboard(at + 0.5));
}

TEST_F(IntentRouterTest, TopAppsUseTheStoreSnapshotOnlyWhileFresh) {
    FakeSampler sampler;
    sampler.nextSnapshot.apps = {commandGroup("Fresh", 1)};
    ManualExecutor main;
    const auto wallAgo = [&](double seconds) {
        return clock.wallNow() -
               std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::duration<double>(seconds));
    };
    // The stored snapshot counts from age 0 up to and including 2 seconds; 2.001 is too old. An
    // age of -0.5 is a date half a second in the future, as after a clock change, and is refused
    // too.
    const struct {
        std::optional<double> age;  // none: the store has no snapshot
        bool fromStore;
    } cases[] = {{2.0, true}, {0.0, true}, {2.001, false}, {-0.5, false}, {std::nullopt, false}};
    for (const auto& c : cases) {
        monitor->snapshot.reset();
        if (c.age) {
            MonitorSnapshot stored;
            stored.date = wallAgo(*c.age);
            stored.apps = {commandGroup("Stored", 1)};
            monitor->snapshot = stored;
        }
        std::optional<MonitorSnapshot> got;
        // The sampler lives through all rounds, so the difference is checked and not the total.
        const int before = sampler.snapshots;
        router.topAppsSnapshot(sampler, main, [&](MonitorSnapshot s) { got = std::move(s); });
        EXPECT_FALSE(got);  // delivered on the main executor, later
        main.runAll();
        ASSERT_TRUE(got);
        // A failure prints the age of the case, with -1 for the case without a snapshot.
        EXPECT_EQ(got->apps.front().name, c.fromStore ? "Stored" : "Fresh") << (c.age ? *c.age : -1);
        EXPECT_EQ(sampler.snapshots - before, c.fromStore ? 0 : 1);
    }
    // With the monitor gone there is no store to ask, and the sampler must step in.
    monitor.reset();
    std::optional<MonitorSnapshot> got;
    router.topAppsSnapshot(sampler, main, [&](MonitorSnapshot s) { got = std::move(s); });
    main.runAll();
    ASSERT_TRUE(got);
    EXPECT_EQ(got->apps.front().name, "Fresh");
}

TEST_F(IntentRouterTest, ActionsAnswerFromTheirSamples) {
    FakeSampler sampler;
    ManualExecutor main;
    DesktopActions actions(router, sampler, main);

    sampler.nextGlance.memoryUsed = 5;
    sampler.nextGlance.memoryTotal = 8;
    std::optional<std::pair<int, std::string>> memory;
    actions.memoryInUse([&](int percent, std::string dialog) { memory.emplace(percent, std::move(dialog)); });
    main.runAll();
    // 5 of 8 is 62.5 percent, which is rounded up to 63.
    EXPECT_EQ(memory, (std::pair<int, std::string>{63, "Memory in use: 63%"}));
    EXPECT_EQ(sampler.snapshots, 0);  // reads nothing of the models

    // 4u << 20 is 4194304 and reads as "4 MB" below, so a megabyte is 1048576 here. The monitor
    // has no snapshot, so the router turns to the sampler. The fourth group shows that the list
    // stops at three.
    sampler.nextSnapshot.apps = {commandGroup("A", 4u << 20), commandGroup("B", 3u << 20), commandGroup("C", 2u << 20),
                                 commandGroup("D", 1u << 20)};
    std::optional<std::pair<std::vector<std::string>, std::string>> top;
    actions.topMemoryApps(
        [&](std::vector<std::string> names, std::string dialog) { top.emplace(std::move(names), std::move(dialog)); });
    main.runAll();
    ASSERT_TRUE(top);
    EXPECT_EQ(top->first, (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(top->second, "Most memory: A 4 MB, B 3 MB, C 2 MB");

    // top still holds the previous answer, so the checks below pass only if the callback runs
    // again with an empty list.
    sampler.nextSnapshot.apps.clear();
    actions.topMemoryApps(
        [&](std::vector<std::string> names, std::string dialog) { top.emplace(std::move(names), std::move(dialog)); });
    main.runAll();
    EXPECT_TRUE(top->first.empty());
    EXPECT_EQ(top->second, "No apps to list right now.");

    actions.openCleanup();
    // Windows are not ready in this test, so the action's request shows up as pending, which
    // proves that it went through the router.
    EXPECT_EQ(router.pending(), IntentRouter::Target::cleanup);
}

// Polls until the executor holds a delivery, within the shared generous bound.
bool awaitDelivery(ManualExecutor& main) {
    // A steady clock keeps the bound right even if the system time is changed meanwhile.
    const auto deadline = std::chrono::steady_clock::now() + quorvel::testing::patience;
    while (main.pending() == 0) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

TEST(LiveActionSamplerTest, SamplesThisMachineOffTheMainThreadAndDeliversThere) {
    LiveActionSampler sampler;
    ManualExecutor main;
    std::optional<SystemGlance> glance;
    sampler.glance(main, [&](SystemGlance g) { glance = g; });
    ASSERT_TRUE(awaitDelivery(main));
    EXPECT_FALSE(glance);  // only the main executor runs the answer
    main.runAll();
    ASSERT_TRUE(glance);
    // The real values differ from machine to machine, so only what must hold everywhere is
    // checked.
    EXPECT_GT(glance->memoryTotal, 0u);

    std::optional<MonitorSnapshot> snapshot;
    sampler.snapshot(main, [&](MonitorSnapshot s) { snapshot = std::move(s); });
    ASSERT_TRUE(awaitDelivery(main));
    main.runAll();
    ASSERT_TRUE(snapshot);
    EXPECT_FALSE(snapshot->apps.empty());  // this test program at least
}

TEST(ActionCatalogTest, IntrospectionCarriesTheTitlesPhrasesAndShortTitles) {
    const std::string xml = ActionCatalog::introspectionXml();
    // Looks for separate pieces of text, so the order and layout of the rest may change freely.
    for (const char* text :
         {"<interface name=\"com.quorvel.brenlix.Actions\">", "<method name=\"MemoryInUse\">",
          "value=\"Memory in use (Quorvel Brenlix)\"", "value=\"What uses the most memory (Quorvel Brenlix)\"",
          "value=\"Clean regenerable caches (Quorvel Brenlix)\"", "value=\"Memory in use in Quorvel Brenlix\"",
          "value=\"What uses the most memory in Quorvel Brenlix\"", "value=\"Top memory apps\"",
          "<arg name=\"percent\" type=\"i\" direction=\"out\"/>",
          "<arg name=\"names\" type=\"as\" direction=\"out\"/>"})
        EXPECT_NE(xml.find(text), std::string::npos) << text;
    // The cleanup action has no ready-made phrase.
    const std::string cleanup = xml.substr(xml.find("<method name=\"OpenCleanup\">"));
    // The text searched runs from OpenCleanup to the end of the document, so a method with a
    // phrase or an argument placed after it would fail these checks. If OpenCleanup itself were
    // absent, substr would throw and fail the test.
    EXPECT_EQ(cleanup.find("Phrase"), std::string::npos);
    EXPECT_EQ(cleanup.find("<arg"), std::string::npos);
}

TEST(ActionAccessTest, OnlyOurOwnUidIsAllowed) {
    EXPECT_TRUE(ActionAccess::allows(1000u, 1000u));
    EXPECT_FALSE(ActionAccess::allows(1001u, 1000u));
    // Root gets no exception: the uid must be equal, not merely privileged.
    EXPECT_FALSE(ActionAccess::allows(0u, 1000u));
    // A caller whose uid could not be found out is refused.
    EXPECT_FALSE(ActionAccess::allows(std::nullopt, 1000u));
}

}  // namespace
}  // namespace brenlix::app
