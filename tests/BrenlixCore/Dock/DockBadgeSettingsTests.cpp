/*
 * Pins down the default thresholds and their JSON form: the exact text written, that reading it
 * back gives an equal value, and which texts are turned down.
 */
#include "BrenlixCore/Dock/DockBadgeSettings.h"

#include <gtest/gtest.h>

namespace brenlix {
namespace {

TEST(DockBadgeSettingsTest, Defaults) {
    EXPECT_EQ(DockBadgeSettings{}.memoryThreshold, 524288000u);
    EXPECT_EQ(DockBadgeSettings{}.cpuThreshold, 10.0);
}

TEST(DockBadgeSettingsTest, EncodesBothKeys) {
    // The text is compared whole, so key order matters, as does writing the double 10 without a
    // fraction.
    EXPECT_EQ(DockBadgeSettings{}.encodedJson(), R"({"cpuThreshold":10,"memoryThreshold":524288000})");
    EXPECT_EQ((DockBadgeSettings{1, 12.5}).encodedJson(), R"({"cpuThreshold":12.5,"memoryThreshold":1})");
}

TEST(DockBadgeSettingsTest, RoundTrips) {
    // The largest 64-bit value would change if it passed through a double. 0.1 and 1e-7 have no
    // exact binary form, so the text needs enough digits to give back the same double.
    const DockBadgeSettings cases[] = {
        {}, {0, 0}, {18446744073709551615ULL, 0.1}, {1048576, 250.75}, {524288000, 1e-7},
    };
    for (const DockBadgeSettings& settings : cases) {
        const std::string text = settings.encodedJson();
        EXPECT_EQ(DockBadgeSettings::decodeJson(text), settings) << text;
    }
}

TEST(DockBadgeSettingsTest, DecodingRules) {
    struct Case {
        const char* text;
        std::optional<DockBadgeSettings> expected;
    };
    // Both keys are required and other keys are ignored. memoryThreshold must be a whole number
    // that fits 64 unsigned bits, so 18446744073709551616 is one too many. cpuThreshold may have a
    // fraction.
    const Case cases[] = {
        {R"({"memoryThreshold":100,"cpuThreshold":5})", DockBadgeSettings{100, 5}},
        {R"({"memoryThreshold":100,"cpuThreshold":5.5,"other":"x"})", DockBadgeSettings{100, 5.5}},
        {R"({"memoryThreshold":100})", std::nullopt},
        {R"({"cpuThreshold":5})", std::nullopt},
        {R"({"memoryThreshold":-100,"cpuThreshold":5})", std::nullopt},
        {R"({"memoryThreshold":100.5,"cpuThreshold":5})", std::nullopt},
        {R"({"memoryThreshold":"100","cpuThreshold":5})", std::nullopt},
        {R"({"memoryThreshold":100,"cpuThreshold":"5"})", std::nullopt},
        {R"({"memoryThreshold":100,"cpuThreshold":null})", std::nullopt},
        {R"({"memoryThreshold":100,"cpuThreshold":true})", std::nullopt},
        {R"({"memoryThreshold":18446744073709551616,"cpuThreshold":5})", std::nullopt},
        {R"([100,5])", std::nullopt},
        {R"({"memoryThreshold":100,"cpuThreshold":5)", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(DockBadgeSettings::decodeJson(c.text), c.expected) << c.text;
}

}  // namespace
}  // namespace brenlix
