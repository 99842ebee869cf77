/*
 * Runs SuiteParticipant against a Rig of fakes (clock, scheduler, folder watcher, locks, system
 * events, defaults) and real glance files in the rig's folders. A test makes a participant,
 * publishes or plants another app's record, then moves time or fires an event, and reads the
 * result back from the file or from the participant's observable values. Moving rig.clock changes
 * the time alone, whereas rig.advance also lets the due timers run, so the choice between them
 * decides what may cause a write. The first host lock test swaps in the real locks and has to
 * poll, because their results arrive later through the executor.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <thread>

#include "KitFakes.h"
#include "QuorvelSuite/HostLock.h"
#include "Support/ChildProcess.h"
#include "Support/Files.h"

namespace quorvel::ui {
namespace {

using namespace testing;
using std::chrono::milliseconds;

// Gives the string under which the fake watcher knows a folder's watch, so the same value serves
// fire, watchCalls, liveFor and refused. The index matters for a rig with two folders.
std::string glances(Rig& rig, std::size_t i = 0) {
    return rig.folders[i].glancesURL().string();
}

// ---- publishing ----

enum class Source { publish, folderEvent };

// One row of the rewrite table: a first publish, a wait of `age` seconds, then one trigger.
// `changed` has an effect for Source::publish alone, since a folder event carries no new values.
struct PublishCase {
    const char* name;
    std::int64_t ttl;
    double age;  // seconds since the last write
    bool changed;
    Source source;
    bool written;
};

// An unchanged record is written again once its age reaches half its ttl, whichever trigger asks.
// With ttl 10 an age of 4.9 s leaves the file alone and 5 s rewrites it; a changed value goes out
// at once, even after 0.1 s.
TEST(ParticipantPublishing, WhenARecordIsWrittenAgain) {
    const PublishCase cases[] = {
        {"unchanged publish 3 s later", 10, 3, false, Source::publish, false},
        {"unchanged publish at half the ttl", 10, 5, false, Source::publish, true},
        {"changed publish at once", 10, 0.1, true, Source::publish, true},
        {"unchanged, folder event before half the ttl", 10, 4.9, false, Source::folderEvent, false},
        {"unchanged, folder event at half the ttl", 10, 5, false, Source::folderEvent, true},
        {"ttl 60: unchanged publish 29 s later", 60, 29, false, Source::publish, false},
        {"ttl 60: unchanged publish 30 s later", 60, 30, false, Source::publish, true},
        {"ttl 3: unchanged publish 1.5 s later", 3, 1.5, false, Source::publish, true},
    };
    for (const PublishCase& c : cases) {
        Rig rig;
        auto p = rig.make();
        p->publish(GlanceLevel::ok, {cpu(1)}, c.ttl);
        const double first = rig.now();
        // The time stamp is the only sign of a rewrite used below, so the first write must carry
        // exactly the present time.
        ASSERT_EQ(rig.written(SuiteApp::brenlix)->at, first) << c.name;
        // Only the clock moves, so the timer can't write first. With ttl 60 a running timer would
        // rewrite at 25 s, and the row that expects no write at 29 s would fail.
        rig.clock.advance(std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::duration<double>(c.age)));
        if (c.source == Source::publish)
            p->publish(GlanceLevel::ok, {cpu(c.changed ? 2 : 1)}, c.ttl);
        else
            rig.watcher.fire(glances(rig));
        const bool rewritten = rig.written(SuiteApp::brenlix)->at != first;
        EXPECT_EQ(rewritten, c.written) << c.name;
    }
}

// The timer has to write before a publish would, because its next tick may come too late. The
// table fits a tick that writes when waiting one more interval would reach half the ttl: for ttl
// 60 the tick at 20 s leaves the record, as 20 + 5 is below 30, and the one at 25 s writes it.
TEST(ParticipantPublishing, TimerRewritesAnUnchangedRecordByItsTtl) {
    struct Case {
        std::int64_t ttl;
        double interval;
        double firstRewrite;  // seconds after the publish
    };
    // The intervals fit half the ttl less 0.5 s, with 5 s as the upper bound: ttl 3 gives 1.0, ttl
    // 10 gives 4.5, and ttl 20 would give 9.5 but gets 5.0.
    const Case cases[] = {{3, 1.0, 1.0}, {10, 4.5, 4.5}, {20, 5.0, 5.0}, {60, 5.0, 25.0}};
    for (const Case& c : cases) {
        Rig rig;
        auto p = rig.make();
        p->publish(GlanceLevel::ok, {cpu(1)}, c.ttl);
        const double start = rig.now();
        EXPECT_EQ(p->timerInterval(),
                  std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::duration<double>(c.interval)))
            << c.ttl;
        double rewrittenAt = 0;
        // Zero stands for "not rewritten yet", so the loop ends at the first tick that changes the
        // stamp. The bound of 40 ticks turns a missing rewrite into a failed comparison instead of
        // an endless loop.
        for (int i = 0; i < 40 && rewrittenAt == 0; ++i) {
            rig.advance(c.interval);
            const double at = rig.written(SuiteApp::brenlix)->at;
            if (at != start) rewrittenAt = at - start;
        }
        EXPECT_NEAR(rewrittenAt, c.firstRewrite, 1e-6) << "ttl " << c.ttl;
    }
}

// The timer has nothing to repeat until the app has published, so 30 s of ticks leave no file.
TEST(ParticipantPublishing, NothingIsWrittenBeforeTheFirstPublish) {
    Rig rig;
    auto p = rig.make();
    rig.advance(30);
    EXPECT_FALSE(rig.written(SuiteApp::brenlix));
}

TEST(ParticipantPublishing, ARefusedPublishLogsOnceAndStopsTheSyntheticRecord) {
    ScopedLog log;
    Rig rig;
    auto p = rig.make();
    rig.writeRecord(rig.other(SuiteApp::tamsel));
    EXPECT_TRUE(p->isActive().get()) << "the synthetic own record makes two";
    // A ttl of 2 lies below the accepted range of 3 to 60, so the record is refused before any
    // file appears. The second identical call shows that the same refusal isn't logged again.
    p->publish(GlanceLevel::ok, {cpu(1)}, 2);
    p->publish(GlanceLevel::ok, {cpu(1)}, 2);
    EXPECT_FALSE(rig.written(SuiteApp::brenlix));
    EXPECT_EQ(log.sink->count("glance record not written: ttl: 3-60"), 1);
    EXPECT_TRUE(p->lastWriteFailed());
    rig.advance(30);  // past the off delay with only one live member
    EXPECT_FALSE(p->isActive().get());
    // A publish within the range must recover fully: the file appears and the failure flag is
    // cleared.
    p->publish(GlanceLevel::ok, {cpu(1)}, 10);
    EXPECT_TRUE(rig.written(SuiteApp::brenlix));
    EXPECT_FALSE(p->lastWriteFailed());
}

TEST(ParticipantPublishing, ALongGapDropsTheNumbersAndLogsOnce) {
    ScopedLog log;
    Rig rig;
    auto p = rig.make();
    p->publish(GlanceLevel::notice, {cpu(1)}, 10);
    // With ttl 10 the ticks come every 4.5 s. The sixth, at 27 s, is still within the limit of 30
    // s; the seventh, at 31.5 s, is the first beyond it and writes a record without metrics.
    rig.advance(31.5);  // the first tick past the 30 s limit
    auto record = rig.written(SuiteApp::brenlix);
    ASSERT_TRUE(record);
    EXPECT_TRUE(record->metrics.empty()) << "stale: the numbers go, the level stays";
    EXPECT_EQ(record->level, GlanceLevel::notice);
    // The log is due at the publish that ends the gap, as only then is its length known; 31.5 s
    // appears as 31 in the text. The same publish brings the metrics back.
    p->publish(GlanceLevel::ok, {cpu(1)}, 10);
    EXPECT_EQ(log.sink->count(
                  "the interval between two publishes (31 s) is longer than staleAfter (30 s): the numbers blink"),
              1);
    EXPECT_EQ(rig.written(SuiteApp::brenlix)->metrics.size(), 1u);
    // A second gap, again over the limit, must add no line. The shorter search text would match a
    // message with other numbers too, so the count covers both gaps.
    rig.clock.advance(std::chrono::seconds(40));
    p->publish(GlanceLevel::ok, {cpu(1)}, 10);
    EXPECT_EQ(log.sink->count("the numbers blink"), 1) << "once per process";
}

TEST(ParticipantPublishing, AGapAfterAWakeLogsNothingAndStaleAfterNeverGoesBelowTheTtl) {
    ScopedLog log;
    Rig rig;
    // A staleAfter of 5 is shorter than the ttl of 10 published below, so the ttl acts as the
    // limit instead.
    auto p = rig.make(SuiteApp::brenlix, {.observeSystem = true, .staleAfter = 5.0, .onOpen = {}});
    p->publish(GlanceLevel::ok, {cpu(1)}, 10);
    // At 9.9 s the record is past half its ttl, so the folder event rewrites it, yet it is still
    // under the limit of 10 s and keeps its metrics.
    rig.clock.advance(std::chrono::milliseconds(9900));
    rig.watcher.fire(glances(rig));
    EXPECT_EQ(rig.written(SuiteApp::brenlix)->metrics.size(), 1u) << "the limit is 10 s, not 5";
    // The last publish is now 29.9 s old. The wake rewrites the record without its numbers, and
    // the publish that follows must not report the gap, because a sleep explains it.
    rig.clock.advance(std::chrono::seconds(20));
    rig.events.wake.notify();
    EXPECT_TRUE(rig.written(SuiteApp::brenlix)->metrics.empty());
    p->publish(GlanceLevel::ok, {cpu(1)}, 10);
    EXPECT_EQ(log.sink->count("the numbers blink"), 0);
}

TEST(ParticipantPublishing, AWriteThatFailsInOneOfTwoFoldersStillSucceeds) {
    ScopedLog log;
    Rig rig(2);
    auto p = rig.make();
    // The second folder's glances become a file: writes there fail.
    std::filesystem::remove_all(rig.folders[1].glancesURL());
    quorvel::testing::writeFile(rig.folders[1].glancesURL(), "x");
    p->publish(GlanceLevel::ok, {cpu(1)}, 10);
    // The value changes so that this publish is written at once and meets the broken folder a
    // second time. One good folder is enough for success, and the repeated failure stays at one
    // log line.
    p->publish(GlanceLevel::ok, {cpu(2)}, 10);
    EXPECT_TRUE(rig.written(SuiteApp::brenlix, 0));
    EXPECT_FALSE(p->lastWriteFailed());
    EXPECT_EQ(log.sink->count("glance record not written: "), 1);
}

// A write that finds its folder gone must create it again with access for the owner alone, and
// then renew the watch, since the old one belonged to the deleted folder.
TEST(ParticipantPublishing, ADeletedSuiteFolderIsPreparedAndWatchedAgain) {
    Rig rig;
    auto p = rig.make();
    p->publish(GlanceLevel::ok, {cpu(1)}, 10);
    EXPECT_EQ(rig.watcher.watchCalls[glances(rig)], 1);
    std::filesystem::remove_all(rig.folders[0].url());
    // The new value forces a write now; an unchanged one would wait for half the ttl and leave the
    // folder missing.
    p->publish(GlanceLevel::ok, {cpu(2)}, 10);
    auto record = rig.written(SuiteApp::brenlix);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->metrics[0].value, MetricValue::number(2));
    EXPECT_EQ(rig.watcher.watchCalls[glances(rig)], 2);
    // Two watch calls but one live watch: the old watch has to be dropped when the new one is
    // taken, or each change would be reported twice.
    EXPECT_EQ(rig.watcher.liveFor(glances(rig)), 1);
    EXPECT_EQ(std::filesystem::status(rig.folders[0].url()).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_all);
}

TEST(ParticipantStartup, AFolderOthersCanWriteInASharedTmpIsNotUsed) {
    ScopedLog log;
    Rig rig;
    // The folder is prepared by hand so that its mode can be loosened before the participant
    // starts, which is when the check is made.
    rig.folders[0].prepare();
    ::chmod(rig.folders[0].glancesURL().c_str(), 0777);
    auto p = rig.make();
    EXPECT_EQ(log.sink->count("suite folder not usable: "), 1);
    p->publish(GlanceLevel::ok, {cpu(1)}, 10);
    EXPECT_FALSE(rig.written(SuiteApp::brenlix)) << "nothing goes into a folder others may have prepared";
    EXPECT_TRUE(p->lastWriteFailed());
    // A second start in the same process logs again, unlike the message about blinking numbers,
    // which appears once per process.
    auto again = rig.make();
    EXPECT_EQ(log.sink->count("suite folder not usable: "), 2) << "logged at every start";
}

TEST(ParticipantStartup, AFolderThatCannotBeWatchedIsStillReadAtEveryTick) {
    Rig rig;
    // The refusal has to be in place before make(), because the participant asks for its watch as
    // it starts.
    rig.watcher.refused.insert(glances(rig));
    auto p = rig.make();
    // Writing through the store directly fires no watcher event, so the participant can't know of
    // the record until a timer tick reads the folder. No publish is needed for that tick to run.
    GlanceStore(rig.folders[0]).write(rig.other(SuiteApp::tamsel));
    EXPECT_FALSE(p->isActive().get());
    rig.advance(4.5);
    EXPECT_TRUE(p->isActive().get());
}

// ---- reading ----

TEST(ParticipantReading, FreshStaleFutureAndInvalidRecords) {
    struct Case {
        const char* name;
        // Puts the record or raw file in place; it runs after the participant exists, and the loop
        // then fires the watcher so that the folder is read.
        std::function<void(Rig&)> write;
        bool rowRunning;
        bool active;
    };
    // Builds a kesmar record with ttl 10 and level alert. The level lets worstLevel show whether
    // the record was counted: alert if it was, ok if it was ignored.
    auto record = [](Rig& rig, double at, GlanceState state = GlanceState::running) {
        GlanceStore(rig.folders[0])
            .write(GlanceRecord(SuiteApp::kesmar, false, state, at, 10, GlanceLevel::alert, {cpu(5)}));
    };
    // Both limits are inclusive. An age of 10 s with ttl 10 still counts and 10.5 s doesn't; a
    // stamp 2 s ahead of the clock is accepted and one 2.5 s ahead is not.
    const Case cases[] = {
        {"fresh", [&](Rig& r) { record(r, r.now()); }, true, true},
        {"at the ttl's end", [&](Rig& r) { record(r, r.now() - 10); }, true, true},
        {"stale", [&](Rig& r) { record(r, r.now() - 10.5); }, false, false},
        {"2 s in the future", [&](Rig& r) { record(r, r.now() + 2); }, true, true},
        {"further in the future", [&](Rig& r) { record(r, r.now() + 2.5); }, false, false},
        {"stopped", [&](Rig& r) { record(r, r.now(), GlanceState::stopped); }, false, false},
        {"invalid file",
         [](Rig& r) { quorvel::testing::writeFile(r.folders[0].glanceURL(SuiteApp::kesmar), "{\"app\":1}"); }, false,
         false},
        {"another contract",
         [](Rig& r) {
             GlanceRecord future(SuiteApp::kesmar, false, GlanceState::running, r.now(), 10, GlanceLevel::ok, {}, 2);
             quorvel::testing::writeFile(r.folders[0].glanceURL(SuiteApp::kesmar),
                                         "{\"app\":\"kesmar\",\"at\":" + std::to_string(r.now()) +
                                             ",\"contract\":2,\"hosting\":false,\"level\":\"ok\",\"metrics\":[],"
                                             "\"state\":\"running\",\"ttl\":10}");
         },
         false, false},
    };
    for (const Case& c : cases) {
        Rig rig;
        // The participant is tamsel, whose synthetic own record counts as one member, so a single
        // accepted kesmar record is enough to make the suite active.
        auto p = rig.make(SuiteApp::tamsel);
        c.write(rig);
        rig.watcher.fire(glances(rig));
        const auto& rows = p->rows().get();
        bool running = false;
        for (const auto& row : rows)
            if (row.app() == SuiteApp::kesmar && row.isRunning()) running = true;
        EXPECT_EQ(running, c.rowRunning) << c.name;
        EXPECT_EQ(p->isActive().get(), c.active) << c.name;
        EXPECT_EQ(p->worstLevel().get(), c.rowRunning ? GlanceLevel::alert : GlanceLevel::ok) << c.name;
    }
}

// The same app may have a record in more than one folder, and one of them must win predictably:
// the later stamp, or the earlier folder when the stamps are equal.
TEST(ParticipantReading, TheNewerRecordWinsAndEqualTimesKeepTheEarlierFolder) {
    Rig rig(2);
    auto p = rig.make(SuiteApp::tamsel);
    const double at = rig.now();
    GlanceStore(rig.folders[0])
        .write(GlanceRecord(SuiteApp::kesmar, false, GlanceState::running, at, 10, GlanceLevel::ok, {cpu(1)}));
    GlanceStore(rig.folders[1])
        .write(GlanceRecord(SuiteApp::kesmar, false, GlanceState::running, at, 10, GlanceLevel::ok, {cpu(2)}));
    rig.watcher.fire(glances(rig));
    auto valueOf = [&] {
        for (const auto& row : p->rows().get())
            if (row.record() && row.app() == SuiteApp::kesmar) return *row.record()->metrics[0].value.asNumber();
        // No metric here has this value, so a missing row fails the comparison.
        return -1.0;
    };
    EXPECT_EQ(valueOf(), 1);
    // The stamp lies 0.5 s ahead of the clock, within the tolerated 2 s, so this record is both
    // valid and newer. Value 3 from the second folder now replaces value 1.
    GlanceStore(rig.folders[1])
        .write(GlanceRecord(SuiteApp::kesmar, false, GlanceState::running, at + 0.5, 10, GlanceLevel::ok, {cpu(3)}));
    rig.watcher.fire(glances(rig, 1));
    EXPECT_EQ(valueOf(), 3);
}

// The suite needs two counted members to be active. For orvik no synthetic record is added, so
// kesmar remains alone and the suite stays inactive, though orvik's own publishing works as usual.
TEST(ParticipantReading, AppsOutsideTheSuiteGetNoSyntheticRecord) {
    Rig rig;
    auto orvik = rig.make(SuiteApp::orvik);
    rig.writeRecord(rig.other(SuiteApp::kesmar));
    EXPECT_FALSE(orvik->isActive().get());
    orvik->publish(GlanceLevel::ok, {cpu(1)}, 10);
    EXPECT_TRUE(rig.written(SuiteApp::orvik)) << "it still writes its record";
}

TEST(ParticipantReading, MenuBarValuesFollowTheChoiceOrTheFirstRunningMember) {
    Rig rig;
    auto p = rig.make(SuiteApp::tamsel);
    // No choice has been stored, and kesmar offers two metrics. The fallback takes just the first
    // one, cpu, from the first running member.
    rig.writeRecord(rig.other(SuiteApp::kesmar, {cpu(7), GlanceMetric("mem", "Mem", 2, "GB", GlanceLevel::ok)}));
    ASSERT_EQ(p->menuBarValues().get().size(), 1u);
    EXPECT_EQ(p->menuBarValues().get()[0].first, MetricRef(SuiteApp::kesmar, "cpu"));
}

// ---- shut-down and wake ----

TEST(ParticipantLifecycle, ShutdownWritesOneStoppedRecordAndEverythingStops) {
    Rig rig;
    auto p = rig.make();
    // A ttl of 20 differs from the 10 expected when nothing was published, so the stopped record
    // shows that it took over the ttl of the last publish.
    p->publish(GlanceLevel::ok, {cpu(1)}, 20);
    rig.events.terminate.notify();
    auto record = rig.written(SuiteApp::brenlix);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->state, GlanceState::stopped);
    EXPECT_EQ(record->ttl, 20);
    EXPECT_TRUE(record->metrics.empty());
    const double at = record->at;
    // Time moves on first so that an extra write by any of the calls below would carry a different
    // stamp and be noticed.
    rig.clock.advance(std::chrono::seconds(1));
    p->shutdown();
    rig.watcher.fire(glances(rig));
    rig.events.wake.notify();
    p->publish(GlanceLevel::ok, {cpu(1)}, 10);
    rig.advance(30);
    EXPECT_EQ(rig.written(SuiteApp::brenlix)->at, at);
    // Shutdown also has to let go of what could call back later: the folder watches, the pending
    // timers and the listener for open requests.
    EXPECT_EQ(rig.watcher.live.size(), 0u);
    EXPECT_EQ(rig.scheduler.pending(), 0u);
    EXPECT_TRUE(rig.open.listeners.empty());
}

// The final stopped record is written even while publishing is suspended and without an earlier
// publish, in which case the ttl is 10.
TEST(ParticipantLifecycle, ShutdownWithoutAPublishStillWritesStopped) {
    Rig rig;
    auto p = rig.make();
    p->suspendPublishing();
    p->shutdown();
    auto record = rig.written(SuiteApp::brenlix);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->state, GlanceState::stopped);
    EXPECT_EQ(record->ttl, 10);
}

TEST(ParticipantLifecycle, ADestroyedParticipantIgnoresItsCallbacks) {
    Rig rig;
    auto p = rig.make();
    // The lock state is fetched while the participant lives and used after it is gone, to imitate
    // a lock thread that finishes late.
    FakeLockState& lock = rig.locks.latest();
    p.reset();
    lock.acquire();  // the lock thread's callback after the participant went
    // Runs whatever the late acquisition queued; a callback that still reached for the destroyed
    // participant would do so here.
    rig.executor.runAll();
    rig.watcher.fire(glances(rig));
    rig.events.wake.notify();
    rig.advance(30);
    EXPECT_FALSE(rig.written(SuiteApp::brenlix));
}

TEST(ParticipantLifecycle, AWakeForcesAWriteAndKeepsTheSuiteActive) {
    Rig rig;
    auto p = rig.make();
    rig.writeRecord(rig.other(SuiteApp::kesmar));
    p->publish(GlanceLevel::ok, {cpu(1)}, 10);
    ASSERT_TRUE(p->isActive().get());
    const double before = rig.written(SuiteApp::brenlix)->at;
    // One second is far below half the ttl of 10, so an unchanged record wouldn't be rewritten for
    // its age. The newer stamp must come from the wake.
    rig.clock.advance(std::chrono::seconds(1));
    rig.events.wake.notify();
    EXPECT_GT(rig.written(SuiteApp::brenlix)->at, before);
}

// ---- own icon ----

TEST(ParticipantOwnIcon, RulesAndTheUsersChoice) {
    Rig rig;
    auto p = rig.make(SuiteApp::tamsel);
    EXPECT_TRUE(p->showsOwnIcon()) << "inactive suite";
    // The two setters differ: setShowsOwnIcon stores a removal but ignores true, while
    // setShowOwnIconSetting can turn the icon on again.
    p->setShowsOwnIcon(false);
    EXPECT_EQ(rig.defaults.boolean(SuiteParticipant::showOwnIconKey), false);
    EXPECT_FALSE(p->showsOwnIcon()) << "removed by the user, even while inactive";
    p->setShowsOwnIcon(true);
    EXPECT_FALSE(p->showsOwnIcon()) << "writing true does nothing";
    p->setShowOwnIconSetting(true);
    EXPECT_TRUE(p->showsOwnIcon());
    EXPECT_EQ(rig.defaults.boolean(SuiteParticipant::showOwnIconKey), true);
    EXPECT_TRUE(p->handleReopen());

    // The stored choice is false again, so the icon that appears at the end of the test is due to
    // the missing host and not to the setting.
    rig.defaults.setValue(SuiteParticipant::showOwnIconKey, false);
    int opened = 0;
    auto q = rig.make(SuiteApp::kesmar, {.observeSystem = false, .staleAfter = {}, .onOpen = [&] { ++opened; }});
    rig.writeRecord(rig.other(SuiteApp::fulbo, {}, /*hosting=*/true));
    EXPECT_TRUE(q->isActive().get());
    EXPECT_FALSE(q->showsOwnIcon()) << "active with a host";
    // With its icon hidden, a reopen calls onOpen and returns false; above, with the icon shown,
    // it returned true.
    EXPECT_FALSE(q->handleReopen());
    EXPECT_EQ(opened, 1);
    rig.advance(19);  // no fresh hosting record for more than the host grace, still active
    EXPECT_TRUE(q->showsOwnIcon()) << "host missing";
}

TEST(ParticipantOpen, ARequestReachesOnlyTheNamedApp) {
    Rig rig;
    int kesmarOpened = 0, fulboOpened = 0;
    auto kesmar =
        rig.make(SuiteApp::kesmar, {.observeSystem = false, .staleAfter = {}, .onOpen = [&] { ++kesmarOpened; }});
    auto fulbo =
        rig.make(SuiteApp::fulbo, {.observeSystem = false, .staleAfter = {}, .onOpen = [&] { ++fulboOpened; }});
    fulbo->requestOpen(SuiteApp::kesmar);
    EXPECT_EQ(rig.open.posted, std::vector<SuiteApp>{SuiteApp::kesmar});
    EXPECT_EQ(kesmarOpened, 1);
    EXPECT_EQ(fulboOpened, 0);
}

// ---- the real host lock ----

TEST(ParticipantHostLock, TwoMembersWithTheRealLockInOneFolderGiveOneHost) {
    Rig rig;
    auto desktop = rig.desktop();
    // Only the locks are replaced. Both participants share this desktop and folder, so they
    // compete for the same real lock while clock and executor stay fake.
    desktop.hostLocks = realHostLocks();
    SuiteParticipant brenlix(SuiteApp::brenlix, rig.folders, desktop, {});
    SuiteParticipant kesmar(SuiteApp::kesmar, rig.folders, desktop, {});
    brenlix.publish(GlanceLevel::ok, {cpu(1)}, 10);
    kesmar.publish(GlanceLevel::ok, {cpu(2)}, 10);
    // One deadline covers both waiting loops, so the second has just the time that the first left
    // over.
    const auto deadline = std::chrono::steady_clock::now() + quorvel::testing::patience;
    while (!(brenlix.isHost().get() || kesmar.isHost().get()) && std::chrono::steady_clock::now() < deadline) {
        // A lock that was won becomes visible only when the executor runs, so each round has to
        // run it before the condition is tested again.
        rig.executor.runAll();
        std::this_thread::sleep_for(milliseconds(2));
    }
    EXPECT_NE(brenlix.isHost().get(), kesmar.isHost().get()) << "exactly one hosts";
    // Both references are settled before shutdown, as isHost may change afterwards and would then
    // pick the wrong member.
    SuiteParticipant& host = brenlix.isHost().get() ? brenlix : kesmar;
    SuiteParticipant& other = brenlix.isHost().get() ? kesmar : brenlix;
    host.shutdown();
    while (!other.isHost().get() && std::chrono::steady_clock::now() < deadline) {
        rig.executor.runAll();
        // The stopped member no longer counts: a third keeps the suite active.
        rig.writeRecord(rig.other(SuiteApp::pellin));
        std::this_thread::sleep_for(milliseconds(2));
    }
    EXPECT_TRUE(other.isHost().get()) << "hosting passes on when the lock is let go";
}

TEST(ParticipantHostLock, AReplacedLockFileMakesTheMemberCompeteAgain) {
    Rig rig;
    auto p = rig.make();
    rig.makeHost(*p);
    ASSERT_TRUE(p->isHost().get());
    ASSERT_EQ(rig.locks.made.size(), 1u);
    // The change is noticed at the next timer tick, 4.5 s later. The member must then give up
    // hosting and withdraw its item at once, since its old lock no longer keeps others out.
    rig.locks.latest().replaced = true;
    rig.advance(4.5);
    EXPECT_EQ(rig.locks.made.size(), 2u) << "a new lock competes";
    EXPECT_FALSE(p->isHost().get());
    EXPECT_TRUE(rig.items.made[0]->withdrawn);
    // Hosting returns only after the new lock is won and the queued callback has run, in this
    // order.
    rig.locks.latest().acquire();
    rig.executor.runAll();
    EXPECT_TRUE(p->isHost().get());
}

}  // namespace
}  // namespace quorvel::ui
