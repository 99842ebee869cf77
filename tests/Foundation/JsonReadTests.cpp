/*
 * Checks typed access to parsed JSON. Members are read as required or optional, and failures to
 * parse, to find a key or to convert a value surface as DecodeError. The message for a member
 * names its key, so the table compares whole texts.
 */
#include "Foundation/JsonRead.h"

#include <gtest/gtest.h>

namespace jr = quorvel::jsonread;

TEST(JsonRead, RequiredAndOptionalMembers) {
    const auto doc = jr::parse(R"({"n": 3, "s": "x", "b": true, "d": 1.5, "z": null})");
    const auto& obj = jr::object(doc);
    EXPECT_EQ(jr::required<int>(obj, "n"), 3);
    EXPECT_EQ(jr::required<std::string>(obj, "s"), "x");
    EXPECT_TRUE(jr::required<bool>(obj, "b"));
    EXPECT_DOUBLE_EQ(jr::required<double>(obj, "d"), 1.5);
    // An integer is accepted where a double is asked for; the reverse fails, as 1.5 read as int
    // shows below.
    EXPECT_DOUBLE_EQ(jr::required<double>(obj, "n"), 3.0);
    // An explicit null counts as absent, for required members too.
    EXPECT_FALSE(jr::optional<int>(obj, "z").has_value());
    EXPECT_FALSE(jr::optional<int>(obj, "missing").has_value());
    EXPECT_EQ(jr::optional<int>(obj, "n"), 3);
}

TEST(JsonRead, ErrorsNameTheKey) {
    // Range is part of the type: -1 does not fit uint64 and 300 exceeds the 255 of uint8, so both
    // are errors instead of wrapping.
    const auto doc = jr::parse(R"({"n": -1, "s": 2, "big": 300, "f": 1.5, "z": null})");
    const struct {
        const char* key;
        const char* message;
        int kind;  // 0 uint64, 1 string, 2 uint8, 3 int
    } cases[] = {
        {"n", "wrong type: n", 0}, {"s", "wrong type: s", 1},  {"big", "wrong type: big", 2},
        {"f", "wrong type: f", 3}, {"z", "missing key: z", 3}, {"gone", "missing key: gone", 3},
    };
    for (const auto& c : cases) {
        try {
            switch (c.kind) {
                case 0:
                    (void)jr::required<std::uint64_t>(doc, c.key);
                    break;
                case 1:
                    (void)jr::required<std::string>(doc, c.key);
                    break;
                case 2:
                    (void)jr::required<std::uint8_t>(doc, c.key);
                    break;
                default:
                    (void)jr::required<int>(doc, c.key);
                    break;
            }
            // Reached only when nothing was thrown.
            ADD_FAILURE() << c.key << " decoded";
        } catch (const jr::DecodeError& error) {
            EXPECT_STREQ(error.what(), c.message);
        }
    }
}

TEST(JsonRead, ParseAndObjectFailuresAreDecodeErrors) {
    EXPECT_THROW(jr::parse("{"), jr::DecodeError);
    EXPECT_THROW(jr::parse("{} x"), jr::DecodeError);
    // 1e400 is beyond the largest double, about 1.8e308.
    EXPECT_THROW(jr::parse(R"({"n": 1e400})"), jr::DecodeError);
    EXPECT_THROW(jr::object(jr::parse("[1]")), jr::DecodeError);
}
