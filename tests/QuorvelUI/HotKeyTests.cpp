/*
 * Checks global hot keys from registration to action, and the filter that tells a new press from
 * key repeat. A GlobalHotKey leaves its action with the registry under an id and asks the backend
 * for the keys; a press is queued on the executor and finds its action only when it runs, so tests
 * call runAll() before expecting one. KeyRepeatFilter stands apart and works on plain key numbers
 * and time stamps.
 */
#include <gtest/gtest.h>

#include <vector>

#include "KitFakes.h"
#include "QuorvelUI/GlobalHotKey.h"

namespace quorvel::ui {
namespace {

using testing::FakeHotKeyBackend;
using testing::ManualExecutor;

// The registry is given the backend and the executor, so both are declared before it and destroyed
// after it.
struct Keys {
    FakeHotKeyBackend backend;
    ManualExecutor executor;
    HotKeyRegistry registry{backend, executor};
};

TEST(GlobalHotKey, IdsAreNeverReused) {
    Keys k;
    GlobalHotKey first(k.registry, 46, 0x1800, [] {});
    GlobalHotKey second(k.registry, 45, 0x1800, [] {});
    EXPECT_EQ(first.id(), 1u);
    EXPECT_EQ(second.id(), 2u);
    first.invalidate();
    // Takes the keys that first gave up, yet gets id 3, not the free 1. If ids were reused, a
    // press queued for the old key could run the new key's action.
    GlobalHotKey third(k.registry, 46, 0x1800, [] {});
    EXPECT_EQ(third.id(), 3u);
}

TEST(GlobalHotKey, APressRunsOnlyTheMatchingActionOnALaterTurn) {
    Keys k;
    int firstRan = 0, secondRan = 0;
    GlobalHotKey first(k.registry, 46, 0x1800, [&] { ++firstRan; });
    GlobalHotKey second(k.registry, 45, 0x1800, [&] { ++secondRan; });
    k.backend.pressKey(45, 0x1800);
    EXPECT_EQ(secondRan, 0) << "never inside the press";
    EXPECT_EQ(k.executor.pending(), 1u);
    k.executor.runAll();
    EXPECT_EQ(firstRan, 0);
    EXPECT_EQ(secondRan, 1);
}

TEST(GlobalHotKey, RegistrationTable) {
    struct Case {
        const char* name;
        std::int64_t keyCode;
        std::int64_t modifiers;
        bool heldElsewhere;
        HotKeyGrab expected;
        int grabs;  // calls that reached the desktop
    };
    // The range check must come before narrowing to 32 bits: cut short, 0x100001800 would become
    // the valid mask 0x1800, and 0x100000000 would become key code 0, a real key. A refusal by
    // another program still counts as one grab; an invalid pair counts none.
    const Case cases[] = {
        {"Ctrl+Alt+M", 46, 0x1800, false, HotKeyGrab::registered, 1},
        {"held by another program", 46, 0x1800, true, HotKeyGrab::heldByOtherProgram, 1},
        {"negative key code", -1, 0x1800, false, HotKeyGrab::invalid, 0},
        {"key code beyond 32 bits", 0x100000000LL, 0x1800, false, HotKeyGrab::invalid, 0},
        {"negative mask", 46, -1, false, HotKeyGrab::invalid, 0},
        {"mask beyond 32 bits", 46, 0x100001800LL, false, HotKeyGrab::invalid, 0},
    };
    for (const Case& c : cases) {
        Keys k;
        k.backend.heldElsewhere = c.heldElsewhere;
        GlobalHotKey key(k.registry, c.keyCode, c.modifiers, [] {});
        EXPECT_EQ(key.lastResult(), c.expected) << c.name;
        EXPECT_EQ(key.isRegistered(), c.expected == HotKeyGrab::registered) << c.name;
        EXPECT_EQ(k.backend.grabs, c.grabs) << c.name;
    }
}

TEST(GlobalHotKey, TheSameKeysTwiceInOneProcessAreADuplicate) {
    Keys k;
    int firstRan = 0, secondRan = 0;
    GlobalHotKey first(k.registry, 46, 0x1800, [&] { ++firstRan; });
    GlobalHotKey second(k.registry, 46, 0x1800, [&] { ++secondRan; });
    EXPECT_TRUE(first.isRegistered());
    // The fake backend would accept the same pair again, so this refusal has to be decided before
    // the backend is asked.
    EXPECT_EQ(second.lastResult(), HotKeyGrab::duplicateInProcess);
    k.backend.pressKey(46, 0x1800);
    k.executor.runAll();
    EXPECT_EQ(firstRan, 1);
    EXPECT_EQ(secondRan, 0);
}

TEST(GlobalHotKey, RetryTakesTheKeyOnceTheOtherProgramLetsGo) {
    Keys k;
    k.backend.heldElsewhere = true;
    int ran = 0;
    GlobalHotKey key(k.registry, 46, 0x1800, [&] { ++ran; });
    EXPECT_FALSE(key.retry());
    k.backend.heldElsewhere = false;
    EXPECT_TRUE(key.retry());
    k.backend.pressKey(46, 0x1800);
    k.executor.runAll();
    EXPECT_EQ(ran, 1);
}

TEST(GlobalHotKey, InvalidateForgetsTheActionAndTwiceIsHarmless) {
    Keys k;
    int ran = 0;
    GlobalHotKey key(k.registry, 46, 0x1800, [&] { ++ran; });
    k.backend.pressKey(46, 0x1800);  // queued before the invalidation
    key.invalidate();
    key.invalidate();
    EXPECT_FALSE(k.registry.hasAction(key.id()));
    EXPECT_TRUE(k.backend.grabbed.empty());
    k.executor.runAll();
    EXPECT_EQ(ran, 0) << "a queued press that finds no action does nothing";

    // A negative key code is refused, but its action is stored all the same, so refused keys need
    // invalidating too.
    GlobalHotKey refused(k.registry, -5, 0, [] {});
    EXPECT_TRUE(k.registry.hasAction(refused.id()));
    refused.invalidate();
    EXPECT_FALSE(k.registry.hasAction(refused.id()));
}

TEST(GlobalHotKey, DisplayNameAndX11Mapping) {
    EXPECT_EQ(GlobalHotKey::displayName, "Ctrl+Alt+M");
    EXPECT_EQ(HotKeyMapping::keysym(46), static_cast<std::uint32_t>('m'));
    // Code 0 is a real key, so a missing mapping is told by nullopt and not by zero.
    EXPECT_EQ(HotKeyMapping::keysym(0), static_cast<std::uint32_t>('a'));
    EXPECT_EQ(HotKeyMapping::keysym(10), std::nullopt);
    EXPECT_EQ(HotKeyMapping::keysym(4000), std::nullopt);
    EXPECT_EQ(HotKeyMapping::x11Modifiers(0x1800), 4 | 8);
    EXPECT_EQ(HotKeyMapping::x11Modifiers(0x0300), 64 | 1);
    EXPECT_EQ(HotKeyMapping::x11Modifiers(0x0400), std::nullopt) << "caps lock is no modifier of a shortcut";
    EXPECT_EQ(HotKeyMapping::x11Modifiers(0x10000), std::nullopt);
}

// Sequences of X key events for keys 58 (M) and 59: which presses are new.
TEST(KeyRepeatFilter, AHeldKeyIsOnePressInEitherRepeatStyle) {
    struct Event {
        bool press;
        std::uint32_t key;
        std::uint32_t time;
        bool acts;  // for presses
    };
    // In the classic style 58 is released and pressed again at 760, and the equal stamps mark a
    // repeat; released at 200 and pressed at 201, it acts. The comparison is per key: 59 acts at
    // 200 although 58 was released at 200. In the last case 58 is still a repeat after 59 came
    // between, so remembering only the latest key would not do.
    const struct {
        const char* name;
        std::vector<Event> events;
    } cases[] = {
        {"single press", {{true, 58, 100, true}, {false, 58, 180, false}}},
        {"detectable repeat: presses without releases",
         {{true, 58, 100, true}, {true, 58, 760, false}, {true, 58, 800, false}, {false, 58, 900, false}}},
        {"classic repeat: release and press with one time stamp",
         {{true, 58, 100, true},
          {false, 58, 760, false},
          {true, 58, 760, false},
          {false, 58, 800, false},
          {true, 58, 800, false},
          {false, 58, 950, false}}},
        {"a new press after a release acts", {{true, 58, 100, true}, {false, 58, 200, false}, {true, 58, 201, true}}},
        {"a release then a press at the same time of another key",
         {{true, 58, 100, true}, {false, 58, 200, false}, {true, 59, 200, true}}},
        {"two keys held together", {{true, 58, 100, true}, {true, 59, 120, true}, {true, 58, 760, false}}},
    };
    for (const auto& c : cases) {
        KeyRepeatFilter filter;
        for (std::size_t i = 0; i < c.events.size(); ++i) {
            const Event& e = c.events[i];
            if (e.press) {
                EXPECT_EQ(filter.press(e.key, e.time), e.acts) << c.name << ", event " << i;
            } else {
                filter.release(e.key, e.time);
            }
        }
    }
}

TEST(KeyRepeatFilter, ResetForgetsAHeldKey) {
    KeyRepeatFilter filter;
    EXPECT_TRUE(filter.press(58, 100));
    // Without the reset the press at 900 would be a repeat of the one at 100, as no release came
    // between.
    filter.reset();
    EXPECT_TRUE(filter.press(58, 900)) << "after the grab ends no release may come";
}

}  // namespace
}  // namespace quorvel::ui
