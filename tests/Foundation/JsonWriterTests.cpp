/*
 * Pins the exact text the JSON writer produces in its pretty and compact styles, then its string
 * escapes, its refusal of non-finite numbers and the round trip of doubles. Expected texts are
 * compared byte for byte, so spacing and key order count. The UTF-8 helpers are checked alongside,
 * both on the writer's output and by themselves.
 */
#include "Foundation/JsonWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Foundation/Utf8.h"

using nlohmann::json;
using quorvel::JsonStyle;
using quorvel::writeJson;

TEST(JsonWriter, PrettyLayoutSortsKeysAndEscapesSlashes) {
    json value = {
        {"zeta", json::array({1, 2})},
        {"alpha", "a/b"},
        {"nested", {{"b", true}, {"a", json::array()}, {"c", json::object()}}},
        {"big", std::numeric_limits<std::uint64_t>::max()},
        {"neg", -5},
        {"half", 0.5},
    };
    // Keys come out sorted whatever their order above, a space stands on both sides of the colon,
    // and empty containers stay on one line.
    const std::string expected =
        "{\n"
        "  \"alpha\" : \"a\\/b\",\n"
        "  \"big\" : 18446744073709551615,\n"
        "  \"half\" : 0.5,\n"
        "  \"neg\" : -5,\n"
        "  \"nested\" : {\n"
        "    \"a\" : [],\n"
        "    \"b\" : true,\n"
        "    \"c\" : {}\n"
        "  },\n"
        "  \"zeta\" : [\n"
        "    1,\n"
        "    2\n"
        "  ]\n"
        "}";
    EXPECT_EQ(writeJson(value, JsonStyle{.pretty = true}), expected);
}

TEST(JsonWriter, CompactWithAndWithoutSlashEscapes) {
    json value = {{"b", "x/y"}, {"a", json::array({1.25, "q"})}};
    EXPECT_EQ(writeJson(value), R"({"a":[1.25,"q"],"b":"x\/y"})");
    EXPECT_EQ(writeJson(value, JsonStyle{.escapeSlashes = false}), R"({"a":[1.25,"q"],"b":"x/y"})");
}

TEST(JsonWriter, StringEscapes) {
    // Invalid bytes each become U+FFFD, so the two bytes C0 AF give two of them. The literal after
    // \xFF is split because the b of "byte" is a hex digit and would join the escape. The explicit
    // length 5 keeps the embedded NUL.
    struct Case {
        std::string input;
        std::string expected;
    } cases[] = {
        {"quote\"back\\", R"("quote\"back\\")"},
        {"tab\tnl\ncr\r", R"("tab\tnl\ncr\r")"},
        {std::string("nul\0x", 5), R"("nul\u0000x")"},
        {"\x1f", R"("\u001f")"},
        {"caf\xC3\xA9 \xE2\x9C\x93", "\"caf\xC3\xA9 \xE2\x9C\x93\""},
        {"bad\xFF"
         "byte",
         "\"bad\xEF\xBF\xBD"
         "byte\""},
        {"\xC0\xAF", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},  // overlong "/" is not a slash
    };
    for (const auto& c : cases) {
        EXPECT_EQ(writeJson(json(c.input)), c.expected) << c.input;
        EXPECT_TRUE(quorvel::isValidUtf8(writeJson(json(c.input))));
    }
}

TEST(JsonWriter, NonFiniteNumbersFail) {
    for (double bad :
         {std::nan(""), std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()}) {
        // One bad number deep inside fails the whole write, since JSON has no spelling for it.
        EXPECT_THROW(writeJson(json{{"a", json::array({1, bad})}}), quorvel::JsonEncodeError);
    }
}

TEST(JsonWriter, DoublesReadBackExactly) {
    for (double v : {0.1, 1.0 / 3.0, 123456789.125, 1e300, 5e-324, -2.5, 100.0}) {
        const std::string text = writeJson(json(v));
        EXPECT_EQ(json::parse(text).get<double>(), v) << text;
    }
    // A whole double loses its fraction part; the parser then sees an integer, which get<double>
    // converts back.
    EXPECT_EQ(writeJson(json(100.0)), "100");
}

TEST(Utf8, ScalarCount) {
    EXPECT_EQ(quorvel::utf8ScalarCount(""), 0u);
    EXPECT_EQ(quorvel::utf8ScalarCount("abc"), 3u);
    // Six bytes, two scalars: one of two bytes and one of four.
    EXPECT_EQ(quorvel::utf8ScalarCount("\xC3\xA9\xF0\x9F\x98\x80"), 2u);
    // Each invalid byte counts as one.
    EXPECT_EQ(quorvel::utf8ScalarCount("\xFF\xFE"), 2u);
}
