/*
 * Subscribes callbacks to an observable value and to a bare signal, then checks which of them run
 * and when. A token ties each callback to its notifier, so the tests vary the order in which
 * token, callback and notifier go away, also from inside a running notification.
 */
#include "Foundation/Observable.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using quorvel::Observable;
using quorvel::Signal0;
using quorvel::Subscription;

TEST(Observable, SetNotifiesOnlyWhenTheValueDiffers) {
    Observable<int> value(1);
    std::vector<int> seen;
    // Subscribing by itself calls nothing: the starting value 1 never reaches `seen`.
    auto token = value.subscribe([&](const int& v) { seen.push_back(v); });
    EXPECT_FALSE(value.set(1));
    EXPECT_TRUE(value.set(2));
    EXPECT_FALSE(value.set(2));
    EXPECT_TRUE(value.set(3));
    EXPECT_EQ(seen, (std::vector<int>{2, 3}));
    EXPECT_EQ(value.get(), 3);
}

TEST(Observable, DroppingTheTokenDisconnects) {
    Observable<std::string> value;
    int calls = 0;
    {
        auto token = value.subscribe([&](const std::string&) { ++calls; });
        value.set("a");
    }
    value.set("b");
    EXPECT_EQ(calls, 1);
}

TEST(Observable, ACallbackMayDisconnectItselfAndOthersDuringANotification) {
    Signal0 signal;
    std::vector<std::string> order;
    Subscription first, second, third;
    first = signal.subscribe([&] {
        order.push_back("first");
        first.reset();
        third.reset();  // not yet run in this round: must not run
    });
    second = signal.subscribe([&] { order.push_back("second"); });
    third = signal.subscribe([&] { order.push_back("third"); });
    signal.notify();
    signal.notify();
    // Round one runs first and second, because first drops third before its turn; round two finds
    // only second.
    EXPECT_EQ(order, (std::vector<std::string>{"first", "second", "second"}));
}

TEST(Observable, ASubscriberAddedDuringANotificationRunsFromTheNextOne) {
    Signal0 signal;
    int late = 0;
    Subscription lateToken;
    auto token = signal.subscribe([&] {
        if (!lateToken) lateToken = signal.subscribe([&] { ++late; });
    });
    signal.notify();
    EXPECT_EQ(late, 0);
    signal.notify();
    EXPECT_EQ(late, 1);
}

TEST(Observable, ATokenMayOutliveItsNotifier) {
    Subscription token;
    auto captured = std::make_shared<int>(0);
    {
        Signal0 signal;
        token = signal.subscribe([captured] {});
    }
    // A count of 1 means only the test's own pointer is left, so the callback and its copy are
    // gone.
    EXPECT_EQ(captured.use_count(), 1) << "the callback goes with its notifier, not with the token";
    ASSERT_TRUE(token);
    token.reset();  // must not touch the destroyed notifier
    EXPECT_FALSE(token);
}

TEST(Observable, TheNotifierMayBeDestroyedFromItsOwnCallback) {
    auto* signal = new Signal0;
    bool ran = false;
    // `ran` is written through the callback's captures after the delete, so the running callback
    // has to outlive its notifier.
    auto token = signal->subscribe([&] {
        delete signal;
        ran = true;
    });
    signal->notify();
    EXPECT_TRUE(ran);
}
