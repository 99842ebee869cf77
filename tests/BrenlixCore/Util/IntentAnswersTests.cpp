/*
 * Checks the answers given as short texts or numbers about memory and top apps, and the rules that
 * decide on time and window state. A glance's memory fraction becomes a whole percent and then a
 * sentence, while app groups become a list of names and sizes. The time rules take the current
 * time as an argument, so their bounds are tested exactly without waiting.
 */
#include "BrenlixCore/Util/IntentAnswers.h"

#include <gtest/gtest.h>

#include <chrono>

#include "BrenlixCore/Monitor/SystemStats.h"
#include "BrenlixCore/Support/CommandGroup.h"

namespace brenlix {
namespace {

using std::chrono::duration_cast;
using std::chrono::system_clock;

using brenlix::testing::commandGroup;

// Eighths are exact in binary, so 5.0 / 8 is a true tie at 62.5 and must give 63, where rounding
// to even would give 62.
TEST(IntentAnswersTest, MemoryPercentRoundsHalvesAwayFromZero) {
    struct Case {
        double fraction;
        int percent;
    };
    const Case cases[] = {
        {0.0, 0}, {5.0 / 8, 63}, {1.0 / 8, 13}, {3.0 / 8, 38}, {0.634, 63}, {0.994, 99}, {0.996, 100}, {1.0, 100},
    };
    for (const Case& c : cases) EXPECT_EQ(IntentAnswers::memoryPercent(c.fraction), c.percent) << c.fraction;
}

TEST(IntentAnswersTest, MemoryFractionOfAGlanceGivesTheActionsValue) {
    // Total 0 gives 0; used above total is capped at 100.
    const struct {
        std::uint64_t used, total;
        int percent;
        const char* dialog;
    } cases[] = {
        {5, 8, 63, "Memory in use: 63%"},
        {0, 0, 0, "Memory in use: 0%"},
        {12, 8, 100, "Memory in use: 100%"},
    };
    for (const auto& c : cases) {
        SystemGlance glance;
        glance.memoryUsed = c.used;
        glance.memoryTotal = c.total;
        const int percent = IntentAnswers::memoryPercent(glance.memoryFraction());
        EXPECT_EQ(percent, c.percent);
        EXPECT_EQ(IntentAnswers::memoryDialog(percent), c.dialog);
    }
}

// Sizes use the binary memory format, so 1048576 reads as 1 MB. The lists are passed in with the
// largest first and come out in that order.
TEST(IntentAnswersTest, TopAppsDialogNamesEachAppWithItsMemory) {
    EXPECT_EQ(IntentAnswers::topAppsDialog({}), "No apps to list right now.");
    EXPECT_TRUE(IntentAnswers::topAppNames({}).empty());
    EXPECT_EQ(IntentAnswers::topAppsDialog({commandGroup("Editor", 1048576)}), "Most memory: Editor 1 MB");
    EXPECT_EQ(IntentAnswers::topAppsDialog({commandGroup("Browser", 1073741824), commandGroup("Editor", 1048576)}),
              "Most memory: Browser 1.00 GB, Editor 1 MB");
    EXPECT_EQ(IntentAnswers::topAppNames({commandGroup("Browser", 2), commandGroup("Editor", 1)}),
              (std::vector<std::string>{"Browser", "Editor"}));
}

TEST(IntentAnswersTest, FreshnessIncludesTheBoundAndRefusesTheFuture) {
    const system_clock::time_point now{std::chrono::seconds(1767225600)};
    // The cast is needed because fractional seconds do not convert implicitly to the clock's whole
    // ticks. A negative argument gives a time in the future.
    const auto ago = [&](double seconds) {
        return now - duration_cast<system_clock::duration>(std::chrono::duration<double>(seconds));
    };
    const std::chrono::duration<double> maxAge(2.0);
    EXPECT_TRUE(IntentAnswers::isFresh(now, now, maxAge));
    EXPECT_TRUE(IntentAnswers::isFresh(ago(2.0), now, maxAge));
    EXPECT_FALSE(IntentAnswers::isFresh(ago(2.001), now, maxAge));
    EXPECT_FALSE(IntentAnswers::isFresh(ago(-0.001), now, maxAge));
}

// Both flags must be false for a reset; either one is enough to keep the window as it is.
TEST(IntentRoutePolicyTest, ResetsOnlyAClosedIdleWindow) {
    EXPECT_TRUE(IntentRoutePolicy::shouldResetBeforeOpening(false, false));
    EXPECT_FALSE(IntentRoutePolicy::shouldResetBeforeOpening(true, false));
    EXPECT_FALSE(IntentRoutePolicy::shouldResetBeforeOpening(false, true));
    EXPECT_FALSE(IntentRoutePolicy::shouldResetBeforeOpening(true, true));
}

// A noted request at 100 suppresses from 100.0 up to but not including 101.0. A reopen opens the
// dashboard when neither its arrival nor its check falls in that span, so 99.5 checked at 100.5 is
// refused.
TEST(ReopenSuppressionTest, ReopenTimesAgainstARequest) {
    ReopenSuppression none;
    EXPECT_TRUE(none.reopenOpensDashboard(100.0, 100.0));
    EXPECT_FALSE(none.isSuppressed(100.0));

    ReopenSuppression noted;
    noted.noteRequest(100.0);
    const struct {
        double arrivedAt, checkedAt;
        bool opens;
    } cases[] = {
        {100.999, 101.5, false},  // arrived within the second
        {101.0, 101.5, true},     // arrived at 1.0 and checked later
        {99.5, 100.5, false},     // arrived before the request, checked within the second
        {99.0, 99.5, true},       // before the request both times
        {100.0, 100.0, false},    // at the request itself
        {102.0, 102.5, true},
    };
    // The rows share one object, so asking must not use up the noted request.
    for (const auto& c : cases)
        EXPECT_EQ(noted.reopenOpensDashboard(c.arrivedAt, c.checkedAt), c.opens) << c.arrivedAt << " " << c.checkedAt;
    // The noted request takes part in the comparison of two objects.
    EXPECT_NE(noted, none);
}

}  // namespace
}  // namespace brenlix
