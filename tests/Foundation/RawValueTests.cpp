/*
 * Gives an enum a table of texts and checks that converting to text and back follows it exactly.
 */
#include "Foundation/RawValue.h"

#include <gtest/gtest.h>

namespace {
enum class Fruit { apple, pear, plum };
}

template <>
struct quorvel::RawValues<Fruit> {
    // The order of this table is the order `allCases` returns, which the checks on the first and
    // last case rely on.
    static constexpr std::array<std::pair<Fruit, std::string_view>, 3> table{
        {{Fruit::apple, "apple"}, {Fruit::pear, "pear"}, {Fruit::plum, "plum"}}};
};

TEST(RawValue, RoundTripsEveryCaseInOrder) {
    const auto cases = quorvel::allCases<Fruit>();
    ASSERT_EQ(cases.size(), 3u);
    EXPECT_EQ(cases[0], Fruit::apple);
    EXPECT_EQ(cases[2], Fruit::plum);
    for (Fruit f : cases) EXPECT_EQ(quorvel::fromRawValue<Fruit>(quorvel::rawValue(f)), f);
}

TEST(RawValue, OnlyExactTextMatches) {
    for (const char* text : {"Apple", "apple ", "", "appl"})
        EXPECT_FALSE(quorvel::fromRawValue<Fruit>(text).has_value()) << text;
}
