/*
 * Runs the live adapters against the real engine: a monitor source that samples this machine, and
 * a cleanup session that works on a temporary home folder. Results come from other threads through
 * a manual executor, so a test keeps draining it until the state it waits for appears. Deleting is
 * replaced by objects that only record a request or hold it up, so the session reports deletions
 * while the files stay where they are.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

#include "QuorvelBrenlix/Models/CleanupService.h"
#include "QuorvelBrenlix/Models/CleanupStore.h"
#include "QuorvelBrenlix/Models/MonitorSource.h"
#include "QuorvelBrenlix/Models/QuitRule.h"
#include "QuorvelBrenlix/Shell/Live/EngineMonitorSource.h"
#include "QuorvelBrenlix/Shell/Live/SessionCleanupService.h"
#include "QuorvelBrenlix/Support/AppFakes.h"
#include "Support/ChildProcess.h"
#include "Support/Files.h"
#include "Support/ManualExecutor.h"
#include "Support/ManualScheduler.h"
#include "Support/TemporaryFolder.h"

namespace brenlix::app {
namespace {

// Runs the main-thread queue until `done` holds, within the shared patience.
template <class F>
bool runUntil(quorvel::testing::ManualExecutor& main, F done) {
    // A steady clock keeps the limit right even if the system time is changed during the wait.
    const auto deadline = std::chrono::steady_clock::now() + quorvel::testing::patience;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        // Sleeps only when nothing was queued, which gives the engine's threads time without a
        // busy loop. `done` is tested before the deadline, so a condition met by the last drain
        // still counts.
        if (main.runAll() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

TEST(EngineMonitorSource, DeliversTheEnginesSamplesOnTheGivenExecutor) {
    quorvel::testing::ManualExecutor main;
    auto source = makeEngineMonitorSource();
    std::optional<MonitorSnapshot> snapshot;
    std::optional<SystemGlance> glance;
    const auto mainThread = std::this_thread::get_id();
    bool onMain = true;
    source->snapshot(main, [&](MonitorSnapshot s) {
        // One delivery on another thread turns the flag false, and the `&&` keeps it false
        // whatever follows.
        onMain = onMain && std::this_thread::get_id() == mainThread;
        snapshot = std::move(s);
    });
    source->glance(main, [&](SystemGlance g) {
        onMain = onMain && std::this_thread::get_id() == mainThread;
        glance = g;
    });
    ASSERT_TRUE(runUntil(main, [&] { return snapshot && glance; }));
    EXPECT_TRUE(onMain);
    EXPECT_GT(snapshot->system.memoryTotal, 0u);
    EXPECT_FALSE(snapshot->apps.empty());
    EXPECT_EQ(glance->memoryTotal, snapshot->system.memoryTotal);
}

// Deletes nothing: records what the cleaner asked for.
class RecordingFileOperations final : public FileOperations {
public:
    void moveToTrash(const DeletionTarget& target) override { record(target.realPath); }
    void removePermanently(const DeletionTarget& target) override { record(target.realPath); }
    // Returns a copy made under the lock, because the session's worker may still be adding to the
    // list.
    std::vector<std::string> paths() const {
        std::lock_guard lock(mutex_);
        return paths_;
    }

private:
    void record(const std::string& path) {
        std::lock_guard lock(mutex_);
        paths_.push_back(path);
    }
    mutable std::mutex mutex_;
    std::vector<std::string> paths_;
};

TEST(SessionCleanupService, ARealSessionCleansInOrderWithProgressFromItsWorkerEndingEmpty) {
    quorvel::testing::TemporaryFolder home{"quorvel-session-home"};
    quorvel::testing::writeFile(home.path() / ".cache/yarn/v6/package.tgz", std::string(5000, 'y'));
    quorvel::testing::writeFile(home.path() / ".cache/pip/wheels/w.whl", std::string(3000, 'p'));
    auto operations = std::make_shared<RecordingFileOperations>();
    quorvel::testing::ManualExecutor main;
    // The test keeps its own share of `operations`, so it can read the recorded paths after the
    // session has used them.
    CleanupStore store(main, makeSessionCleanupService(std::make_unique<CleanupSession>(home.path(), operations)));

    store.runMeasure();
    ASSERT_TRUE(runUntil(main, [&] { return store.phase.get() == CleanupStore::Phase::measured; }));
    EXPECT_EQ(store.selected.get(), (std::set<std::string>{"pip-cache", "yarn-cache"}));
    EXPECT_GT(store.selectedBytes(), 0u);

    std::vector<std::string> lines;
    auto s = store.progressText.subscribe([&](const std::string& text) { lines.push_back(text); });
    store.runCleanup();
    ASSERT_TRUE(runUntil(main, [&] { return store.phase.get() == CleanupStore::Phase::finished; }));
    // This is not the order of the selection: the set above sorts pip-cache first, yet yarn is
    // cleaned first.
    EXPECT_EQ(lines, (std::vector<std::string>{"Cleaning 1 of 2: Yarn cache", "Cleaning 2 of 2: pip cache", ""}));
    ASSERT_TRUE(store.report.get());
    // An operation that returns normally counts as a deletion. The recorded paths are the cache
    // folders themselves, not the single files written above.
    EXPECT_EQ(store.report.get()->deleted.size(), 2u);
    EXPECT_FALSE(store.report.get()->refusal);
    EXPECT_EQ(operations->paths(), (std::vector<std::string>{(home.path() / ".cache/yarn").string(),
                                                             (home.path() / ".cache/pip").string()}));
}

// Holds the first deletion until the test opens the gate.
class GatedFileOperations final : public FileOperations {
public:
    // The path is entered in `started_` before the wait and in `finished_` after it, so an item in
    // only the first list is one in the middle of its deletion. Waiting releases the mutex, which
    // lets the test read the lists and open the gate meanwhile.
    void moveToTrash(const DeletionTarget& target) override {
        std::unique_lock lock(mutex_);
        started_.push_back(target.realPath);
        changed_.notify_all();
        // This wait has no time limit, so a test has to call `open` before anything that waits for
        // the worker.
        changed_.wait(lock, [&] { return open_; });
        finished_.push_back(target.realPath);
    }
    void removePermanently(const DeletionTarget& target) override { moveToTrash(target); }
    // Returns when enough deletions have started or when the patience runs out, without telling
    // which.
    void waitUntilStarted(std::size_t count) {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, quorvel::testing::patience, [&] { return started_.size() >= count; });
    }
    // The gate never closes again, so a later deletion would pass straight through and show up in
    // both lists.
    void open() {
        std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }
    std::vector<std::string> started() const {
        std::lock_guard lock(mutex_);
        return started_;
    }
    std::vector<std::string> finished() const {
        std::lock_guard lock(mutex_);
        return finished_;
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = false;
    std::vector<std::string> started_;
    std::vector<std::string> finished_;
};

TEST(SessionCleanupService, AQuitPastItsBoundStillNeverEndsInTheMiddleOfAnItem) {
    quorvel::testing::TemporaryFolder home{"quorvel-quit-home"};
    quorvel::testing::writeFile(home.path() / ".cache/yarn/a", "a");
    quorvel::testing::writeFile(home.path() / ".cache/pip/b", "b");
    auto operations = std::make_shared<GatedFileOperations>();
    quorvel::testing::ManualExecutor main;
    quorvel::testing::ManualScheduler scheduler;
    auto store = std::make_shared<CleanupStore>(
        main, makeSessionCleanupService(std::make_unique<CleanupSession>(home.path(), operations)));
    testing::FakeWindowRegistry windows;
    QuitRule rule(windows, store);

    store->runMeasure();
    ASSERT_TRUE(runUntil(main, [&] { return store->phase.get() == CleanupStore::Phase::measured; }));
    store->runCleanup();
    operations->waitUntilStarted(1);  // the first item is being deleted
    bool terminated = false;
    rule.quit(scheduler, [&] { terminated = true; });
    // Manual time jumps to the bound while the first deletion is still held, so the quit cannot be
    // waiting for a report any longer.
    scheduler.advance(QuitRule::cleanupWaitBound);
    EXPECT_TRUE(terminated);  // the bound passed without a report

    // The program now tears its models down; that waits for the item in hand,
    // which finishes, and starts no other.
    auto teardown = std::async(std::launch::async, [&store] { store.reset(); });
    // Destroying the store blocks until the held item is done, which is why it happens on another
    // thread; opening the gate from this one lets it return.
    operations->open();
    teardown.get();
    // Equal lists mean that no item was cut off after it had started. The single entry checked
    // next shows that pip, selected as well, was never begun.
    EXPECT_EQ(operations->finished(), operations->started());
    EXPECT_EQ(operations->started(), (std::vector<std::string>{(home.path() / ".cache/yarn").string()}));
}

}  // namespace
}  // namespace brenlix::app
