/*
 * Checks that callbacks wrapped by a Lifetime run while it lasts and turn into no-ops once it is
 * ended or destroyed. The wrapped callbacks may outlive it, as copies or in a queue, and calling
 * them then stays harmless.
 */
#include "Foundation/Lifetime.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using quorvel::Lifetime;

TEST(Lifetime, AGuardedCallbackRunsWithItsArgumentsWhileTheLifetimeLasts) {
    Lifetime lifetime;
    std::vector<std::string> seen;
    std::function<void(int, const std::string&)> callback =
        lifetime.guard([&](int n, const std::string& text) { seen.push_back(std::to_string(n) + text); });
    callback(1, "a");
    callback(2, "b");
    EXPECT_EQ(seen, (std::vector<std::string>{"1a", "2b"}));
    EXPECT_FALSE(lifetime.ended());
}

TEST(Lifetime, EndingItSilencesEveryCallbackItGuarded) {
    int calls = 0;
    std::function<void()> first;
    std::function<void()> copy;
    {
        Lifetime lifetime;
        first = lifetime.guard([&] { ++calls; });
        copy = first;
        first();
    }
    // Only the call inside the block counted; the copy is silenced along with the original.
    first();
    copy();
    EXPECT_EQ(calls, 1);
}

TEST(Lifetime, EndIsEarlyAndFinal) {
    Lifetime lifetime;
    int calls = 0;
    auto callback = lifetime.guard([&] { ++calls; });
    lifetime.end();
    EXPECT_TRUE(lifetime.ended());
    callback();
    // Ending twice is allowed.
    lifetime.end();
    EXPECT_EQ(calls, 0);
    // A callback guarded after the end never runs either.
    auto late = lifetime.guard([&] { ++calls; });
    late();
    EXPECT_EQ(calls, 0);
}

// The owner pattern: work posted by an object that is gone by the time the
// work runs must not reach it.
TEST(Lifetime, PostedWorkDoesNotReachAnOwnerThatIsGone) {
    std::vector<std::function<void()>> queue;
    struct Owner {
        Owner(std::vector<std::function<void()>>& queue, std::optional<int>& seen) : queue(queue), seen(seen) {}
        void post() {
            // The lambda holds a bare this, so the guard is what keeps a late run from reading
            // value in a destroyed Owner.
            queue.push_back(lifetime.guard([this] { seen = value; }));
        }
        std::vector<std::function<void()>>& queue;
        std::optional<int>& seen;
        int value = 7;
        // Declared last, so it is destroyed first and the callbacks are silenced before the other
        // members go.
        Lifetime lifetime;
    };
    std::optional<int> seen;
    auto owner = std::make_unique<Owner>(queue, seen);
    owner->post();
    owner->post();
    queue.front()();
    EXPECT_EQ(seen, 7);
    // Cleared so that a write by the second callback would show.
    seen.reset();
    owner.reset();
    queue.back()();
    EXPECT_FALSE(seen.has_value());
}
