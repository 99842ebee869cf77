/*
 * Pins the exact texts made from byte counts, memory sizes, signed amounts and rates, mostly
 * through tables pairing an input with its expected text. The decimal form steps its units by 1000
 * and the memory form by 1024, and both round exact ties to the even digit. The last test repeats
 * a few of these with a comma-decimal locale in force on the calling thread.
 */
#include "BrenlixCore/Util/ByteFormat.h"

#include <gtest/gtest.h>
#include <locale.h>

#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>

#include "BrenlixCore/Support/CommaLocale.h"
#include "Support/Requirement.h"

namespace brenlix {
namespace {

// The typographic minus, not the ASCII hyphen, so a plain "-" in the output fails the comparison.
const std::string minus = "\u2212";
const std::string emDash = "\u2014";

struct Case {
    std::uint64_t bytes;
    const char* text;
};

TEST(ByteFormatTest, DecimalStringTable) {
    // The unit is picked from the raw count: 999'999 is below a million, so it stays in KB and
    // 999.999 rounds to "1000 KB". Precision grows with the unit: no decimals up to MB, one for
    // GB, two for TB.
    const Case cases[] = {
        {0, "0 B"},
        {999, "999 B"},
        {1000, "1 KB"},
        {1500, "2 KB"},
        {2500, "2 KB"},  // exact tie rounds to even
        {3500, "4 KB"},
        {38'400, "38 KB"},
        {999'999, "1000 KB"},  // threshold compares the count, not the rounded value
        {1'000'000, "1 MB"},
        {999'999'999, "1000 MB"},
        {1'000'000'000, "1.0 GB"},
        {14'200'000'000, "14.2 GB"},
        {1'250'000'000, "1.2 GB"},  // tie at one decimal rounds to even
        {999'999'999'999, "1000.0 GB"},
        {1'000'000'000'000, "1.00 TB"},
        {std::numeric_limits<std::uint64_t>::max(), "18446744.07 TB"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ByteFormat::string(c.bytes), c.text) << c.bytes;
    }
}

TEST(ByteFormatTest, MemoryTable) {
    // Memory sizes start at KB even for zero, and GB carries two decimals: 3'511'001'088 / 1024^3
    // is about 3.2698, hence "3.27 GB".
    const Case cases[] = {
        {0, "0 KB"},
        {300, "0 KB"},
        {512, "0 KB"},  // half a KiB is a tie and goes to even
        {1536, "2 KB"},
        {1'048'575, "1024 KB"},
        {1'048'576, "1 MB"},
        {851'443'712, "812 MB"},
        {1'073'741'823, "1024 MB"},
        {1'073'741'824, "1.00 GB"},
        {3'511'001'088, "3.27 GB"},
        {5ULL * 1024 * 1024 * 1024 * 1024, "5120.00 GB"},  // no terabyte step
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ByteFormat::memory(c.bytes), c.text) << c.bytes;
    }
}

TEST(ByteFormatTest, SignedStringUsesTrueMinusAndHandlesSmallestValue) {
    EXPECT_EQ(ByteFormat::signedString(0), "0 B");
    EXPECT_EQ(ByteFormat::signedString(1500), "2 KB");
    EXPECT_EQ(ByteFormat::signedString(-1500), minus + "2 KB");
    EXPECT_EQ(ByteFormat::signedString(-1), minus + "1 B");
    // The magnitude here is 2^63, which does not fit in int64_t, so plain negation would overflow;
    // the expected text comes from the unsigned formatter instead.
    EXPECT_EQ(ByteFormat::signedString(std::numeric_limits<std::int64_t>::min()),
              minus + ByteFormat::string(9'223'372'036'854'775'808ULL));
    EXPECT_EQ(ByteFormat::signedString(std::numeric_limits<std::int64_t>::max()), "9223372.04 TB");
}

TEST(ByteFormatTest, RateTable) {
    struct RateCase {
        std::optional<double> rate;
        std::string text;
    };
    // NaN and negative rates count as zero, and rates past the 64-bit range stop at its maximum.
    // Casting such doubles straight to an integer would be undefined behaviour.
    const RateCase cases[] = {
        {std::nullopt, emDash},
        {0.0, "0 B/s"},
        {-5.0, "0 B/s"},
        {999.9, "999 B/s"},  // truncated before formatting
        {1000.0, "1 KB/s"},
        {1999.9, "2 KB/s"},
        {2.5e9, "2.5 GB/s"},
        {std::numeric_limits<double>::quiet_NaN(), "0 B/s"},
        {-std::numeric_limits<double>::infinity(), "0 B/s"},
        {std::numeric_limits<double>::infinity(), "18446744.07 TB/s"},
        {1e30, "18446744.07 TB/s"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ByteFormat::rate(c.rate), c.text) << (c.rate ? std::to_string(*c.rate) : "absent");
    }
}

TEST(ByteFormatTest, PartsSplitAtLastSpace) {
    EXPECT_EQ(ByteFormat::parts(512, false), (ByteFormat::Parts{"512", "B"}));
    EXPECT_EQ(ByteFormat::parts(1'073'741'824, true), (ByteFormat::Parts{"1.00", "GB"}));
    EXPECT_EQ(ByteFormat::parts(14'200'000'000, false), (ByteFormat::Parts{"14.2", "GB"}));
    EXPECT_EQ(ByteFormat::parts(0, true), (ByteFormat::Parts{"0", "KB"}));
}

// A desktop with a comma-decimal locale must still read "1.00 GB".
TEST(ByteFormatTest, IgnoresCommaDecimalLocale) {
    const locale_t comma = testing::commaLocale();
    if (!comma) {
        QUORVEL_SKIP_OR_FAIL_IN_CI("no comma-decimal locale installed and none can be compiled");
    }
    // Only this thread switches locale; the process locale stays as it is.
    const locale_t previous = uselocale(comma);
    const std::string decimalPoint = localeconv()->decimal_point;
    char printed[32];
    std::snprintf(printed, sizeof printed, "%.2f", 1.5);
    const std::string gib = ByteFormat::memory(1'073'741'824);
    const std::string big = ByteFormat::string(14'200'000'000);
    const std::string tera = ByteFormat::string(12'345'678'901'234);
    const std::string perSecond = ByteFormat::rate(2.5e9);
    // Restored before the first assertion, because a failing ASSERT returns from the test and
    // would leave this thread on the comma locale for the tests that follow.
    uselocale(previous);
    ASSERT_EQ(decimalPoint, ",");
    ASSERT_STREQ(printed, "1,50");  // the locale really is in force
    EXPECT_EQ(gib, "1.00 GB");
    EXPECT_EQ(big, "14.2 GB");
    EXPECT_EQ(tera, "12.35 TB");
    EXPECT_EQ(perSecond, "2.5 GB/s");
}

}  // namespace
}  // namespace brenlix
