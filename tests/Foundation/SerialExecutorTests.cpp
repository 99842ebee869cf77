/*
 * Checks that submitted tasks run one by one in submission order, that results and exceptions
 * reach the caller through futures, and that destruction drains the queue.
 */
#include "Foundation/SerialExecutor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

TEST(SerialExecutor, RunsOneAtATimeInOrder) {
    quorvel::SerialExecutor executor;
    std::atomic<int> running{0};
    std::atomic<bool> overlapped{false};
    std::vector<int> order;
    std::vector<std::future<void>> done;
    for (int i = 0; i < 200; ++i) {
        done.push_back(executor.submit([&, i] {
            // A previous value other than 0 means another task is inside at the same moment.
            if (running.fetch_add(1) != 0) overlapped = true;
            order.push_back(i);
            running.fetch_sub(1);
        }));
    }
    // Waits for all tasks before the test reads the vector, which they fill without a lock.
    for (auto& f : done) f.get();
    EXPECT_FALSE(overlapped);
    ASSERT_EQ(order.size(), 200u);
    for (int i = 0; i < 200; ++i) EXPECT_EQ(order[i], i);
}

TEST(SerialExecutor, ReturnsValuesAndExceptionsToTheCaller) {
    quorvel::SerialExecutor executor;
    EXPECT_EQ(executor.submit([] { return 42; }).get(), 42);
    auto failing = executor.submit([]() -> int { throw std::runtime_error("boom"); });
    EXPECT_THROW(failing.get(), std::runtime_error);
    EXPECT_TRUE(executor.submit([&] { return executor.isCurrent(); }).get());
    EXPECT_FALSE(executor.isCurrent());
}

TEST(SerialExecutor, DestructionFinishesQueuedWork) {
    // Declared outside the block so that it outlives tasks still queued when the executor is
    // destroyed.
    std::atomic<int> count{0};
    {
        quorvel::SerialExecutor executor;
        for (int i = 0; i < 50; ++i) executor.submit([&] { ++count; });
    }
    EXPECT_EQ(count.load(), 50);
}
