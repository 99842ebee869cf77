/*
 * Checks that UTC timestamps format to whole seconds and parse back, and that malformed text gives
 * an empty result.
 */
#include "Foundation/IsoDate.h"

#include <gtest/gtest.h>

using namespace std::chrono;
using quorvel::formatIso8601;
using quorvel::parseIso8601;

TEST(IsoDate, FormatsUtcWholeSeconds) {
    // The extra 999 ms are dropped, not rounded up to 03:34:00.
    const auto t = quorvel::WallClock::time_point(seconds(1766115239)) + milliseconds(999);
    EXPECT_EQ(formatIso8601(t), "2025-12-19T03:33:59Z");
    EXPECT_EQ(formatIso8601(quorvel::WallClock::time_point{}), "1970-01-01T00:00:00Z");
}

TEST(IsoDate, ParsesWhatItWritesAndOffsets) {
    const auto t = quorvel::WallClock::time_point(seconds(1766115239));
    EXPECT_EQ(parseIso8601(formatIso8601(t)), t);
    // The offset is subtracted: 04:33:59 at +01:00 is 03:33:59 UTC.
    EXPECT_EQ(parseIso8601("2025-12-19T04:33:59+01:00"), t);
    EXPECT_EQ(parseIso8601("2025-12-19T03:33:59.5Z"), t + milliseconds(500));
    EXPECT_EQ(parseIso8601("2024-02-29T00:00:00Z").has_value(), true);
}

TEST(IsoDate, RejectsMalformed) {
    // 2023 has no 29 February, so the day is checked against the year.
    for (const char* bad :
         {"", "2025-12-19", "2025-12-19T03:33:59", "2025-13-01T00:00:00Z", "2023-02-29T00:00:00Z",
          "2025-12-19T03:33:59Zjunk", "2025-12-19 03:33:59Z", "2025-12-19T03:33:59.Z", "20x5-12-19T03:33:59Z"}) {
        EXPECT_FALSE(parseIso8601(bad).has_value()) << bad;
    }
}
