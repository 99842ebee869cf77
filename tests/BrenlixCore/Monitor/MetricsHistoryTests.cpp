/*
 * Checks the bounded history of monitor points: how its capacity is clamped, how old points slide
 * out, and what a point takes over from a snapshot. Points are either built directly with a number
 * as their mark, which shows which ones survive, or made by the history from a snapshot and a
 * limit on the number of apps. Points run from oldest at the front to newest at the back.
 */
#include "BrenlixCore/Monitor/MetricsHistory.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace brenlix {
namespace {

// A fixed base keeps dates repeatable: at(10) is 1800000010 seconds after the clock's epoch. The
// sum is done in int, so the offset has to stay small.
WallTime at(int seconds) {
    return WallTime{} + std::chrono::seconds(1'800'000'000 + seconds);
}

// Stores the second in memoryUsed as well, as a mark that secondsOf reads back. It should not be
// negative, because the field is unsigned.
HistoryPoint pointAt(int seconds) {
    HistoryPoint point;
    point.date = at(seconds);
    point.memoryUsed = static_cast<std::uint64_t>(seconds);
    return point;
}

AppGroup app(std::string id, std::uint64_t footprint) {
    AppGroup group;
    group.id = std::move(id);
    // Copies from the group's id, since the parameter has already been moved from.
    group.name = group.id;
    group.footprint = footprint;
    return group;
}

// Meaningful only for histories filled through pointAt, where memoryUsed holds the second.
std::vector<int> secondsOf(const MetricsHistory& history) {
    std::vector<int> out;
    for (const HistoryPoint& point : history.points()) out.push_back(static_cast<int>(point.memoryUsed));
    return out;
}

TEST(MetricsHistoryTest, CapacityIsAtLeastOne) {
    struct Case {
        int requested;
        int expected;
    };
    for (const Case& c : {Case{0, 1}, Case{-5, 1}, Case{1, 1}, Case{7, 7}}) {
        EXPECT_EQ(MetricsHistory(c.requested).capacity(), c.expected) << c.requested;
    }
    EXPECT_EQ(MetricsHistory().capacity(), 150);

    // A request for 0 still gives room for one point, so the second append replaces the first
    // instead of leaving the history empty.
    MetricsHistory single(0);
    single.append(pointAt(1));
    single.append(pointAt(2));
    EXPECT_EQ(secondsOf(single), std::vector<int>{2});
}

TEST(MetricsHistoryTest, SlidesOneOldestPointPerAppendBeyondCapacity) {
    MetricsHistory history(MetricsHistory::defaultCapacity);
    // Fills the history exactly to its capacity, at which nothing may be dropped yet and point 1
    // is still in front.
    for (int i = 1; i <= 150; ++i) history.append(pointAt(i));
    ASSERT_EQ(history.points().size(), 150u);
    EXPECT_EQ(history.points().front().memoryUsed, 1u);

    // One point beyond capacity pushes out only point 1, leaving 2 to 151. The next append removes
    // point 2, so the front becomes 3 and the size stays 150.
    history.append(pointAt(151));
    std::vector<int> expected;
    for (int i = 2; i <= 151; ++i) expected.push_back(i);
    EXPECT_EQ(secondsOf(history), expected);

    history.append(pointAt(152));
    EXPECT_EQ(history.points().size(), 150u);
    EXPECT_EQ(history.points().front().memoryUsed, 3u);
    EXPECT_EQ(history.points().back().memoryUsed, 152u);
}

TEST(MetricsHistoryTest, SnapshotPointKeepsTheTopAppsFootprints) {
    MonitorSnapshot snapshot;
    // Listed from largest to smallest, so the first N apps are also the N largest. A limit of 5
    // ends at the 200 of cmd:sshd, and 100 simply takes all seven.
    snapshot.apps = {app("/usr/lib/firefox", 900), app("cmd:node", 700), app("cmd:code", 500), app("cmd:bash", 300),
                     app("cmd:sshd", 200),         app("cmd:cron", 100), app("cmd:tail", 50)};
    struct Case {
        std::size_t topApps;
        std::map<std::string, std::uint64_t> expected;
    };
    const Case cases[] = {
        {0, {}},
        {1, {{"/usr/lib/firefox", 900}}},
        {5, {{"/usr/lib/firefox", 900}, {"cmd:node", 700}, {"cmd:code", 500}, {"cmd:bash", 300}, {"cmd:sshd", 200}}},
        {100,
         {{"/usr/lib/firefox", 900},
          {"cmd:node", 700},
          {"cmd:code", 500},
          {"cmd:bash", 300},
          {"cmd:sshd", 200},
          {"cmd:cron", 100},
          {"cmd:tail", 50}}},
    };
    for (const Case& c : cases) {
        // A new history per case, so the only point present comes from the limit under test.
        MetricsHistory history;
        history.append(snapshot, c.topApps);
        ASSERT_EQ(history.points().size(), 1u);
        EXPECT_EQ(history.points().back().appFootprints, c.expected) << c.topApps;
    }
}

TEST(MetricsHistoryTest, FewerAppsThanAskedAndNoApps) {
    MonitorSnapshot three;
    three.apps = {app("a", 3), app("b", 2), app("c", 1)};
    MetricsHistory history;
    history.append(three, 5);
    EXPECT_EQ(history.points().back().appFootprints.size(), 3u);

    // A snapshot without apps still adds a point. The last point held three footprints before, so
    // an empty map shows that a new one was appended.
    history.append(MonitorSnapshot{}, 5);
    EXPECT_TRUE(history.points().back().appFootprints.empty());
}

TEST(MetricsHistoryTest, RepeatedIdKeepsTheFirstLargerFootprint) {
    MonitorSnapshot snapshot;
    // Footprints are keyed by id, so the two cmd:python3 entries share one place. The first, 800,
    // must stay, neither overwritten by 200 nor added up to 1000.
    snapshot.apps = {app("cmd:python3", 800), app("cmd:bash", 500), app("cmd:python3", 200)};
    MetricsHistory history;
    history.append(snapshot, 5);
    const std::map<std::string, std::uint64_t> expected{{"cmd:python3", 800}, {"cmd:bash", 500}};
    EXPECT_EQ(history.points().back().appFootprints, expected);
}

TEST(MetricsHistoryTest, SnapshotPointCopiesTheSystemFigures) {
    MonitorSnapshot first;
    first.date = at(10);
    first.system.memoryUsed = 8'000'000'000;
    first.system.memoryCompressed = 300'000'000;
    first.system.memoryTotal = 16'000'000'000;  // not part of a point

    // The copy keeps the memory figures. Only the second snapshot gets load and disk rates, so the
    // first point must show them as absent.
    MonitorSnapshot second = first;
    second.date = at(12);
    second.system.cpuLoad = 37.5;
    second.system.diskReadPerSecond = 1024.5;
    second.system.diskWritePerSecond = 0;

    MetricsHistory history;
    history.append(first, 5);
    history.append(second, 5);

    const HistoryPoint& primed = history.points()[0];
    EXPECT_EQ(primed.date, at(10));
    EXPECT_EQ(primed.id(), at(10));
    EXPECT_EQ(primed.memoryUsed, 8'000'000'000u);
    EXPECT_EQ(primed.memoryCompressed, 300'000'000u);
    EXPECT_FALSE(primed.cpuLoad.has_value());
    EXPECT_FALSE(primed.diskReadPerSecond.has_value());
    EXPECT_FALSE(primed.diskWritePerSecond.has_value());

    const HistoryPoint& measured = history.points()[1];
    EXPECT_EQ(measured.date, at(12));
    EXPECT_EQ(measured.cpuLoad, 37.5);
    EXPECT_EQ(measured.diskReadPerSecond, 1024.5);
    // A measured rate of zero must stay a present 0.0 and not turn into an absent value.
    EXPECT_EQ(measured.diskWritePerSecond, 0.0);
}

}  // namespace
}  // namespace brenlix
