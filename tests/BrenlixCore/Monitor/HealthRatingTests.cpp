/*
 * Pins the limits at which system figures turn into a rating of great, good, fair or poor. The
 * rules are first called one at a time, with values on and just beside their limits. Whole
 * SystemStats are then rated to check that the constructor applies the rules and allows for
 * missing readings, and a last test fixes the words that stand for the ratings. The limits appear
 * as exact numbers, so moving one means changing the tables too.
 */
#include "BrenlixCore/Monitor/HealthRating.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace brenlix {
namespace {

constexpr std::uint64_t gib = 1073741824ULL;

// Swap only tells great from good, and only at normal pressure: one byte under 1 GiB is still
// great, 1 GiB is good, and even 100 GiB goes no lower. Under warning the same 100 GiB changes
// nothing.
TEST(HealthRatingTest, MemoryFromPressureAndSwap) {
    struct Case {
        MemoryPressure pressure;
        std::uint64_t swap;
        Rating expected;
    };
    const Case cases[] = {
        {MemoryPressure::normal, 0, Rating::great},  {MemoryPressure::normal, gib - 1, Rating::great},
        {MemoryPressure::normal, gib, Rating::good}, {MemoryPressure::normal, 100 * gib, Rating::good},
        {MemoryPressure::warning, 0, Rating::fair},  {MemoryPressure::warning, 100 * gib, Rating::fair},
        {MemoryPressure::critical, 0, Rating::poor},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HealthRating::Rules::memory(c.pressure, c.swap), c.expected)
            << rawValue(c.pressure) << " swap " << c.swap;
    }
}

// A load exactly on a limit gets the worse rating: 39.99 is great, 40 is already good. NaN fails
// every less-than comparison and must come out as poor, not as great.
TEST(HealthRatingTest, CpuBoundariesAreStrict) {
    struct Case {
        double load;
        Rating expected;
    };
    const Case cases[] = {
        {0, Rating::great},    {39.99, Rating::great}, {40, Rating::good},
        {69.99, Rating::good}, {70, Rating::fair},     {89.99, Rating::fair},
        {90, Rating::poor},    {100, Rating::poor},    {std::numeric_limits<double>::quiet_NaN(), Rating::poor},
    };
    for (const Case& c : cases) EXPECT_EQ(HealthRating::Rules::cpu(c.load), c.expected) << c.load;
}

// Free space exactly on a limit gets the better rating, and one byte less drops to the next:
// 53687091200 is great, 53687091199 is good.
TEST(HealthRatingTest, DiskUsesBinaryGigabytes) {
    struct Case {
        std::uint64_t free;
        Rating expected;
    };
    const Case cases[] = {
        {53687091200ULL, Rating::great},                                     // 50 GiB
        {53687091199ULL, Rating::good},  {50'000'000'000ULL, Rating::good},  // 50 decimal GB is below 50 GiB
        {21474836480ULL, Rating::good},                                      // 20 GiB
        {21474836479ULL, Rating::fair},  {10737418240ULL, Rating::fair},     // 10 GiB
        {10737418239ULL, Rating::poor},  {0, Rating::poor},
    };
    for (const Case& c : cases) EXPECT_EQ(HealthRating::Rules::disk(c.free), c.expected) << c.free;
}

TEST(HealthRatingTest, ThermalLevels) {
    EXPECT_EQ(HealthRating::Rules::thermal(ThermalLevel::nominal), Rating::great);
    EXPECT_EQ(HealthRating::Rules::thermal(ThermalLevel::fair), Rating::good);
    EXPECT_EQ(HealthRating::Rules::thermal(ThermalLevel::serious), Rating::fair);
    EXPECT_EQ(HealthRating::Rules::thermal(ThermalLevel::critical), Rating::poor);
}

TEST(HealthRatingTest, FromStatsCombinesTheRules) {
    SystemStats stats;
    stats.pressure = MemoryPressure::warning;
    stats.swapUsed = 0;
    stats.cpuLoad = 75;
    stats.diskFree = 30 * gib;
    stats.diskTotal = 500 * gib;
    stats.thermal = ThermalLevel::serious;
    // Warning gives fair, a load of 75 lies between 70 and 90 and gives fair, 30 GiB lies between
    // 20 and 50 and gives good, and serious gives fair. Disk alone differs, so its rating landing
    // in another place would show.
    EXPECT_EQ(HealthRating(stats), HealthRating(Rating::fair, Rating::fair, Rating::good, Rating::fair));
}

TEST(HealthRatingTest, FirstSampleHasNoCpuRating) {
    // cpuLoad is left unset. That must give no rating, since a missing load taken as 0 would show
    // as great.
    SystemStats stats;
    stats.diskFree = 100 * gib;
    stats.diskTotal = 500 * gib;
    const HealthRating rating(stats);
    EXPECT_FALSE(rating.cpu.has_value());
    EXPECT_EQ(rating.memory, Rating::great);
}

// A volume that could not be read reports 0 free of 0 total; that must not
// show as a poor (low space) disk.
TEST(HealthRatingTest, UnreadableDiskIsNotLowSpace) {
    SystemStats unreadable;
    unreadable.diskFree = 0;
    unreadable.diskTotal = 0;
    EXPECT_EQ(HealthRating(unreadable).disk, Rating::great);

    // The same 0 free with a known total is a disk that really is full, so the total is what tells
    // the two cases apart.
    SystemStats full;
    full.diskFree = 0;
    full.diskTotal = 500 * gib;
    EXPECT_EQ(HealthRating(full).disk, Rating::poor);
}

TEST(HealthRatingTest, RawValuesAreTheShownWords) {
    const std::pair<Rating, const char*> words[] = {
        {Rating::great, "Great"}, {Rating::good, "Good"}, {Rating::fair, "Fair"}, {Rating::poor, "Poor"}};
    // Each word is checked in both directions, so a rating written out as text reads back as
    // itself.
    for (const auto& [rating, word] : words) {
        EXPECT_EQ(rawValue(rating), word);
        EXPECT_EQ(ratingFromRaw(word), rating);
    }
    // Matching is case-sensitive, and an unknown word gives nothing instead of some default
    // rating.
    EXPECT_EQ(ratingFromRaw("great"), std::nullopt);
    EXPECT_EQ(ratingFromRaw("GREAT"), std::nullopt);
    EXPECT_EQ(ratingFromRaw(""), std::nullopt);
}

}  // namespace
}  // namespace brenlix
