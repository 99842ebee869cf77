/*
 * Checks the hand-driven scheduler and executor with no real waiting. Callbacks run only inside
 * advance or runAll, on the calling thread, and a scheduler given a clock moves that clock along
 * as it advances.
 */
#include "Support/ManualScheduler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Support/ManualClock.h"
#include "Support/ManualExecutor.h"

using namespace std::chrono_literals;
using quorvel::testing::ManualClock;
using quorvel::testing::ManualExecutor;
using quorvel::testing::ManualScheduler;

// The doubles every loop test leans on: if these are wrong, virtual-time
// tests prove nothing.
TEST(ManualScheduler, RunsDueCallbacksInDeadlineOrderAndMovesTheClock) {
    ManualClock clock;
    ManualScheduler scheduler(&clock);
    const auto start = clock.monotonicNow();
    std::vector<std::string> order;
    std::vector<std::chrono::nanoseconds> at;
    scheduler.after(3s, [&] {
        order.push_back("c");
        at.push_back(clock.monotonicNow() - start);
    });
    scheduler.after(1s, [&] {
        order.push_back("a");
        at.push_back(clock.monotonicNow() - start);
    });
    scheduler.after(1s, [&] { order.push_back("b"); });
    const auto cancelled = scheduler.after(2s, [&] { order.push_back("x"); });
    scheduler.cancel(cancelled);
    scheduler.cancel(999);  // unknown: nothing
    // Passes the two 1s deadlines, which run in the order they were scheduled; the 3s one stays
    // pending until the next 500 ms.
    scheduler.advance(2500ms);
    EXPECT_EQ(order, (std::vector<std::string>{"a", "b"}));
    scheduler.advance(500ms);
    EXPECT_EQ(order, (std::vector<std::string>{"a", "b", "c"}));
    // The first callback saw 1s, not 2.5s: the clock stops at each deadline before its callback
    // runs.
    EXPECT_EQ(at, (std::vector<std::chrono::nanoseconds>{1s, 3s}));
    EXPECT_EQ(clock.monotonicNow() - start, 3s);
}

TEST(ManualScheduler, ACallbackMaySchedulePastTheAdvanceWindowOrWithin) {
    ManualScheduler scheduler;
    int ticks = 0;
    // A named std::function, captured by reference, lets the callback schedule itself again.
    std::function<void()> tick = [&] {
        ++ticks;
        scheduler.after(2s, tick);
    };
    scheduler.after(2s, tick);
    scheduler.advance(9s);
    // Ticks fall at 2, 4, 6 and 8 seconds, all within one advance; the next is due at 10, 1s after
    // the window ends.
    EXPECT_EQ(ticks, 4);
    EXPECT_EQ(scheduler.nextDelay(), 1s);
}

TEST(ManualExecutor, RunsPostedWorkIncludingWhatItPosts) {
    ManualExecutor executor;
    std::vector<int> order;
    executor.post([&] {
        order.push_back(1);
        // Posted while 2 is already queued, so it runs after it, yet within the same runAll and in
        // its count.
        executor.post([&] { order.push_back(3); });
    });
    executor.post([&] { order.push_back(2); });
    EXPECT_EQ(order.size(), 0u);
    EXPECT_EQ(executor.runAll(), 3);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}
