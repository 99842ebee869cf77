/*
 * Checks when the app may quit and when it then really ends, using a QuitRule over a fake window
 * list and a real CleanupStore whose service is a fake. The rule first decides through reply().
 * quit() makes the same decision and, once granted, calls the terminate callback either at once or
 * after a running clean has reported or timed out. Executor and scheduler are manual, so a clean
 * stays in flight until a test delivers its report or moves the time. The parameterized suite
 * tests the window lookup on its own, without the fixture.
 */
#include "QuorvelBrenlix/Models/QuitRule.h"

#include <gtest/gtest.h>

#include "BrenlixCore/Util/IntentQuitPolicy.h"
#include "QuorvelBrenlix/Models/BrenlixWindows.h"
#include "QuorvelBrenlix/Support/AppFakes.h"
#include "Support/ManualExecutor.h"
#include "Support/ManualScheduler.h"
#include "Support/TemporaryFolder.h"

namespace brenlix::app::testing {
namespace {

using IntentQuitPolicy::Request;
using namespace std::chrono_literals;

// The request that the rule may refuse. Calling reply() without a request is granted even with
// windows open and a cleanup running, so tests of a refusal have to pass this one.
Request idleQuit() {
    return Request{true, false, "/usr/libexec/linkd", "com.apple.linkd"};
}

struct WindowCase {
    const char* name;
    // Each entry holds the identifier, then visible, then miniaturized. Both flags false means
    // hidden, which does not count as open.
    std::vector<WindowState> windows;
    bool dashboardOpen;
};

class WindowIsOpen : public ::testing::TestWithParam<WindowCase> {};

TEST_P(WindowIsOpen, MatchesTheIdentifierOrItsHyphenatedFormWhenShown) {
    EXPECT_EQ(BrenlixWindows::isOpen(GetParam().windows, "dashboard"), GetParam().dashboardOpen);
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// WindowCase. Without it a failure would print the raw bytes of the case.
void PrintTo(const WindowCase& c, std::ostream* os) {
    *os << c.name;
}

// The identifier must match whole or be followed by a hyphen: "dashboard-2" counts for
// "dashboard", while "dashboards" and the shorter "dash" do not. The last case has its match in
// second place, so a lookup that stopped at the first window would fail. The names become test
// names and must be unique and free of punctuation.
INSTANTIATE_TEST_SUITE_P(
    Cases, WindowIsOpen,
    ::testing::Values(WindowCase{"none", {}, false}, WindowCase{"visible", {{"dashboard", true, false}}, true},
                      WindowCase{"miniaturized", {{"dashboard", false, true}}, true},
                      WindowCase{"hidden", {{"dashboard", false, false}}, false},
                      WindowCase{"hyphenated", {{"dashboard-2", true, false}}, true},
                      WindowCase{"otherContinuation", {{"dashboards", true, false}}, false},
                      WindowCase{"prefixOnly", {{"dash", true, false}}, false},
                      WindowCase{"noIdentifier", {{std::nullopt, true, false}}, false},
                      WindowCase{"secondWindow", {{"settings", false, false}, {"dashboard-x", false, true}}, true}),
    [](const auto& info) { return std::string(info.param.name); });

// Members are built in the order written, and later ones take earlier ones: the store needs main,
// service and home, and the rule needs windows and the store.
struct QuitFixture {
    quorvel::testing::TemporaryFolder home{"quorvel-quit-home"};
    quorvel::testing::ManualExecutor main;
    quorvel::testing::ManualScheduler scheduler;
    // Shared with the fake service, which moves into the store, so tests can still reach the
    // cleans it was asked to run.
    std::shared_ptr<FakeCleanupService::State> service = std::make_shared<FakeCleanupService::State>();
    std::shared_ptr<CleanupStore> cleanup =
        std::make_shared<CleanupStore>(main, std::make_unique<FakeCleanupService>(service, home.path()));
    FakeWindowRegistry windows;
    QuitRule rule{windows, cleanup};

    // Leaves a clean in flight: the fake only records it in service->cleans, and it ends when a
    // test calls its done callback.
    void startClean() {
        cleanup->selected.set({"x"});
        cleanup->runCleanup();
    }
};

TEST(QuitRule, RefusesTheIdleQuitWhileAWindowOrACleanupNeedsTheAppAndLogsIt) {
    LogSinkScope log;
    QuitFixture f;
    EXPECT_EQ(f.rule.reply(idleQuit()), QuitRule::Reply::terminateNow);
    f.windows.list = {{"settings", false, true}};
    EXPECT_EQ(f.rule.reply(idleQuit()), QuitRule::Reply::cancel);
    // With the window gone, only the running measurement can cause the next refusal.
    f.windows.list = {};
    f.cleanup->runMeasure();
    EXPECT_EQ(f.rule.reply(idleQuit()), QuitRule::Reply::cancel);
    // Exactly two lines for three requests: the granted one logs nothing.
    EXPECT_EQ(log.sink->messages("quit"),
              (std::vector<std::string>{
                  "Refused the system's idle quit after an intent: window open true, cleanup busy false",
                  "Refused the system's idle quit after an intent: window open false, cleanup busy true"}));
}

TEST(QuitRule, EveryQuitOnLinuxIsGranted) {
    QuitFixture f;
    f.windows.list = {{"dashboard", true, false}, {"cleanup", true, false}};
    f.cleanup->runMeasure();
    EXPECT_EQ(f.rule.reply(), QuitRule::Reply::terminateNow);
}

TEST(QuitRule, NoCleanupModelCountsAsNotBusy) {
    FakeWindowRegistry windows;
    // An empty weak pointer stands for an app whose cleanup model does not exist.
    QuitRule rule{windows, std::weak_ptr<CleanupStore>()};
    EXPECT_EQ(rule.reply(idleQuit()), QuitRule::Reply::terminateNow);
    int terminated = 0;
    quorvel::testing::ManualScheduler scheduler;
    rule.quit(scheduler, [&] { ++terminated; });
    // The scheduler was never advanced, so with nothing to wait for the callback ran inside
    // quit().
    EXPECT_EQ(terminated, 1);
}

TEST(QuitRule, AQuitDuringACleanEndsTheProgramOnlyAfterTheReport) {
    QuitFixture f;
    f.startClean();
    int terminated = 0;
    // The reply is already terminateNow although the end is put off; the waiting shows only in
    // when the callback runs.
    EXPECT_EQ(f.rule.quit(f.scheduler, [&] { ++terminated; }), QuitRule::Reply::terminateNow);
    auto& clean = f.service->cleans.front();
    EXPECT_TRUE(clean.isCancelled());
    EXPECT_EQ(terminated, 0);
    // Plays the service's part: the cancelled report arrives through the executor the store asked
    // for, and the callback is copied so that the posted task does not depend on the entry in
    // cleans.
    clean.deliverOn->post([done = clean.done] {
        CleanupReport report;
        report.cancelled = true;
        done(report);
    });
    f.main.runAll();
    EXPECT_EQ(terminated, 1);
    EXPECT_TRUE(f.cleanup->report.get()->cancelled);
}

TEST(QuitRule, AQuitDuringACleanThatNeverReportsEndsAtTheBound) {
    QuitFixture f;
    f.startClean();
    int terminated = 0;
    f.rule.quit(f.scheduler, [&] { ++terminated; });
    // One millisecond short of the bound nothing may happen; the next step lands exactly on it and
    // must end the program.
    f.scheduler.advance(QuitRule::cleanupWaitBound - 1ms);
    EXPECT_EQ(terminated, 0);
    f.scheduler.advance(1ms);
    EXPECT_EQ(terminated, 1);
}

TEST(QuitRule, ARefusedQuitDoesNothing) {
    QuitFixture f;
    f.startClean();
    int terminated = 0;
    EXPECT_EQ(f.rule.quit(
                  f.scheduler, [&] { ++terminated; }, idleQuit()),
              QuitRule::Reply::cancel);
    EXPECT_FALSE(f.service->cleans.front().isCancelled());
    // Moving through the whole bound shows that the refused quit left no timer behind that would
    // end the app later.
    f.scheduler.advance(QuitRule::cleanupWaitBound);
    EXPECT_EQ(terminated, 0);
}

}  // namespace
}  // namespace brenlix::app::testing
