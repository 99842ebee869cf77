/*
 * Pins down the rules that turn dock icons and app groups into memory or CPU badges. The geometry
 * tests cover flipping a frame between top-down and bottom-up coordinates, and deciding from icon
 * frames whether the dock is on screen. The text and path tests cover the two steps badge building
 * leans on, short memory figures and normalized bundle paths. The badge tests then feed small
 * hand-made items and apps through the whole path: match by path, compare with a threshold, flip
 * the frame, format the text. No state is shared between tests except constants.
 */
#include "BrenlixCore/Dock/DockLayout.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "BrenlixCore/Support/CommaLocale.h"
#include "Support/Requirement.h"

namespace brenlix {
namespace {

constexpr std::uint64_t mib = 1048576ULL;
constexpr std::uint64_t gib = 1073741824ULL;
// Badge frames are flipped within this height, so expected y values follow from 900 - y - height.
constexpr double screenHeight = 900;

// The name repeats the id, so a test needs to give only what it checks. An empty bundlePath stands
// for a plain command, and an empty cpu for a process group that has no measurement yet.
AppGroup app(std::string id, std::optional<std::string> bundlePath, std::uint64_t footprint,
             std::optional<double> cpu = std::nullopt) {
    AppGroup group;
    group.id = std::move(id);
    group.name = group.id;
    group.bundlePath = std::move(bundlePath);
    group.footprint = footprint;
    group.cpuPercent = cpu;
    return group;
}

// At y 850 with height 50 the icon ends exactly at 900, the bottom edge in top-down coordinates,
// so its flipped y is 0.
DockItem item(std::optional<std::string> path, double x = 100) {
    return DockItem{"item", std::move(path), Rect(x, 850, 50, 50)};
}

// Only y changes: it becomes height - y - frame height. For the screen below the primary one that
// is 900 - 1000 - 64 = -164, and a negative result must be kept, not clamped. The first two rows
// are each other's inverse, so flipping twice gives the frame back.
TEST(DockLayoutTest, CocoaFrameFlipsAroundThePrimaryScreen) {
    struct Case {
        Rect ax;
        double height;
        Rect expected;
    };
    const Case cases[] = {
        {Rect(100, 0, 50, 50), 900, Rect(100, 850, 50, 50)},
        {Rect(100, 850, 50, 50), 900, Rect(100, 0, 50, 50)},
        {Rect(-1440, 1000, 64, 64), 900, Rect(-1440, -164, 64, 64)},  // a screen below the primary one
        {Rect(0, 0, 0, 0), 0, Rect(0, 0, 0, 0)},
    };
    for (const Case& c : cases) EXPECT_EQ(DockLayout::cocoaFrame(c.ax, c.height), c.expected);
}

TEST(DockLayoutTest, DockIsVisibleWhenMoreThanHalfTheIconsAreOnAScreen) {
    const std::vector<Rect> screens{Rect(0, 0, 1440, 900), Rect(1440, 0, 1920, 1080)};
    auto icons = [](int inside, int total) {
        std::vector<Rect> frames;
        for (int i = 0; i < total; ++i) {
            // Icons past `inside` sit at y -60 and end at -10, wholly below both screens. The x
            // values stay well within the first screen even for ten icons (the last ends at 600),
            // so y alone decides what counts as inside.
            frames.push_back(i < inside ? Rect(10.0 + i * 60, 0, 50, 50) : Rect(10.0 + i * 60, -60, 50, 50));
        }
        return frames;
    };
    struct Case {
        int inside, total;
        bool visible;
    };
    // The comparison is strict: 5 of 10 and 1 of 2 are exactly half and stay hidden, while 2 of 3
    // passes. Zero icons must give false.
    for (const Case& c : {Case{5, 10, false}, Case{6, 10, true}, Case{0, 0, false}, Case{1, 1, true}, Case{0, 1, false},
                          Case{1, 2, false}, Case{2, 3, true}}) {
        EXPECT_EQ(DockLayout::isDockVisible(icons(c.inside, c.total), screens), c.visible)
            << c.inside << " of " << c.total;
    }
    EXPECT_FALSE(DockLayout::isDockVisible(icons(3, 3), {})) << "no screens";
}

// With a single icon the majority rule becomes a plain containment test: 1 of 1 is visible, 0 of 1
// is not. An icon must fit in one screen as a whole; the one from x 1420 to 1470 is covered by the
// two screens together but by neither alone. Shared edges count as inside, as with 1390 + 50 =
// 1440.
TEST(DockLayoutTest, IconContainmentIncludesEdgesAndAnyScreen) {
    const std::vector<Rect> screens{Rect(0, 0, 1440, 900), Rect(1440, 0, 1920, 1080)};
    struct Case {
        Rect icon;
        bool visible;
    };
    const Case cases[] = {
        {Rect(0, 0, 50, 50), true},        // touching the corner
        {Rect(1390, 850, 50, 50), true},   // touching the far edges
        {Rect(2000, 1000, 50, 80), true},  // on the second screen
        {Rect(1420, 0, 50, 50), false},    // straddling both screens
        {Rect(1391, 851, 50, 50), false},  // one point out
        {Rect(-10, 100, 50, 50), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DockLayout::isDockVisible({c.icon}, screens), c.visible) << c.icon.minX() << "," << c.icon.minY();
    }
}

TEST(DockLayoutTest, NormalizedResolvesDotsAndSlashes) {
    struct Case {
        const char* path;
        const char* expected;
    };
    // A ".." at the root has nothing to remove and disappears, but at the start of a relative path
    // it must stay, since dropping it would name another folder. A component that merely begins
    // with dots, such as "..lib", is an ordinary name.
    const Case cases[] = {
        {"/Applications/Foo.app/", "/Applications/Foo.app"},
        {"/Applications/./Foo.app", "/Applications/Foo.app"},
        {"/Applications//Foo.app///", "/Applications/Foo.app"},
        {"/opt/tools/../apps/Foo.app", "/opt/apps/Foo.app"},
        {"/../usr/lib", "/usr/lib"},
        {"/", "/"},
        {"//", "/"},
        {"/.", "/"},
        {"/a/..", "/"},
        {"/usr/lib/firefox", "/usr/lib/firefox"},
        {"/usr/..lib/.x", "/usr/..lib/.x"},
        {"apps/../x/", "x"},
        {"../x", "../x"},
    };
    for (const Case& c : cases) EXPECT_EQ(DockLayout::normalized(c.path), c.expected) << c.path;
}

TEST(DockLayoutTest, CompactMemoryTexts) {
    struct Case {
        std::uint64_t bytes;
        const char* text;
    };
    // The unit is chosen from the byte count before rounding, which is why gib - 1 rounds to "1024
    // MB" and does not become "1.0 GB". The largest 64-bit value guards the top of the range.
    const Case cases[] = {
        {0, "0 MB"},           {300 * mib, "300 MB"},
        {524288000, "500 MB"}, {gib - 1, "1024 MB"},  // just under a GiB still counts in MB
        {gib, "1.0 GB"},       {gib + gib / 2, "1.5 GB"},
        {2 * gib, "2.0 GB"},   {18446744073709551615ULL, "17179869184.0 GB"},
    };
    for (const Case& c : cases) EXPECT_EQ(DockLayout::compactMemory(c.bytes), c.text) << c.bytes;
}

TEST(DockLayoutTest, MemoryBadgesAtAndAboveTheThreshold) {
    const DockBadgeSettings settings;  // 500 MiB
    struct Case {
        std::uint64_t footprint;
        std::optional<std::string> text;
        bool heavy;
    };
    // Four times the threshold is 2097152000 bytes, about 1.95 GiB, so the rows on both sides of
    // that limit read "2.0 GB". Heaviness must therefore come from the bytes, not from the rounded
    // text.
    const Case cases[] = {
        {524288000 - 1, std::nullopt, false},
        {524288000, "500 MB", false},
        {4 * 524288000ULL - 1, "2.0 GB", false},
        {4 * 524288000ULL, "2.0 GB", true},  // exactly four times is heavy
        {2 * gib, "2.0 GB", true},
    };
    for (const Case& c : cases) {
        const auto badges = DockLayout::badges({item("/usr/share/apps/Foo.app")},
                                               {app("/usr/share/apps/Foo.app", "/usr/share/apps/Foo.app", c.footprint)},
                                               DockBadgeMetric::memory, settings, screenHeight);
        if (!c.text) {
            EXPECT_TRUE(badges.empty()) << c.footprint;
            continue;
        }
        ASSERT_EQ(badges.size(), 1u) << c.footprint;
        EXPECT_EQ(badges[0].text, *c.text);
        EXPECT_EQ(badges[0].isHeavy, c.heavy) << c.footprint;
    }
}

// Stored thresholds come from the settings file; four times a large one
// must not wrap around and make every app heavy.
TEST(DockLayoutTest, HeavyRuleDoesNotOverflowForLargeThresholds) {
    struct Case {
        std::uint64_t threshold;
        std::uint64_t footprint;
        bool heavy;
    };
    // A wrapped product would mark the first three rows heavy: 4 * 2^62 becomes 0, 4 * (2^62 + 1)
    // becomes 4, and 4 * (2^64 - 1) becomes 2^64 - 4, all at or below the footprint. The next two
    // rows straddle the largest product that still fits, 2^64 - 4. With a zero threshold even a
    // zero footprint gets a heavy badge.
    const Case cases[] = {
        {4611686018427387904ULL, 4611686018427387904ULL, false},  // 2^62: 4x wraps to 0
        {4611686018427387905ULL, 18446744073709551615ULL, false},
        {18446744073709551615ULL, 18446744073709551615ULL, false},
        {4611686018427387903ULL, 18446744073709551612ULL, true},  // 4x fits exactly
        {4611686018427387903ULL, 18446744073709551611ULL, false},
        {0, 0, true},
    };
    for (const Case& c : cases) {
        const auto badges =
            DockLayout::badges({item("/opt/Big.app")}, {app("big", "/opt/Big.app", c.footprint)},
                               DockBadgeMetric::memory, DockBadgeSettings{c.threshold, 10}, screenHeight);
        ASSERT_EQ(badges.size(), 1u) << c.threshold;
        EXPECT_EQ(badges[0].isHeavy, c.heavy) << c.threshold << " " << c.footprint;
    }
}

TEST(DockLayoutTest, CpuBadges) {
    const DockBadgeSettings settings;  // 10 %
    struct Case {
        std::optional<double> cpu;
        std::optional<std::string> text;
        bool heavy;
    };
    // Both limits use the unrounded figure: 9.99 would round to 10 yet gets no badge, and 39.9
    // shows "40%" without being heavy. Values over 100 are valid and are not capped.
    const Case cases[] = {
        {std::nullopt, std::nullopt, false},  // first sample
        {9.99, std::nullopt, false},
        {10.0, "10%", false},
        {57.4, "57%", true},
        {39.9, "40%", false},
        {40.0, "40%", true},
        {250.0, "250%", true},
    };
    for (const Case& c : cases) {
        // The footprint of one byte is far below the memory threshold, so a badge here can only
        // come from the CPU figure.
        const auto badges = DockLayout::badges({item("/opt/Foo.app")}, {app("foo", "/opt/Foo.app", 1, c.cpu)},
                                               DockBadgeMetric::cpu, settings, screenHeight);
        if (!c.text) {
            EXPECT_TRUE(badges.empty());
            continue;
        }
        ASSERT_EQ(badges.size(), 1u);
        EXPECT_EQ(badges[0].text, *c.text);
        EXPECT_EQ(badges[0].isHeavy, c.heavy) << *c.cpu;
    }
}

TEST(DockLayoutTest, BadgesMatchItemsToAppsByNormalizedPath) {
    const std::vector<AppGroup> apps{
        app("/opt/Editor.app", "/opt/Editor.app", 3 * gib),
        app("shadow", "/opt/./Editor.app/", 2 * gib),  // same path, smaller: loses to the first
        app("/opt/Chat.app", "/opt/Chat.app/", gib), app("cmd:node", std::nullopt, 5 * gib),  // no bundle: never badged
    };
    // Badges come out in the order of these items, not of the apps, and two items for one app each
    // get a badge. Items with no path, or whose path matches no app, are left out.
    const std::vector<DockItem> items{
        DockItem{"Chat", "/opt/Chat.app", Rect(10, 840, 48, 48)},
        DockItem{"Terminal", std::nullopt, Rect(70, 840, 48, 48)},
        DockItem{"Editor", "/opt/Editor.app/", Rect(130, 840, 48, 48)},
        DockItem{"Files", "/opt/Files.app", Rect(190, 840, 48, 48)},
        DockItem{"Editor again", "/opt/tools/../Editor.app", Rect(250, 840, 48, 48)},
    };
    const auto badges = DockLayout::badges(items, apps, DockBadgeMetric::memory, DockBadgeSettings{}, screenHeight);
    // Each y is 900 - 840 - 48 = 12. With the default 500 MiB threshold heavy starts at 2000 MiB,
    // so 1 GiB is not heavy and 3 GiB is.
    const std::vector<DockBadge> expected{
        {"/opt/Chat.app", Rect(10, 12, 48, 48), "1.0 GB", false},
        {"/opt/Editor.app", Rect(130, 12, 48, 48), "3.0 GB", true},
        {"/opt/Editor.app", Rect(250, 12, 48, 48), "3.0 GB", true},
    };
    EXPECT_EQ(badges, expected);
}

TEST(DockLayoutTest, NoBundledAppsGiveNoBadges) {
    // Zero thresholds let any footprint through, so only the missing paths can keep the result
    // empty. The item and the app that both lack a path must not be taken as a match for each
    // other.
    const auto badges =
        DockLayout::badges({item("/opt/Foo.app"), item(std::nullopt)}, {app("cmd:foo", std::nullopt, 10 * gib)},
                           DockBadgeMetric::memory, DockBadgeSettings{0, 0}, screenHeight);
    EXPECT_TRUE(badges.empty());
    EXPECT_TRUE(
        DockLayout::badges({}, {app("a", "/a", 10 * gib)}, DockBadgeMetric::memory, DockBadgeSettings{}, screenHeight)
            .empty());
}

TEST(DockLayoutTest, BadgeTextsIgnoreTheProcessLocale) {
    testing::ScopedCommaLocale comma;
    if (!comma.active()) QUORVEL_SKIP_OR_FAIL_IN_CI("no comma-decimal locale available (needs the locales package)");
    // Proves that the comma is really in force; without it the checks below would pass even if the
    // formatting followed the locale.
    ASSERT_STREQ(localeconv()->decimal_point, ",");
    const std::string gigabytes = DockLayout::compactMemory(gib + gib / 2);
    const auto badges = DockLayout::badges({item("/opt/Foo.app")}, {app("foo", "/opt/Foo.app", 3 * gib + gib / 4)},
                                           DockBadgeMetric::memory, DockBadgeSettings{}, screenHeight);
    EXPECT_EQ(gigabytes, "1.5 GB");
    ASSERT_EQ(badges.size(), 1u);
    // 3.25 is exact in binary, so it is a true tie and goes to the even digit, giving 3.2 and not
    // 3.3.
    EXPECT_EQ(badges[0].text, "3.2 GB");
}

TEST(DockLayoutTest, MetricNamesAndTitles) {
    EXPECT_EQ(rawValue(DockBadgeMetric::memory), "memory");
    EXPECT_EQ(rawValue(DockBadgeMetric::cpu), "cpu");
    EXPECT_EQ(title(DockBadgeMetric::memory), "Memory");
    EXPECT_EQ(title(DockBadgeMetric::cpu), "CPU");
    EXPECT_EQ(dockBadgeMetricFromRaw("cpu"), DockBadgeMetric::cpu);
    // An unknown stored name gives no metric instead of falling back to one, so the caller has to
    // handle the empty result.
    EXPECT_EQ(dockBadgeMetricFromRaw("off"), std::nullopt);
}

}  // namespace
}  // namespace brenlix
