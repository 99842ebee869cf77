/*
 * Checks that the Qt executor and scheduler run callbacks on the main thread, in order, and not
 * after their owner is destroyed. Nothing runs until spinUntil turns the event loop, so a test can
 * queue work, cancel it or destroy the owner first and look at the outcome afterwards.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "QuorvelUI/Qt/QtMainExecutor.h"
#include "QuorvelUI/Qt/QtScheduler.h"
#include "QuorvelUI/Qt/QtTestLoop.h"

namespace quorvel::ui {
namespace {

using testing::app;
using testing::spinUntil;

TEST(QtMainExecutor, RunsPostsFromOtherThreadsOnTheMainThreadInOrder) {
    app();
    QtMainExecutor executor;
    std::vector<int> seen;
    // Atomic because a callback on the wrong thread would set it there. The vector needs no lock
    // as long as the callbacks do run on the main thread.
    std::atomic<bool> offMain{false};
    const auto mainId = std::this_thread::get_id();
    std::thread worker([&] {
        for (int i = 0; i < 100; ++i)
            executor.post([&, i] {
                if (std::this_thread::get_id() != mainId) offMain = true;
                seen.push_back(i);
            });
    });
    // After the join all 100 posts are queued, but this thread hasn't turned its event loop yet,
    // so the list must still be empty.
    worker.join();
    EXPECT_TRUE(seen.empty()) << "nothing runs inside post()";
    ASSERT_TRUE(spinUntil([&] { return seen.size() == 100; }));
    EXPECT_FALSE(offMain);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(seen[i], i);
}

TEST(QtMainExecutor, DropsQueuedCallbacksWhenDestroyed) {
    app();
    // Shared ownership keeps the counter valid even if a callback outlives the executor.
    auto ran = std::make_shared<int>(0);
    {
        QtMainExecutor executor;
        executor.post([ran] { ++*ran; });
    }
    // The marker is posted after the dropped callback. Once it has run, the earlier one would have
    // had its turn too, so a count of 0 is conclusive.
    QtMainExecutor marker;
    bool markerRan = false;
    marker.post([&] { markerRan = true; });
    ASSERT_TRUE(spinUntil([&] { return markerRan; }));
    EXPECT_EQ(*ran, 0);
}

TEST(QtScheduler, FiresInDeadlineOrderAndHonoursCancel) {
    app();
    QtScheduler scheduler;
    std::vector<int> order;
    scheduler.after(std::chrono::milliseconds(30), [&] { order.push_back(2); });
    scheduler.after(std::chrono::milliseconds(0), [&] { order.push_back(1); });
    // If cancelling failed, 99 would come at 10 ms, between the other two, and the order would
    // read 1, 99 instead of 1, 2.
    const TimerHandle cancelled = scheduler.after(std::chrono::milliseconds(10), [&] { order.push_back(99); });
    scheduler.cancel(cancelled);
    scheduler.cancel(cancelled);  // twice is harmless
    scheduler.cancel(12345);      // unknown is harmless
    ASSERT_TRUE(spinUntil([&] { return order.size() == 2; }));
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    EXPECT_EQ(scheduler.pending(), 0u);
}

TEST(QtScheduler, ACallbackMayScheduleAnother) {
    app();
    QtScheduler scheduler;
    int count = 0;
    // The function captures itself by reference, so it must stay in scope until the last timer has
    // fired. The first two runs schedule another; the third stops.
    std::function<void()> again = [&] {
        if (++count < 3) scheduler.after(std::chrono::milliseconds(1), again);
    };
    scheduler.after(std::chrono::milliseconds(1), again);
    ASSERT_TRUE(spinUntil([&] { return count == 3; }));
}

TEST(QtScheduler, PendingTimersNeverFireAfterDestruction) {
    app();
    auto fired = std::make_shared<bool>(false);
    {
        QtScheduler scheduler;
        scheduler.after(std::chrono::milliseconds(0), [fired] { *fired = true; });
    }
    QtScheduler other;
    bool done = false;
    // The 5 ms timer is due after the dropped 0 ms one, so its firing shows that the wait was long
    // enough.
    other.after(std::chrono::milliseconds(5), [&] { done = true; });
    ASSERT_TRUE(spinUntil([&] { return done; }));
    EXPECT_FALSE(*fired);
}

}  // namespace
}  // namespace quorvel::ui
