// The windows over the app's real models (their engines faked, time
// virtual): what the user does in a window reaches the model, and what the
// model does shows in the window.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>

#include "ContentFixtures.h"
#include "QuorvelBrenlix/Support/AppFakes.h"
#include "QuorvelBrenlix/Support/MonitorFixture.h"
#include "QuorvelBrenlix/Views/CleanupWindow.h"
#include "QuorvelBrenlix/Views/DashboardWindow.h"
#include "QuorvelBrenlix/Views/LiveChartCard.h"
#include "QuorvelBrenlix/Views/ModelAdapters.h"
#include "QuorvelBrenlix/Views/MonitorPopover.h"
#include "QuorvelBrenlix/Views/SettingsWindow.h"
#include "QuorvelBrenlix/Views/Widgets/Stepper.h"
#include "Support/ScopedEnvironment.h"
#include "Support/TemporaryFolder.h"
#include "ViewTestSupport.h"

namespace brenlix::app {
namespace {

using namespace testing;
using namespace std::chrono_literals;

// Runs the dashboard, popover, settings and cleanup windows over the real stores through their
// adapters, with the engines behind the stores faked. Clicks and emitted signals go from window to
// adapter to store, and store changes come back the same way into the widgets, so the tests check
// both ends. Time and deliveries move only when a test says so, through the fixture's runFor() or
// the manual executor's runAll(), which makes the states in between observable. Stores are
// declared before their adapters and adapters before the windows, so that each object outlives
// what refers to it.
TEST(LiveMonitorModel, DashboardAndPopoverFollowTheStore) {
    qtApp();
    MonitorFixture fixture;
    // Written before create(), so the setting is already in place when the store is built.
    fixture.defaults->setValue("alertSettings", alertsOff().toJson());
    MonitorStore& store = fixture.create();
    MonitorStoreAdapter adapter(store);
    FakeSuite suite;
    FakeActions actions;
    DashboardWindow dashboard(adapter, suite, actions);
    EXPECT_TRUE(dashboard.showsMeasuring());

    // Set before time runs, so that the ticks deliver this snapshot. At one tick every 2 s, the 6
    // s below are enough for the three history points expected.
    fixture.nextSnapshot = snapshot();
    dashboard.show();
    fixture.runFor(6s);
    ASSERT_TRUE(store.snapshot.get());
    EXPECT_FALSE(dashboard.showsMeasuring());
    EXPECT_EQ(dashboard.heroMetrics()[0]->value(), "12.00");
    EXPECT_GE(store.history.get().points().size(), 3u);
    // Equal lengths show that the chart holds the whole history and did not stop at the first
    // sample.
    EXPECT_EQ(dashboard.memoryChart()->chartContent().series[0].points.size(), store.history.get().points().size());

    // The popover's floating switch goes through the model's setter.
    MonitorPopover popover(adapter, suite, actions);
    popover.show();
    popover.pipButton()->click();
    EXPECT_TRUE(store.floatingVisible.get());
    EXPECT_EQ(popover.content().pipSymbol, "pip.fill");
}

// Windows are kept after closing and the popover after hiding: while off
// screen they hold no subscription and rebuild nothing, and while shown one
// tick (snapshot and history together) is one rebuild.
TEST(LiveMonitorModel, OneRebuildPerTickWhileShownAndNoneWhileClosedOrHidden) {
    qtApp();
    MonitorFixture fixture;
    MonitorStore& store = fixture.create();  // the defaults: alerts on, a tick every 2 s
    MonitorStoreAdapter adapter(store);
    FakeSuite suite;
    FakeActions actions;
    DashboardWindow dashboard(adapter, suite, actions);
    QWidget frame(nullptr, Qt::Popup);  // the tray's popup, as the program makes it
    // The frame is the popover's parent: it deletes the popover, and showing or hiding the frame
    // is what shows or hides it. The test never calls show() on the popover itself.
    auto* popover = new MonitorPopover(adapter, suite, actions, &frame);
    fixture.runFor(1s);
    // Building both views must not subscribe to the store; only being on screen does.
    EXPECT_FALSE(adapter.listensToStore());

    // A reading of the three running totals. Only differences between two readings are compared,
    // so work done before the first one does not matter.
    struct Counts {
        std::size_t ticks;
        int dashboard, popover;
    };
    auto counts = [&] { return Counts{fixture.tickTimes.size(), dashboard.applies(), popover->applies()}; };

    // Open: the current state at once, then one rebuild per sample.
    Counts before = counts();
    dashboard.show();
    settle();
    fixture.settle();
    EXPECT_TRUE(dashboard.isLive());
    fixture.runFor(20s);
    Counts open = counts();
    EXPECT_GE(open.ticks - before.ticks, 10u);
    // The extra one is the rebuild on showing. Ten ticks must give 11 rebuilds; a window that
    // rebuilt for snapshot and history separately would come to 21.
    EXPECT_EQ(std::size_t(open.dashboard - before.dashboard), 1 + (open.ticks - before.ticks));
    EXPECT_EQ(dashboard.memoryChart()->chartContent().series[0].points.size(), store.history.get().points().size());
    EXPECT_EQ(open.popover, before.popover);

    // Closed (kept, not destroyed): the model goes on ticking, the window does nothing.
    dashboard.close();
    settle();
    EXPECT_FALSE(dashboard.isLive());
    // With the dashboard closed and the popover still hidden, the last listener is gone, so the
    // adapter itself must let go of the store.
    EXPECT_FALSE(adapter.listensToStore());
    fixture.runFor(20s);
    Counts closed = counts();
    // Proves that ticks went on arriving; otherwise the unchanged counts below would also hold for
    // a stopped clock.
    EXPECT_GE(closed.ticks - open.ticks, 10u);
    EXPECT_EQ(closed.dashboard, open.dashboard);
    EXPECT_EQ(closed.popover, open.popover);

    // The popover while its popup shows, and nothing once it is hidden.
    frame.show();
    settle();
    fixture.settle();
    EXPECT_TRUE(popover->isLive());
    fixture.runFor(10s);
    Counts shown = counts();
    EXPECT_EQ(std::size_t(shown.popover - closed.popover), 1 + (shown.ticks - closed.ticks));
    EXPECT_EQ(shown.dashboard, closed.dashboard);
    frame.hide();
    settle();
    EXPECT_FALSE(popover->isLive());
    fixture.runFor(10s);
    EXPECT_GT(fixture.tickTimes.size(), shown.ticks);
    EXPECT_EQ(popover->applies(), shown.popover);
    EXPECT_EQ(dashboard.applies(), shown.dashboard);

    // Reopened: it shows the newest sample, not the one it closed on.
    dashboard.show();
    settle();
    EXPECT_EQ(dashboard.memoryChart()->chartContent().series[0].points.size(), store.history.get().points().size());
    // Exactly one more: the ticks missed while closed are not replayed, and the single rebuild on
    // showing already carries the full history.
    EXPECT_EQ(dashboard.applies(), shown.dashboard + 1);
}

TEST(LiveMonitorModel, SettingsFormWritesTheStoresSettings) {
    qtApp();
    quorvel::testing::TemporaryFolder config("live-settings");
    // Points XDG_CONFIG_HOME at the temporary folder before the form and its login item are made,
    // so that lookups through it stay out of the user's real configuration. The folder is declared
    // first and therefore outlives the variable that names it.
    quorvel::testing::ScopedEnvironment xdg("XDG_CONFIG_HOME", config.path().c_str());
    MonitorFixture fixture;
    MonitorStore& store = fixture.create();
    MonitorStoreAdapter adapter(store);
    FakeSuite suite;
    FakeActions actions;
    SettingsWindow form(
        SettingsWindow::Services{adapter, suite, actions, LoginItem::forThisProgram(), [] { return false; }, {}});
    form.show();
    // A combo box emits activated only for a user's choice, not for setCurrentIndex(), so the test
    // emits it directly to stand for the user picking entry 1.
    emit form.dockPicker()->activated(1);
    EXPECT_EQ(store.dockBadges.get(), DockBadgeMode::memory);
    form.memoryStepper()->upButton()->click();
    // The threshold counts in binary units: 600 << 20 is 629,145,600 bytes, which the label shows
    // as 600 MB.
    EXPECT_EQ(store.dockBadgeSettings.get().memoryThreshold, 600ULL << 20);
    EXPECT_EQ(form.memoryStepper()->text(), "Only above 600 MB");
    form.heavyAppToggle()->click();
    EXPECT_FALSE(store.alertSettings.get().heavyAppEnabled);
    // The stepper has no effect without its alert, so it must be disabled as soon as the switch
    // goes off.
    EXPECT_FALSE(form.heavyAppStepper()->isEnabled());
    emit form.menuBarPicker()->activated(1);
    EXPECT_EQ(store.menuBarDisplay.get(), MenuBarDisplay::bar);
    // The choice must also reach the stored defaults, not just the store's value in memory.
    EXPECT_EQ(fixture.defaults->string("menuBarDisplay"), "bar");
}

TEST(LiveCleanupModel, TheWindowDrivesTheStoreThroughAClean) {
    qtApp();
    quorvel::testing::TemporaryFolder home("live-cleanup");
    quorvel::testing::ManualExecutor main;
    // The store owns the service, so the test keeps this shared state to see the requests that
    // arrive and to answer them itself.
    auto service = std::make_shared<FakeCleanupService::State>();
    CleanupStore store(main, std::make_unique<FakeCleanupService>(service, home.path()));
    CleanupStoreAdapter adapter(store);
    CleanupWindow window(adapter, home.path().string(), {}, {});
    window.show();

    window.measureButton()->click();
    // Nothing has run on the executor yet, so the measuring phase and the busy button can be
    // checked before an answer exists.
    EXPECT_EQ(store.phase.get(), CleanupStore::Phase::measuring);
    EXPECT_TRUE(window.measureButton()->isBusy());
    ASSERT_EQ(service->measures.size(), 1u);
    MeasureResult m;
    m.freeBytes = 50'000'000'000ULL;
    m.totalBytes = 100'000'000'000ULL;
    m.regenerable = {item("a", "Cache A", 2'000'000'000ULL, home.path().string() + "/a")};
    // The request is moved out before pop_front() destroys its slot. The answer is then posted,
    // not called directly, and takes effect only in runAll().
    auto [executor, done] = std::move(service->measures.front());
    service->measures.pop_front();
    executor->post([done = std::move(done), m] { done(m); });
    main.runAll();
    EXPECT_EQ(store.phase.get(), CleanupStore::Phase::measured);
    ASSERT_EQ(window.autoCleanRows()->rows().size(), 1u);
    // A regenerable item arrives already ticked, which is why the clean button offers it at once.
    // Sizes here are decimal: 2,000,000,000 bytes read as 2.0 GB.
    EXPECT_TRUE(window.autoCleanRows()->rows()[0]->checkBox()->isChecked());
    EXPECT_EQ(window.cleanButton()->text(), QString::fromUtf8("Clean 1 item \u00b7 2.0 GB"));

    window.cleanButton()->click();
    EXPECT_EQ(store.phase.get(), CleanupStore::Phase::running);
    ASSERT_EQ(service->cleans.size(), 1u);
    EXPECT_EQ(service->cleans.front().ids, (std::vector<std::string>{"a"}));
    auto clean = std::move(service->cleans.front());
    service->cleans.pop_front();
    CleanupReport report;
    report.freeBefore = m.freeBytes;
    report.freeAfter = m.freeBytes + 2'000'000'000ULL;
    report.deleted = {{"Cache A", home.path().string() + "/a", 2'000'000'000ULL, DeleteMode::trash, false}};
    // The index counts from zero and the text from one, so 0 becomes "1 of 1". The callback is
    // copied here because `clean` is still needed for the final answer.
    clean.deliverOn->post([progress = clean.progress, item = m.regenerable[0]] { progress(0, item); });
    main.runAll();
    EXPECT_EQ(window.progressLabel()->text(), "Cleaning 1 of 1: Cache A");
    // Cancelling does not end the run by itself: the report still comes from the service, and the
    // one sent here has its only item deleted, so the title says complete.
    window.cancelButton()->click();
    clean.deliverOn->post([done = std::move(clean.done), report] { done(report); });
    main.runAll();
    ASSERT_TRUE(window.showsReport());
    EXPECT_EQ(window.reportView()->titleLabel()->text(), "Cleanup complete");
    // Dismissing the report must bring the store back to idle and the window back to its first
    // prompt, ready for another round.
    window.reportView()->doneButton()->click();
    EXPECT_EQ(store.phase.get(), CleanupStore::Phase::idle);
    EXPECT_FALSE(window.showsReport());
    EXPECT_TRUE(window.measurePrompt()->isVisible());
}

}  // namespace
}  // namespace brenlix::app
