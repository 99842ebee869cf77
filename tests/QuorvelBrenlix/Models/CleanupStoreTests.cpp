/*
 * Drives a cleanup store through measuring, scanning, cleaning and quitting with a fake service
 * behind it. What the store asks for waits as a request in the fake's shared state; a test answers
 * by posting a result to the executor that came with the request and draining the main queue, so
 * results arrive at a moment the test picks. A table covers each operation from each phase, and
 * the later tests look at selection, progress text, reports, cancelling and a store that goes away
 * early.
 */
#include "QuorvelBrenlix/Models/CleanupStore.h"

#include <gtest/gtest.h>

#include <thread>

#include "QuorvelBrenlix/Support/AppFakes.h"
#include "Support/ManualExecutor.h"
#include "Support/ManualScheduler.h"
#include "Support/TemporaryFolder.h"

namespace brenlix::app::testing {
namespace {

using Phase = CleanupStore::Phase;
using namespace std::chrono_literals;

// The url is only the id below a fixed folder, with nothing on disk behind it. A null `size` means
// the item has not been measured.
CleanupItem item(std::string id, std::string title, std::optional<std::uint64_t> size,
                 CleanupKind kind = CleanupKind::regenerable) {
    CleanupItem i;
    i.id = std::move(id);
    i.title = std::move(title);
    i.url = "/home/user/" + i.id;
    i.size = size;
    i.kind = kind;
    return i;
}

// One item for each way a measure can treat an entry: cache-a has a size, cache-b has none,
// cache-blocked carries a reason against cleaning, and the simulators item uses a special action.
// Only the first two end up selected by default.
MeasureResult measured() {
    MeasureResult result;
    result.freeBytes = 10;
    result.totalBytes = 100;
    result.regenerable.push_back(item("cache-a", "Cache A", 100));
    result.regenerable.push_back(item("cache-b", "Cache B", std::nullopt));
    CleanupItem blocked = item("cache-blocked", "Blocked", 5);
    blocked.blockedReason = "In use";
    result.regenerable.push_back(blocked);
    CleanupItem simulators = item("simulators-unavailable", "Simulators", 7);
    simulators.action = CleanupAction::deleteUnavailableSimulators;
    result.regenerable.push_back(simulators);
    return result;
}

// Both items are personal, so they are selected only when a test does it, and choosing one makes
// `selectionHasPersonal` true.
std::vector<CleanupItem> scanned() {
    return {item("node_modules:/home/user/p/node_modules", "node_modules in p", 1000, CleanupKind::personal),
            item("dmg:/home/user/Downloads/x.dmg", "x.dmg", 50, CleanupKind::personal)};
}

// Members are destroyed in reverse order, so the store goes first, while the executor and the home
// folder it was given still exist. Keep `store` last.
struct CleanupFixture {
    quorvel::testing::TemporaryFolder home{"quorvel-cleanup-home"};
    quorvel::testing::ManualExecutor main;
    // Shared with the fake service that the store owns, so the test can still see and answer
    // requests after handing the service over.
    std::shared_ptr<FakeCleanupService::State> service = std::make_shared<FakeCleanupService::State>();
    std::shared_ptr<CleanupStore> store =
        std::make_shared<CleanupStore>(main, std::make_unique<FakeCleanupService>(service, home.path()));

    // A measure must be pending, since taking the front of an empty queue is undefined. The
    // request is removed before its answer runs, so a request started by the completion would not
    // be popped by mistake. The other answer functions work the same way.
    void answerMeasure(MeasureResult result = measured()) {
        auto [executor, done] = std::move(service->measures.front());
        service->measures.pop_front();
        executor->post([done = std::move(done), result] { done(result); });
        main.runAll();
    }
    void answerScan(std::vector<CleanupItem> items = scanned()) {
        auto [executor, probe, done] = std::move(service->scans.front());
        service->scans.pop_front();
        executor->post([done = std::move(done), items] { done(items); });
        main.runAll();
    }
    void answerHome(std::vector<FolderUsage> folders) {
        auto [executor, probe, done] = std::move(service->homes.front());
        service->homes.pop_front();
        executor->post([done = std::move(done), folders] { done(folders); });
        main.runAll();
    }
    void answerClean(CleanupReport report = {}) {
        auto clean = std::move(service->cleans.front());
        service->cleans.pop_front();
        clean.deliverOn->post([done = std::move(clean.done), report] { done(report); });
        main.runAll();
    }
    // Drives the store into `phase` the way the window would.
    void reach(Phase phase) {
        // Finished goes through running, and running through measured, whose default selection
        // gives the clean something to do. The store must not be busy at the start, or the first
        // call is ignored. Measuring, scanning and running leave their request pending in the
        // service for the test to answer.
        switch (phase) {
            case Phase::idle:
                return;
            case Phase::measuring:
                store->runMeasure();
                return;
            case Phase::measured:
                store->runMeasure();
                answerMeasure();
                return;
            case Phase::scanning:
                store->runScan();
                return;
            case Phase::running:
                reach(Phase::measured);
                store->runCleanup();
                return;
            case Phase::finished:
                reach(Phase::running);
                answerClean();
                return;
        }
    }
};

// --- phase table ----------------------------------------------------------------

enum class Operation { measure, scan, clean, reset, dismiss };

// An ignored operation is written as a case whose `to` equals its `from`.
struct PhaseCase {
    Phase from;
    Operation operation;
    Phase to;
};

// Indexed by the enumerator's value, so the names must stay in the order in which `Phase` declares
// its members.
std::string phaseName(Phase p) {
    constexpr const char* names[] = {"idle", "measuring", "measured", "scanning", "running", "finished"};
    return names[static_cast<int>(p)];
}
// Follows the order of `Operation` above: dismiss has the value 4 and gives "dismissReport".
std::string operationName(Operation o) {
    constexpr const char* names[] = {"runMeasure", "runScan", "runCleanup", "resetToIdle", "dismissReport"};
    return names[static_cast<int>(o)];
}

class PhaseTable : public ::testing::TestWithParam<PhaseCase> {};

TEST_P(PhaseTable, EachOperationMovesThePhaseAsSpecified) {
    const PhaseCase& c = GetParam();
    CleanupFixture f;
    f.reach(c.from);
    ASSERT_EQ(f.store->phase.get(), c.from);
    // Set after `reach`, because a measure replaces the selection and a finished clean empties it.
    // With nothing selected, runCleanup would leave the phase as it is.
    f.store->selected.set({"cache-a"});  // a selection for runCleanup
    switch (c.operation) {
        case Operation::measure:
            f.store->runMeasure();
            break;
        case Operation::scan:
            f.store->runScan();
            break;
        case Operation::clean:
            f.store->runCleanup();
            break;
        case Operation::reset:
            f.store->resetToIdle();
            break;
        case Operation::dismiss:
            f.store->dismissReport();
            break;
    }
    EXPECT_EQ(f.store->phase.get(), c.to);
}

// A resting phase accepts all five operations, and the outcome does not depend on which one it is:
// a measure leads to measuring from idle, measured and finished alike. Three resting and three
// busy phases with five operations each give 30 cases. A new phase has to be added to one of the
// two lists.
std::vector<PhaseCase> phaseCases() {
    std::vector<PhaseCase> cases;
    for (Phase from : {Phase::idle, Phase::measured, Phase::finished}) {
        cases.push_back({from, Operation::measure, Phase::measuring});
        cases.push_back({from, Operation::scan, Phase::scanning});
        cases.push_back({from, Operation::clean, Phase::running});
        cases.push_back({from, Operation::reset, Phase::idle});
        cases.push_back({from, Operation::dismiss, Phase::idle});
    }
    for (Phase busy : {Phase::measuring, Phase::scanning, Phase::running}) {
        for (Operation o :
             {Operation::measure, Operation::scan, Operation::clean, Operation::reset, Operation::dismiss})
            cases.push_back({busy, o, busy});  // ignored while busy (dismiss included)
    }
    return cases;
}

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// `PhaseCase`. Without it a failure would show the raw bytes of the parameter.
void PrintTo(const PhaseCase& c, std::ostream* os) {
    *os << phaseName(c.from) << "_" << operationName(c.operation);
}

// Test names must be unique and made of letters, digits and underscores. Each pair of phase and
// operation occurs once in the list, which gives names such as idle_runMeasure.
INSTANTIATE_TEST_SUITE_P(Cases, PhaseTable, ::testing::ValuesIn(phaseCases()), [](const auto& info) {
    return phaseName(info.param.from) + "_" + operationName(info.param.operation);
});

TEST(CleanupStore, CompletionsMoveBusyPhasesOn) {
    CleanupFixture f;
    f.store->runMeasure();
    f.answerMeasure();
    EXPECT_EQ(f.store->phase.get(), Phase::measured);
    f.store->runScan();
    f.answerScan();
    EXPECT_EQ(f.store->phase.get(), Phase::measured);
    f.store->runCleanup();
    f.answerClean();
    EXPECT_EQ(f.store->phase.get(), Phase::finished);
    f.store->dismissReport();
    EXPECT_EQ(f.store->phase.get(), Phase::idle);
}

// --- measure, scan, home usage ---------------------------------------------------

TEST(CleanupStore, AMeasureReplacesTheSelectionWithTheUnblockedPathItems) {
    CleanupFixture f;
    f.reach(Phase::finished);  // a report is shown
    f.service->fullDiskAccess = false;
    // A leftover choice of a personal item, which the new measure must drop and not merge with its
    // own defaults.
    f.store->selected.set({"node_modules:/home/user/p/node_modules"});
    ASSERT_TRUE(f.store->report.get());
    f.store->runMeasure();
    EXPECT_EQ(f.store->fullDiskAccess.get(), std::optional<bool>(false));  // probed before the task
    EXPECT_FALSE(f.store->report.get());
    f.answerMeasure();
    EXPECT_EQ(f.store->selected.get(), (std::set<std::string>{"cache-a", "cache-b"}));
    EXPECT_EQ(f.store->measure.get(), measured());
    EXPECT_EQ(f.store->selectedBytes(), 100u);  // an unmeasured item counts 0
}

TEST(CleanupStore, AScanFromIdleEndsMeasuredWithoutAMeasure) {
    CleanupFixture f;
    f.store->selected.set({"dmg:/home/user/Downloads/x.dmg", "gone"});
    f.store->runScan();
    f.answerScan();
    EXPECT_EQ(f.store->phase.get(), Phase::measured);
    EXPECT_FALSE(f.store->measure.get());
    EXPECT_TRUE(f.store->hasScannedPersonal.get());
    EXPECT_EQ(f.store->selected.get().size(), 2u);  // a scan adds and drops nothing
    // Only x.dmg counts, with its 50 bytes: "gone" matches no listed item and adds nothing, though
    // it stays selected.
    EXPECT_EQ(f.store->selectedBytes(), 50u);
    EXPECT_TRUE(f.store->selectionHasPersonal());
}

TEST(CleanupStore, HomeUsageRunsOnceAtATimeAndBesideACleanup) {
    CleanupFixture f;
    f.store->runHomeUsage();
    f.store->runHomeUsage();
    EXPECT_EQ(f.service->homes.size(), 1u);
    EXPECT_EQ(f.store->unreadableFolders(), 0);
    f.answerHome({FolderUsage{"A", "/h/A", 10, 2}, FolderUsage{"B", "/h/B", 5, 1}});
    EXPECT_FALSE(f.store->isMeasuringHome.get());
    // The counts of both folders are added up: 2 and 1 make 3. Before the first answer the list is
    // empty and the sum is 0.
    EXPECT_EQ(f.store->unreadableFolders(), 3);
    f.reach(Phase::running);
    f.store->runHomeUsage();
    EXPECT_TRUE(f.store->isMeasuringHome.get());
    // The first request left the queue when it was answered, so this is a new one, and the running
    // clean did not hold it back.
    EXPECT_EQ(f.service->homes.size(), 1u);
}

// --- cleanup ---------------------------------------------------------------------

TEST(CleanupStore, RegenerableItemsComeFirstAndProgressLinesFromTheWorkerEndEmpty) {
    CleanupFixture f;
    f.store->runMeasure();
    f.answerMeasure();
    f.store->runScan();
    f.answerScan();
    // Chosen in another order than the lists have them.
    f.store->selected.set({"node_modules:/home/user/p/node_modules", "cache-b", "cache-a"});
    f.store->mode.set(DeleteMode::permanent);
    std::vector<std::string> lines;
    // Subscribed just before the clean, so `lines` holds nothing from the measure or the scan.
    auto s = f.store->progressText.subscribe([&](const std::string& text) { lines.push_back(text); });
    f.store->runCleanup();
    const std::vector<std::string> expected{"cache-a", "cache-b", "node_modules:/home/user/p/node_modules"};
    ASSERT_EQ(f.service->cleans.size(), 1u);
    // Taken out of the queue because the test plays the engine itself here and sends progress as
    // well as the report; `answerClean` would send the report alone.
    auto clean = std::move(f.service->cleans.front());
    f.service->cleans.clear();
    EXPECT_EQ(clean.ids, expected);
    EXPECT_EQ(clean.approval.ids(), expected);
    EXPECT_EQ(clean.mode, DeleteMode::permanent);
    EXPECT_FALSE(clean.isCancelled());

    // The engine's worker posts each item's progress, then the report.
    std::vector<CleanupItem> items{measured().regenerable[0], measured().regenerable[1], scanned()[0]};
    // The worker only posts. The callbacks run on this thread in `runAll`, after the join and in
    // posting order, so each task needs its own copy of the index and the item.
    std::thread worker([&] {
        for (std::size_t i = 0; i < items.size(); ++i)
            clean.deliverOn->post([progress = clean.progress, i, item = items[i]] { progress(i, item); });
        CleanupReport report;
        report.requestedMode = DeleteMode::permanent;
        clean.deliverOn->post([done = clean.done, report] { done(report); });
    });
    worker.join();
    f.main.runAll();
    // The index counts from 0 and the text from 1, so index 0 reads "1 of 3". The last, empty text
    // comes with the report, so no old line is left showing.
    EXPECT_EQ(lines, (std::vector<std::string>{"Cleaning 1 of 3: Cache A", "Cleaning 2 of 3: Cache B",
                                               "Cleaning 3 of 3: node_modules in p", ""}));
    EXPECT_EQ(f.store->phase.get(), Phase::finished);
    ASSERT_TRUE(f.store->report.get());
    EXPECT_EQ(f.store->report.get()->requestedMode, DeleteMode::permanent);
    EXPECT_TRUE(f.store->selected.get().empty());
    // The mode returns to trash when a run ends, so choosing permanent covers one run only. The
    // report keeps the mode that was used, and the measured and scanned lists stay.
    EXPECT_EQ(f.store->mode.get(), DeleteMode::trash);
    EXPECT_TRUE(f.store->measure.get());
    EXPECT_EQ(f.store->personal.get().size(), 2u);
}

TEST(CleanupStore, AnEmptySelectionDoesNothingAndUnlistedIdsApproveNothing) {
    CleanupFixture f;
    f.reach(Phase::measured);
    f.store->selected.set({});
    f.store->runCleanup();
    EXPECT_EQ(f.store->phase.get(), Phase::measured);
    EXPECT_TRUE(f.service->cleans.empty());
    // Whether there is anything to do is decided by the chosen ids and not by what they match. An
    // id found in no list therefore starts a run, but one whose approval is empty.
    f.store->selected.set({"not-listed"});
    f.store->runCleanup();
    EXPECT_EQ(f.store->phase.get(), Phase::running);
    ASSERT_EQ(f.service->approved.size(), 1u);
    EXPECT_TRUE(f.service->approved[0].empty());
}

TEST(CleanupStore, CancelRaisesTheFlagTheCleanPollsAndTheRunStillEndsWithItsReport) {
    CleanupFixture f;
    f.reach(Phase::running);
    // This refers into the pending queue and becomes invalid once `answerClean` takes the entry
    // out, so it is used only before that call.
    auto& clean = f.service->cleans.front();
    EXPECT_FALSE(clean.isCancelled());
    f.store->cancelCleanup();
    // Cancelling is a request only: the phase stays at running until the report arrives.
    EXPECT_EQ(f.store->phase.get(), Phase::running);
    EXPECT_TRUE(clean.isCancelled());
    CleanupReport report;
    report.cancelled = true;
    f.answerClean(report);
    EXPECT_EQ(f.store->phase.get(), Phase::finished);
    EXPECT_TRUE(f.store->report.get()->cancelled);
    // The next run starts with the flag lowered.
    f.store->selected.set({"cache-a"});
    f.store->runCleanup();
    EXPECT_FALSE(f.service->cleans.front().isCancelled());
}

TEST(CleanupStore, DismissKeepsHomeUsageAndAccessWhileResetClearsHomeUsageUnlessItRuns) {
    CleanupFixture f;
    f.service->fullDiskAccess = true;
    f.store->runHomeUsage();
    f.answerHome({FolderUsage{"A", "/h/A", 10, 0}});
    f.reach(Phase::finished);
    f.store->dismissReport();
    EXPECT_EQ(f.store->homeUsage.get().size(), 1u);
    // The access state was probed by the measure on the way to finished, and dismissing keeps it
    // while the measure itself is cleared.
    EXPECT_EQ(f.store->fullDiskAccess.get(), std::optional<bool>(true));
    EXPECT_FALSE(f.store->measure.get());

    f.store->runHomeUsage();  // under way: reset keeps the list
    f.store->resetToIdle();
    EXPECT_EQ(f.store->homeUsage.get().size(), 1u);
    // Ends the pending request first, since another one would be ignored while it is under way.
    // The next answer then gives the reset a list to clear.
    f.answerHome({});
    f.store->runHomeUsage();
    f.answerHome({FolderUsage{"B", "/h/B", 1, 0}});
    f.store->mode.set(DeleteMode::permanent);
    f.store->resetToIdle();
    EXPECT_TRUE(f.store->homeUsage.get().empty());
    EXPECT_EQ(f.store->mode.get(), DeleteMode::trash);
}

TEST(CleanupStore, DismissWhileACleanRunsLeavesTheRunAlone) {
    CleanupFixture f;
    f.reach(Phase::running);
    f.store->dismissReport();
    EXPECT_EQ(f.store->phase.get(), Phase::running);
    // A dismissal that took effect would have cleared the measure, so its presence shows that the
    // call was ignored as a whole.
    EXPECT_TRUE(f.store->measure.get());
}

TEST(CleanupStore, ResultsAfterTheStoreIsGoneAreDropped) {
    CleanupFixture f;
    f.reach(Phase::running);
    // The request is kept beyond the store, the way an engine still at work would hold on to its
    // callbacks.
    auto clean = std::move(f.service->cleans.front());
    f.service->cleans.clear();
    f.store.reset();
    EXPECT_TRUE(clean.isCancelled());  // a store that goes stops its clean
    clean.deliverOn->post([progress = clean.progress] { progress(0, item("x", "X", 1)); });
    clean.deliverOn->post([done = clean.done] { done(CleanupReport{}); });
    // Both tasks do run, as the 2 shows; their callbacks have to notice that the store is gone and
    // leave it alone.
    EXPECT_EQ(f.main.runAll(), 2);
}

// --- quitting while a clean runs -------------------------------------------------

TEST(CleanupStore, AQuitDuringACleanCancelsItAndWaitsForTheReport) {
    CleanupFixture f;
    quorvel::testing::ManualScheduler scheduler;
    f.reach(Phase::running);
    int ready = 0;
    // Counts the calls instead of setting a flag, because the quit must be reported ready exactly
    // once, whether the report or the time bound comes first.
    f.store->finishForQuit(scheduler, 30s, [&] { ++ready; });
    EXPECT_TRUE(f.service->cleans.front().isCancelled());
    EXPECT_EQ(ready, 0);  // the item being cleaned finishes first
    scheduler.advance(10s);
    EXPECT_EQ(ready, 0);
    f.answerClean();
    EXPECT_EQ(ready, 1);
    // This makes 40 seconds in all, past the bound of 30. The report has already released the
    // quit, so the timer must not do it again.
    scheduler.advance(30s);
    EXPECT_EQ(ready, 1);
}

TEST(CleanupStore, AQuitWaitsNoLongerThanItsBound) {
    CleanupFixture f;
    quorvel::testing::ManualScheduler scheduler;
    f.reach(Phase::running);
    int ready = 0;
    f.store->finishForQuit(scheduler, 30s, [&] { ++ready; });
    scheduler.advance(30s);
    EXPECT_EQ(ready, 1);
    // The report arrives after the bound has released the quit and must not release it a second
    // time.
    f.answerClean();
    EXPECT_EQ(ready, 1);
}

TEST(CleanupStore, AQuitWithoutACleanIsReadyAtOnce) {
    // Measuring and scanning are busy phases too, with a request still pending here, yet a quit
    // waits for neither.
    for (Phase phase : {Phase::idle, Phase::measuring, Phase::scanning, Phase::finished}) {
        CleanupFixture f;
        quorvel::testing::ManualScheduler scheduler;
        f.reach(phase);
        int ready = 0;
        f.store->finishForQuit(scheduler, 30s, [&] { ++ready; });
        EXPECT_EQ(ready, 1) << phaseName(phase);
    }
}

// The index counts from 0, so 1 of 5 reads as "2 of 5". An empty title leaves the text ending in a
// colon and a space.
TEST(CleanupStore, ProgressLine) {
    EXPECT_EQ(CleanupStore::progressLine(1, 5, "Xcode"), "Cleaning 2 of 5: Xcode");
    EXPECT_EQ(CleanupStore::progressLine(9, 10, ""), "Cleaning 10 of 10: ");
}

}  // namespace
}  // namespace brenlix::app::testing
