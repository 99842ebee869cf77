/*
 * Checks when a schedule says a glance record must be written again. A test tells the schedule
 * about a write with didWrite, then passes isDue a candidate record and a time, which is given
 * explicitly so no test waits on a real clock. The record kept in lastWritten is the state that
 * links the calls. A changed record is due at once, while an unchanged one waits until half its
 * ttl has passed.
 */
#include "QuorvelSuite/PublishSchedule.h"

#include <gtest/gtest.h>

#include <functional>

namespace quorvel::suite {
namespace {

// The 10 is the ttl, so half of it is 5 and a record written at 100 becomes due again at 105.
GlanceRecord recordAt(double at) {
    return GlanceRecord(SuiteApp::brenlix, false, GlanceState::running, at, 10, GlanceLevel::ok,
                        {GlanceMetric("cpu", "CPU", 12, "%", GlanceLevel::ok)});
}

TEST(PublishSchedule, NothingWrittenIsDue) {
    PublishSchedule schedule;
    EXPECT_EQ(schedule.lastWritten, std::nullopt);
    EXPECT_TRUE(schedule.isDue(recordAt(100), 100));
}

TEST(PublishSchedule, DueTable) {
    struct Case {
        const char* name;
        // Edits a copy of the record just written, so each row states nothing but its difference
        // from the last write.
        std::function<void(GlanceRecord&)> change;
        double now;
        bool due;
    };
    const Case cases[] = {
        {"unchanged, just written", [](GlanceRecord&) {}, 100, false},
        {"unchanged, before half the ttl", [](GlanceRecord&) {}, 104.9, false},
        {"unchanged, at half the ttl", [](GlanceRecord&) {}, 105, true},
        {"unchanged, long after", [](GlanceRecord&) {}, 1000, true},
        {"only at differs, before half the ttl", [](GlanceRecord& r) { r.at = 104; }, 104.9, false},
        {"only at differs, at half the ttl", [](GlanceRecord& r) { r.at = 105; }, 105, true},
        {"level changed", [](GlanceRecord& r) { r.level = GlanceLevel::alert; }, 100.1, true},
        {"metric value changed", [](GlanceRecord& r) { r.metrics[0].value = MetricValue::number(13); }, 100.1, true},
        {"hosting changed", [](GlanceRecord& r) { r.hosting = true; }, 100.1, true},
        {"stopped", [](GlanceRecord& r) { r.state = GlanceState::stopped; }, 100.1, true},
        // The clock went back past the last write: waiting for half a ttl
        // after a future time would let the record go stale for readers.
        {"clock back a little", [](GlanceRecord& r) { r.at = 99.5; }, 99.5, true},
        {"clock back an hour", [](GlanceRecord& r) { r.at = 100 - 3600; }, 100 - 3600, true},
    };
    for (const Case& c : cases) {
        PublishSchedule schedule;
        schedule.didWrite(recordAt(100));
        // Starts equal to the written record; without a change, the outcome rests on the time
        // alone.
        GlanceRecord next = recordAt(100);
        c.change(next);
        EXPECT_EQ(schedule.isDue(next, c.now), c.due) << c.name;
    }
}

TEST(PublishSchedule, ForceNextMakesAnyRecordDue) {
    PublishSchedule schedule;
    schedule.didWrite(recordAt(100));
    EXPECT_FALSE(schedule.isDue(recordAt(101), 101));
    // Forcing drops the remembered record, which puts the schedule back in its nothing-written
    // state until the next didWrite.
    schedule.forceNext();
    EXPECT_EQ(schedule.lastWritten, std::nullopt);
    EXPECT_TRUE(schedule.isDue(recordAt(101), 101));
    schedule.didWrite(recordAt(101));
    EXPECT_FALSE(schedule.isDue(recordAt(102), 102));
    EXPECT_EQ(schedule.lastWritten, recordAt(101));
}

TEST(PublishSchedule, ClockBackThenSteady) {
    // After the rewrite at the earlier time the half-ttl rule counts from there.
    PublishSchedule schedule;
    schedule.didWrite(recordAt(1000));
    ASSERT_TRUE(schedule.isDue(recordAt(400), 400));
    schedule.didWrite(recordAt(400));
    // Were 1000 still the reference, 404 would count as a clock set back and be due.
    EXPECT_FALSE(schedule.isDue(recordAt(404), 404));
    EXPECT_TRUE(schedule.isDue(recordAt(405), 405));
}

}  // namespace
}  // namespace quorvel::suite
