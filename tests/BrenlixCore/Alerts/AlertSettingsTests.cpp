/*
 * Checks the alert settings as a value that is stored and read back: the defaults, the switch
 * looked up by kind, the JSON text and the names of the kinds. Encoding is compared as exact text,
 * and decoding is tested from both sides, by round trips and by inputs that must yield no value at
 * all. Stored settings depend on these key names and number ranges, so a failure here can mean
 * that existing settings no longer load.
 */
#include "BrenlixCore/Alerts/AlertSettings.h"

#include <gtest/gtest.h>

#include <string>

namespace brenlix {
namespace {

TEST(AlertSettingsTest, DefaultsAllOnWithTheStandardThresholds) {
    const AlertSettings settings;
    EXPECT_TRUE(settings.memoryPressureEnabled);
    EXPECT_TRUE(settings.lowDiskEnabled);
    EXPECT_TRUE(settings.heavyAppEnabled);
    // 10 GB in powers of 1000 for the disk, but 8 GiB (8 * 1024^3) for an app's memory on the next
    // line.
    EXPECT_EQ(settings.lowDiskThreshold, 10000000000u);
    EXPECT_EQ(settings.heavyAppThreshold, 8589934592u);
}

TEST(AlertSettingsTest, IsEnabledReadsTheSwitchOfEachKind) {
    AlertSettings settings;
    settings.memoryPressureEnabled = false;
    settings.heavyAppEnabled = false;
    EXPECT_FALSE(settings.isEnabled(AlertKind::memoryPressure));
    EXPECT_TRUE(settings.isEnabled(AlertKind::lowDisk));
    EXPECT_FALSE(settings.isEnabled(AlertKind::heavyApp));
    // The second setup is the reverse of the first, so each kind is seen both on and off, and a
    // lookup that returned a constant would fail.
    settings = AlertSettings{};
    settings.lowDiskEnabled = false;
    EXPECT_TRUE(settings.isEnabled(AlertKind::memoryPressure));
    EXPECT_FALSE(settings.isEnabled(AlertKind::lowDisk));
    EXPECT_TRUE(settings.isEnabled(AlertKind::heavyApp));
}

TEST(AlertSettingsTest, EncodesTheFiveKeys) {
    // The keys come out in alphabetical order without spaces, not in the order of the fields. The
    // comparison is of the whole text, so renaming a key or changing the layout breaks it.
    EXPECT_EQ(AlertSettings{}.encodedJson(),
              R"({"heavyAppEnabled":true,"heavyAppThreshold":8589934592,"lowDiskEnabled":true,)"
              R"("lowDiskThreshold":10000000000,"memoryPressureEnabled":true})");
}

TEST(AlertSettingsTest, RoundTripsEveryField) {
    // The values are memory, disk and app switch, then disk and app threshold.
    // 18446744073709551615 is the largest 64-bit unsigned number; a decoder that went through a
    // double would not bring it back exactly, as a double holds whole numbers without gaps only up
    // to 2^53.
    const AlertSettings cases[] = {
        AlertSettings{},
        AlertSettings{false, true, false, 0, 0},
        AlertSettings{true, false, true, 18446744073709551615ULL, 18446744073709551615ULL},
        AlertSettings{false, false, false, 1, 123456789},
    };
    for (const AlertSettings& settings : cases) {
        const std::string text = settings.encodedJson();
        // decodeJson returns an optional, and an empty one never equals a value, so a failed
        // decode fails this line too.
        EXPECT_EQ(AlertSettings::decodeJson(text), settings) << text;
    }
}

TEST(AlertSettingsTest, ExtraKeysAreIgnored) {
    // An unknown key is skipped even when it holds a nested object, so text that carries
    // additional settings can still be read.
    const auto decoded =
        AlertSettings::decodeJson(R"({"memoryPressureEnabled":false,"lowDiskEnabled":true,"heavyAppEnabled":true,)"
                                  R"("lowDiskThreshold":5,"heavyAppThreshold":6,"future":{"x":[1,2]}})");
    EXPECT_EQ(decoded, (AlertSettings{false, true, true, 5, 6}));
}

TEST(AlertSettingsTest, MissingOrMistypedValuesFailTheWholeValue) {
    const std::string valid = R"({"memoryPressureEnabled":true,"lowDiskEnabled":true,"heavyAppEnabled":true,)"
                              R"("lowDiskThreshold":10,"heavyAppThreshold":20})";
    // Guards the table below: the bad objects are variations of this text, so if it did not
    // decode, their rejection would prove nothing.
    ASSERT_TRUE(AlertSettings::decodeJson(valid).has_value());

    // One bad value rejects everything; no field falls back to its default. Numbers are not
    // accepted as switches or switches as numbers, and thresholds must be whole and within 64
    // unsigned bits: -1 and 10.5 fail, and so does 18446744073709551616, which is one more than
    // the maximum.
    const char* cases[] = {
        // a key missing
        R"({"memoryPressureEnabled":true,"lowDiskEnabled":true,"heavyAppEnabled":true,"lowDiskThreshold":10})",
        R"({"lowDiskEnabled":true,"heavyAppEnabled":true,"lowDiskThreshold":10,"heavyAppThreshold":20})",
        // wrong types
        R"({"memoryPressureEnabled":"true","lowDiskEnabled":true,"heavyAppEnabled":true,"lowDiskThreshold":10,"heavyAppThreshold":20})",
        R"({"memoryPressureEnabled":1,"lowDiskEnabled":true,"heavyAppEnabled":true,"lowDiskThreshold":10,"heavyAppThreshold":20})",
        R"({"memoryPressureEnabled":null,"lowDiskEnabled":true,"heavyAppEnabled":true,"lowDiskThreshold":10,"heavyAppThreshold":20})",
        R"({"memoryPressureEnabled":true,"lowDiskEnabled":true,"heavyAppEnabled":true,"lowDiskThreshold":-1,"heavyAppThreshold":20})",
        R"({"memoryPressureEnabled":true,"lowDiskEnabled":true,"heavyAppEnabled":true,"lowDiskThreshold":10.5,"heavyAppThreshold":20})",
        R"({"memoryPressureEnabled":true,"lowDiskEnabled":true,"heavyAppEnabled":true,"lowDiskThreshold":"10","heavyAppThreshold":20})",
        R"({"memoryPressureEnabled":true,"lowDiskEnabled":true,"heavyAppEnabled":true,"lowDiskThreshold":10,"heavyAppThreshold":18446744073709551616})",
        R"({"memoryPressureEnabled":true,"lowDiskEnabled":true,"heavyAppEnabled":true,"lowDiskThreshold":10,"heavyAppThreshold":true})",
        // not an object, or not JSON at all
        R"([true,true,true,10,20])",
        R"("alerts")",
        R"({"memoryPressureEnabled":true,)",
        "",
        "\xff\xfe",
    };
    for (const char* text : cases) {
        EXPECT_EQ(AlertSettings::decodeJson(text), std::nullopt) << text;
    }
}

TEST(AlertSettingsTest, AlertKindRawValuesAreTheCaseNames) {
    const std::pair<AlertKind, const char*> names[] = {{AlertKind::memoryPressure, "memoryPressure"},
                                                       {AlertKind::lowDisk, "lowDisk"},
                                                       {AlertKind::heavyApp, "heavyApp"}};
    // Checked in both directions, so a name written for a kind leads back to the same kind. The
    // lookup is case-sensitive: "MemoryPressure" finds nothing.
    for (const auto& [kind, name] : names) {
        EXPECT_EQ(rawValue(kind), name);
        EXPECT_EQ(alertKindFromRaw(name), kind);
    }
    EXPECT_EQ(alertKindFromRaw("MemoryPressure"), std::nullopt);
}

}  // namespace
}  // namespace brenlix
