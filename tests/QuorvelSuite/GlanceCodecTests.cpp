/*
 * Pins the JSON form of glance records and the rules for accepting one, by driving GlanceCodec in
 * both directions. A sample record and a sample document hold the same content; the mutation
 * tables take a fresh copy for each row, change it and compare the outcome with an exact reason
 * text. Rows that break two rules at once fix the order in which the rules apply. Golden texts
 * hold the encoder to its bytes, and round trips tie it to the decoder. The tests share no mutable
 * state, so they can run in any order.
 */
#include "QuorvelSuite/GlanceCodec.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace quorvel::suite {
namespace {

using nlohmann::json;

// Has to keep the same values as sampleDocument(), because the golden text and the decoding test
// compare across the two. Tables reach the metrics by position: 0 is mem with a fraction, 1 is cpu
// with a whole number, 2 is net with a state word and no unit. Reordering them changes what those
// rows test.
GlanceRecord sampleRecord() {
    // A quarter second is exact in binary, so the time is written and read back without any
    // rounding.
    return GlanceRecord(SuiteApp::brenlix, true, GlanceState::running, 1700000000.25, 10, GlanceLevel::notice,
                        {GlanceMetric("mem", "Memory", 12.5, "GB", GlanceLevel::notice),
                         GlanceMetric("cpu", "CPU", 7, "%", GlanceLevel::ok),
                         GlanceMetric("net", "Network", StateWord::idle, GlanceLevel::ok)});
}

// A valid file for "brenlix.json" as parsed JSON, for mutation by the tables.
json sampleDocument() {
    // The line breaks in this literal vanish on parsing, so what the decoder gets is the compact
    // text that text() dumps.
    return json::parse(R"({"app":"brenlix","at":1700000000.25,"contract":1,"hosting":true,"level":"notice",
        "metrics":[{"id":"mem","label":"Memory","level":"notice","unit":"GB","value":12.5},
                   {"id":"cpu","label":"CPU","level":"ok","unit":"%","value":7},
                   {"id":"net","label":"Network","level":"ok","unit":"","value":"idle"}],
        "state":"running","ttl":10})");
}

// dump() throws on strings that are not valid UTF-8, so mutations of the document must keep to
// valid text. Broken bytes are tested in RawTexts, where the input is written by hand.
std::string text(const json& document) {
    return document.dump();
}

// --- golden texts -----------------------------------------------------------

TEST(GlanceCodecGolden, RecordWithNumbersAndStateWord) {
    // Fixes more than the values: keys come in alphabetical order, there is no whitespace, 7 and
    // 10 carry no ".0", and the state-word metric still writes its empty unit.
    EXPECT_EQ(GlanceCodec::encode(sampleRecord()),
              R"({"app":"brenlix","at":1700000000.25,"contract":1,"hosting":true,"level":"notice",)"
              R"("metrics":[{"id":"mem","label":"Memory","level":"notice","unit":"GB","value":12.5},)"
              R"({"id":"cpu","label":"CPU","level":"ok","unit":"%","value":7},)"
              R"({"id":"net","label":"Network","level":"ok","unit":"","value":"idle"}],)"
              R"("state":"running","ttl":10})");
}

TEST(GlanceCodecGolden, StoppedRecordWithoutMetrics) {
    // A whole time is written without a fraction although the field also takes fractions, and an
    // empty metric list is written as [] instead of being left out.
    const GlanceRecord record(SuiteApp::pellin, false, GlanceState::stopped, 1700000123, 60, GlanceLevel::ok, {});
    EXPECT_EQ(GlanceCodec::encode(record),
              R"({"app":"pellin","at":1700000123,"contract":1,"hosting":false,"level":"ok","metrics":[],)"
              R"("state":"stopped","ttl":60})");
}

TEST(GlanceCodecGolden, NumbersAreWrittenRoundedToHundredths) {
    struct Case {
        double value;
        const char* written;
    };
    // The minus sign of -0.0 is dropped, while that of -1.5 stays.
    const Case cases[] = {
        {0.1 + 0.2, "0.3"},  // 0.30000000000000004
        {42, "42"},         {-1.5, "-1.5"},  {-0.0, "0"},
        {99.99, "99.99"},   {1e21, "1e+21"},  // no hundredths to round: must not come back as 999999999999999868928
    };
    for (const Case& c : cases) {
        const GlanceMetric metric("v", "Value", c.value, "", GlanceLevel::ok);
        // encode() throws for a record with a problem, so a value the rules refuse is reported
        // here as such and not as a wrong text further down.
        ASSERT_EQ(GlanceCodec::problem(metric), std::nullopt) << c.value;
        const GlanceRecord record(SuiteApp::brenlix, false, GlanceState::running, 1, 10, GlanceLevel::ok, {metric});
        const std::string bytes = GlanceCodec::encode(record);
        // The value is the last key of a metric, so the closing brace marks its end. Without it,
        // "value":0.3 would also be found in "value":0.30000000000000004 and the rounding would go
        // untested.
        EXPECT_NE(bytes.find(std::string("\"value\":") + c.written + "}"), std::string::npos)
            << c.value << " in " << bytes;
    }
}

TEST(GlanceCodecGolden, TextsAreEscapedAsJsonRequiresAndUnicodeIsWrittenAsIs) {
    const GlanceRecord record(SuiteApp::tamsel, false, GlanceState::running, 5, 3, GlanceLevel::alert,
                              {GlanceMetric("q", "say \"hi\" \xC3\xA9", StateWord::on, GlanceLevel::alert)});
    EXPECT_EQ(GlanceCodec::encode(record),
              "{\"app\":\"tamsel\",\"at\":5,\"contract\":1,\"hosting\":false,\"level\":\"alert\","
              "\"metrics\":[{\"id\":\"q\",\"label\":\"say \\\"hi\\\" \xC3\xA9\",\"level\":\"alert\","
              "\"unit\":\"\",\"value\":\"on\"}],\"state\":\"running\",\"ttl\":3}");
}

// --- encode and decode agree -------------------------------------------------

TEST(GlanceCodecRoundTrip, EncodedRecordsDecodeToThemselves) {
    std::vector<GlanceRecord> records{sampleRecord()};
    // A time before the epoch with a fraction, the shortest ttl and no metrics.
    records.emplace_back(SuiteApp::wendi, false, GlanceState::stopped, -12.75, 3, GlanceLevel::ok,
                         std::vector<GlanceMetric>{});
    // Sits on the upper limits: ttl 60, four metrics, an id of 24 letters, a label of 16 scalars
    // and a unit of 6. The first label is a flag of two four-byte scalars, and the values run from
    // 1e300 down to a single negative hundredth.
    records.emplace_back(
        SuiteApp::fulbo, true, GlanceState::running, 1e12, 60, GlanceLevel::alert,
        std::vector<GlanceMetric>{
            GlanceMetric("a", "\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA", 1e300, "\xE2\x82\xAC", GlanceLevel::alert),
            GlanceMetric("b-2", "sixteen scalars!", -0.01, "123456", GlanceLevel::notice),
            GlanceMetric("c", "Off", StateWord::off, GlanceLevel::ok),
            GlanceMetric("abcdefghijklmnopqrstuvwx", "None", StateWord::none, GlanceLevel::ok)});
    // Takes the words from allCases, so a word added there is covered without touching this test.
    for (const StateWord word : allCases<StateWord>()) {
        records.emplace_back(SuiteApp::kesmar, false, GlanceState::running, 3, 10, GlanceLevel::ok,
                             std::vector<GlanceMetric>{GlanceMetric("w", "Word", word, GlanceLevel::ok)});
    }
    for (const GlanceRecord& record : records) {
        const std::string bytes = GlanceCodec::encode(record);
        // The decoder demands that the file name fit the app, so the name is derived from each
        // record. Comparing whole results covers the fields and the valid outcome in one step.
        EXPECT_EQ(GlanceCodec::decode(bytes, glanceFileName(record.app)), GlanceReadResult::valid(record)) << bytes;
    }
}

// Rounding happens on the way out, so a round trip is not exact for every value: 0.1 + 0.2 is a
// different double from 0.3, is written as 0.3 and is read back as the latter.
TEST(GlanceCodecRoundTrip, NumbersComeBackRounded) {
    GlanceRecord record = sampleRecord();
    record.metrics[0].value = MetricValue::number(0.1 + 0.2);
    const auto result = GlanceCodec::decode(GlanceCodec::encode(record), "brenlix.json");
    ASSERT_TRUE(result.isValid());
    EXPECT_EQ(result.record()->metrics[0].value, MetricValue::number(0.3));
}

// A higher contract can be written, but reading it gives a skipped result that holds only the
// number. This is neither valid nor invalid, and it is why such a record has no place in the round
// trips above.
TEST(GlanceCodecRoundTrip, ContractAboveOneIsWrittenAndSkippedByReaders) {
    GlanceRecord record = sampleRecord();
    record.contract = 7;
    const std::string bytes = GlanceCodec::encode(record);
    EXPECT_NE(bytes.find("\"contract\":7"), std::string::npos);
    EXPECT_EQ(GlanceCodec::decode(bytes, "brenlix.json"), GlanceReadResult::skipped(7));
}

// --- decoding: every rule, as a table of mutations of a valid file -------------

struct DecodeCase {
    // Goes into the failure message, the one way to tell which row of a table failed.
    const char* name;
    // Edits the parsed document in place. The result is dumped to text before decoding, so the
    // decoder meets 1.0 and 1 as they would stand in a file.
    std::function<void(json&)> change;
    std::string expectedReason;  // "" = valid
};

// Decodes each row under the fixed name "brenlix.json", so a row that changes the app to another
// known one runs into the file name rule. The checks do not stop the loop, and one bad row does
// not hide those after it.
void runDecodeCases(const std::vector<DecodeCase>& cases) {
    for (const DecodeCase& c : cases) {
        // A new copy per row keeps one mutation from leaking into the next.
        json document = sampleDocument();
        c.change(document);
        const std::string bytes = text(document);
        const GlanceReadResult result = GlanceCodec::decode(bytes, "brenlix.json");
        if (c.expectedReason.empty()) {
            EXPECT_TRUE(result.isValid()) << c.name << ": " << result.reason().value_or("") << " for " << bytes;
        } else {
            // Compares the full reason, so a row fails if the file is refused for some other rule
            // than the one it breaks.
            EXPECT_EQ(result, GlanceReadResult::invalid(c.expectedReason)) << c.name << " for " << bytes;
        }
    }
}

// Returns a reference into the document, so assigning to it replaces the whole metric. On a
// mutable array, an index past the end makes the JSON library fill the gap with nulls instead of
// failing, so keep the index within the three sample metrics.
json& metric(json& document, std::size_t index = 0) {
    return document["metrics"][index];
}

TEST(GlanceCodecDecode, TopLevelRules) {
    // Integers are judged by value and not by spelling: contract 1.0 and ttl 60.0 pass, 1.5 does
    // not, and true or "1" never counts as a number. A ttl with a fraction has its own reason,
    // "ttl: integer", while a missing, mistyped or outsized one gives "ttl: 3-60". The row with
    // 2^63 is one past the largest int64, where converting the double straight to an integer would
    // be undefined, so the range has to be tested before any conversion.
    runDecodeCases({
        {"sample", [](json&) {}, ""},
        {"contract 1.0", [](json& d) { d["contract"] = 1.0; }, ""},
        {"contract 0", [](json& d) { d["contract"] = 0; }, "contract: integer >= 1"},
        {"contract -1", [](json& d) { d["contract"] = -1; }, "contract: integer >= 1"},
        {"contract text", [](json& d) { d["contract"] = "1"; }, "contract: integer >= 1"},
        {"contract true", [](json& d) { d["contract"] = true; }, "contract: integer >= 1"},
        {"contract 1.5", [](json& d) { d["contract"] = 1.5; }, "contract: integer >= 1"},
        {"contract 1e15", [](json& d) { d["contract"] = 1e15; }, "contract: integer >= 1"},
        {"contract null", [](json& d) { d["contract"] = nullptr; }, "contract: integer >= 1"},
        {"contract absent", [](json& d) { d.erase("contract"); }, "contract: integer >= 1"},
        {"app of another catalog app", [](json& d) { d["app"] = "kesmar"; }, "app equals file name"},
        {"app capitalised", [](json& d) { d["app"] = "Brenlix"; }, "app: catalog id"},
        {"app unknown", [](json& d) { d["app"] = "nobody"; }, "app: catalog id"},
        {"app number", [](json& d) { d["app"] = 0; }, "app: catalog id"},
        {"app absent", [](json& d) { d.erase("app"); }, "app: catalog id"},
        {"hosting 1", [](json& d) { d["hosting"] = 1; }, "hosting: boolean"},
        {"hosting text", [](json& d) { d["hosting"] = "true"; }, "hosting: boolean"},
        {"hosting absent", [](json& d) { d.erase("hosting"); }, "hosting: boolean"},
        {"hosting false", [](json& d) { d["hosting"] = false; }, ""},
        {"state capitalised", [](json& d) { d["state"] = "Running"; }, "state"},
        {"state number", [](json& d) { d["state"] = 1; }, "state"},
        {"state absent", [](json& d) { d.erase("state"); }, "state"},
        {"state stopped", [](json& d) { d["state"] = "stopped"; }, ""},
        {"at text", [](json& d) { d["at"] = "1700000000"; }, "at: required number"},
        {"at true", [](json& d) { d["at"] = true; }, "at: required number"},
        {"at null", [](json& d) { d["at"] = nullptr; }, "at: required number"},
        {"at absent", [](json& d) { d.erase("at"); }, "at: required number"},
        {"at negative fraction", [](json& d) { d["at"] = -0.5; }, ""},
        {"ttl 10.5", [](json& d) { d["ttl"] = 10.5; }, "ttl: integer"},
        {"ttl text", [](json& d) { d["ttl"] = "10"; }, "ttl: 3-60"},
        {"ttl true", [](json& d) { d["ttl"] = true; }, "ttl: 3-60"},
        {"ttl absent", [](json& d) { d.erase("ttl"); }, "ttl: 3-60"},
        {"ttl 2", [](json& d) { d["ttl"] = 2; }, "ttl: 3-60"},
        {"ttl 3", [](json& d) { d["ttl"] = 3; }, ""},
        {"ttl 60", [](json& d) { d["ttl"] = 60; }, ""},
        {"ttl 60.0", [](json& d) { d["ttl"] = 60.0; }, ""},
        {"ttl 61", [](json& d) { d["ttl"] = 61; }, "ttl: 3-60"},
        {"ttl 100", [](json& d) { d["ttl"] = 100; }, "ttl: 3-60"},
        {"ttl -0.0", [](json& d) { d["ttl"] = -0.0; }, "ttl: 3-60"},
        {"ttl 1e300", [](json& d) { d["ttl"] = 1e300; }, "ttl: 3-60"},
        {"ttl -1e300", [](json& d) { d["ttl"] = -1e300; }, "ttl: 3-60"},
        {"ttl 2^63", [](json& d) { d["ttl"] = 9223372036854775808.0; }, "ttl: 3-60"},
        {"ttl int64 max", [](json& d) { d["ttl"] = std::numeric_limits<std::int64_t>::max(); }, "ttl: 3-60"},
        {"ttl int64 min", [](json& d) { d["ttl"] = std::numeric_limits<std::int64_t>::min(); }, "ttl: 3-60"},
        {"ttl uint64 max", [](json& d) { d["ttl"] = std::numeric_limits<std::uint64_t>::max(); }, "ttl: 3-60"},
        {"ttl 100 after a metric type error",
         [](json& d) {
             // Types are read through the whole file before ranges are checked. A ttl of 100 is a
             // proper integer, so reading goes on to the label, whose wrong type is reported
             // first.
             d["ttl"] = 100;
             metric(d)["label"] = 5;
         },
         "label: 1-16 scalars"},
        {"ttl 10.5 before a metric type error",
         [](json& d) {
             // A fraction already fails while the ttl is being read, and the ttl is read before
             // the metrics, so this time the label is not reached.
             d["ttl"] = 10.5;
             metric(d)["label"] = 5;
         },
         "ttl: integer"},
        {"level unknown", [](json& d) { d["level"] = "warn"; }, "level"},
        {"level absent", [](json& d) { d.erase("level"); }, "level"},
        {"metrics empty", [](json& d) { d["metrics"] = json::array(); }, ""},
        {"metrics absent", [](json& d) { d.erase("metrics"); }, "metrics: 0-4"},
        {"metrics object", [](json& d) { d["metrics"] = json::object(); }, "metrics: 0-4"},
        {"metrics null", [](json& d) { d["metrics"] = nullptr; }, "metrics: 0-4"},
        {"four metrics",
         [](json& d) {
             // The sample has three metrics, so one more makes four, the most allowed. The new id
             // differs from the others to keep the uniqueness rule out of it.
             d["metrics"].push_back(json{{"id", "four"}, {"label", "4"}, {"level", "ok"}, {"unit", ""}, {"value", 4}});
         },
         ""},
        {"five metrics",
         [](json& d) {
             // Three and two make five. Both additions are valid and have their own ids, which
             // leaves the count as the only rule broken.
             for (const char* id : {"four", "five"}) {
                 d["metrics"].push_back(json{{"id", id}, {"label", "x"}, {"level", "ok"}, {"unit", ""}, {"value", 1}});
             }
         },
         "metrics: 0-4"},
        {"five non-objects",
         [](json& d) {
             // None of the entries is an object, yet the count is what gets reported: it is
             // checked before the entries are looked at.
             d["metrics"] = json::array({1, 2, 3, 4, 5});
         },
         "metrics: 0-4"},
        {"unknown keys at both levels",
         [](json& d) {
             // Keys the decoder does not know are passed over whatever they hold, at the top level
             // and inside a metric, so a writer can add some without its file being refused.
             d["extra"] = json::object({{"nested", json::array({1, "two"})}});
             metric(d)["hint"] = "ignored";
         },
         ""},
        {"earlier rule wins: app and hosting",
         [](json& d) {
             // Both keys are wrong by themselves, and app is examined before hosting.
             d["app"] = "nobody";
             d["hosting"] = 1;
         },
         "app: catalog id"},
    });
}

// A missing text and one of the wrong type get the same reason as one of the wrong length, so
// readers of these reasons cannot tell the cases apart.
TEST(GlanceCodecDecode, MetricRules) {
    // The type of the value picks its rule: a text must be one of the state words, and anything
    // else must be a number. Two decimals are judged with some tolerance, since
    // 0.30000000000000004 passes and 0.125 does not. The test needs a hundred times the value:
    // 1e300 still fits a double, but 1e307 becomes 1e309, overflows and is refused under the
    // decimals rule.
    runDecodeCases({
        {"metric number", [](json& d) { metric(d) = 3; }, "metric: an object"},
        {"metric array", [](json& d) { metric(d) = json::array(); }, "metric: an object"},
        {"metric null", [](json& d) { metric(d) = nullptr; }, "metric: an object"},
        {"id absent", [](json& d) { metric(d).erase("id"); }, "metric id length"},
        {"id number", [](json& d) { metric(d)["id"] = 1; }, "metric id length"},
        {"id empty", [](json& d) { metric(d)["id"] = ""; }, "metric id length"},
        {"id 24 letters", [](json& d) { metric(d)["id"] = std::string(24, 'a'); }, ""},
        {"id 25 letters", [](json& d) { metric(d)["id"] = std::string(25, 'a'); }, "metric id length"},
        {"id upper case", [](json& d) { metric(d)["id"] = "CPU"; }, "metric id charset"},
        {"id underscore", [](json& d) { metric(d)["id"] = "c_u"; }, "metric id charset"},
        {"id space", [](json& d) { metric(d)["id"] = "c u"; }, "metric id charset"},
        {"id non-ASCII letter", [](json& d) { metric(d)["id"] = "cp\xC3\xBC"; }, "metric id charset"},
        {"id digits and dash", [](json& d) { metric(d)["id"] = "disk-0"; }, ""},
        {"label absent", [](json& d) { metric(d).erase("label"); }, "label: 1-16 scalars"},
        {"label number", [](json& d) { metric(d)["label"] = 5; }, "label: 1-16 scalars"},
        {"label empty", [](json& d) { metric(d)["label"] = ""; }, "label: 1-16 scalars"},
        {"label 16 scalars", [](json& d) { metric(d)["label"] = std::string(16, 'x'); }, ""},
        {"label 17 scalars", [](json& d) { metric(d)["label"] = std::string(17, 'x'); }, "label: 1-16 scalars"},
        {"label 16 two-byte scalars",
         [](json& d) {
             // Sixteen scalars of two bytes each take 32 bytes, so a limit counted in bytes would
             // refuse this label. The flag rows below show that scalars are counted and not
             // visible characters: a flag is two scalars, so 14 letters and a flag make 16 and
             // pass, while 15 letters and a flag make 17.
             std::string label;
             for (int i = 0; i < 16; ++i) label += "\xC3\xA9";
             metric(d)["label"] = label;
         },
         ""},
        {"label flag counts two scalars (16)",
         [](json& d) { metric(d)["label"] = std::string(14, 'x') + "\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA"; }, ""},
        {"label flag counts two scalars (17)",
         [](json& d) { metric(d)["label"] = std::string(15, 'x') + "\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA"; },
         "label: 1-16 scalars"},
        {"label slash", [](json& d) { metric(d)["label"] = "read/write"; }, "label: no / or \\"},
        {"label backslash", [](json& d) { metric(d)["label"] = "a\\b"; }, "label: no / or \\"},
        {"label tab", [](json& d) { metric(d)["label"] = "a\tb"; }, "label: no control characters"},
        {"label NUL", [](json& d) { metric(d)["label"] = std::string("a\0b", 3); }, "label: no control characters"},
        {"label DEL", [](json& d) { metric(d)["label"] = "a\x7F"; }, "label: no control characters"},
        {"label C1 control", [](json& d) { metric(d)["label"] = "a\xC2\x85"; }, "label: no control characters"},
        {"label U+200F", [](json& d) { metric(d)["label"] = "a\xE2\x80\x8F"; }, "label: no bidi formatting"},
        {"label U+061C",
         [](json& d) {
             // The literal is split because a hex escape swallows all hex digits that follow it,
             // and "a" is one. Joined up, the last byte and the letter would be read as a single
             // oversized escape.
             metric(d)["label"] =
                 "\xD8\x9C"
                 "a";
         },
         "label: no bidi formatting"},
        {"label U+202E", [](json& d) { metric(d)["label"] = "\xE2\x80\xAE"; }, "label: no bidi formatting"},
        {"label U+2069", [](json& d) { metric(d)["label"] = "\xE2\x81\xA9"; }, "label: no bidi formatting"},
        {"label zero-width joiner is allowed",
         [](json& d) {
             // Split for the same reason, as "b" is a hex digit too. The joiner U+200D comes
             // directly before U+200E and U+200F, which are refused, so this row guards the lower
             // edge of that range.
             metric(d)["label"] =
                 "a\xE2\x80\x8D"
                 "b";
         },
         ""},
        {"label first offending scalar wins", [](json& d) { metric(d)["label"] = "\xE2\x80\x8F\t/"; },
         "label: no bidi formatting"},
        {"unit absent", [](json& d) { metric(d).erase("unit"); }, "unit: 0-6 scalars"},
        {"unit null", [](json& d) { metric(d)["unit"] = nullptr; }, "unit: 0-6 scalars"},
        {"unit empty", [](json& d) { metric(d)["unit"] = ""; }, ""},
        {"unit 6 scalars", [](json& d) { metric(d)["unit"] = "abcdef"; }, ""},
        {"unit 7 scalars", [](json& d) { metric(d)["unit"] = "abcdefg"; }, "unit: 0-6 scalars"},
        {"unit slash", [](json& d) { metric(d)["unit"] = "MB/s"; }, "unit: no / or \\"},
        {"unit newline", [](json& d) { metric(d)["unit"] = "\n"; }, "unit: no control characters"},
        {"unit U+2066", [](json& d) { metric(d)["unit"] = "\xE2\x81\xA6"; }, "unit: no bidi formatting"},
        {"label checked before unit",
         [](json& d) {
             // Two rules of one metric are broken, and the label is checked before the unit.
             metric(d)["label"] = "";
             metric(d)["unit"] = "/";
         },
         "label: 1-16 scalars"},
        {"metric level absent", [](json& d) { metric(d).erase("level"); }, "level"},
        {"metric level unknown", [](json& d) { metric(d)["level"] = "Alert"; }, "level"},
        {"metric level number", [](json& d) { metric(d)["level"] = 2; }, "level"},
        {"value state word", [](json& d) { metric(d)["value"] = "on"; }, ""},
        {"value capitalised word", [](json& d) { metric(d)["value"] = "On"; }, "value: closed state-word list"},
        {"value unknown word", [](json& d) { metric(d)["value"] = "unknown"; }, "value: closed state-word list"},
        {"value empty text", [](json& d) { metric(d)["value"] = ""; }, "value: closed state-word list"},
        {"value absent", [](json& d) { metric(d).erase("value"); }, "value: finite number"},
        {"value null", [](json& d) { metric(d)["value"] = nullptr; }, "value: finite number"},
        {"value false", [](json& d) { metric(d)["value"] = false; }, "value: finite number"},
        {"value array", [](json& d) { metric(d)["value"] = json::array({1}); }, "value: finite number"},
        {"value 0.125", [](json& d) { metric(d)["value"] = 0.125; }, "value: at most 2 decimals"},
        {"value 0.30000000000000004", [](json& d) { metric(d)["value"] = 0.1 + 0.2; }, ""},
        {"value 42", [](json& d) { metric(d)["value"] = 42; }, ""},
        {"value -7.25", [](json& d) { metric(d)["value"] = -7.25; }, ""},
        {"value 1e300", [](json& d) { metric(d)["value"] = 1e300; }, ""},
        {"value 1e307 (hundredfold overflows)", [](json& d) { metric(d)["value"] = 1e307; },
         "value: at most 2 decimals"},
        {"ids unique", [](json& d) { metric(d, 1)["id"] = "mem"; }, "metric ids unique"},
        {"a bad metric before a duplicate id",
         [](json& d) {
             // Uniqueness is checked as the metrics are gone through, not in a pass at the end.
             // The repeated id of the second metric is therefore met before the bad characters in
             // the third.
             metric(d, 1)["id"] = "mem";
             metric(d, 2)["id"] = "BAD";
         },
         "metric ids unique"},
        {"type error in a later metric before a rule of an earlier one",
         [](json& d) {
             // Bad characters break a rule, while a number as unit is a type error. All metrics
             // are read for their types before the rules are applied, so the third metric is
             // reported ahead of the first.
             metric(d, 0)["id"] = "BAD";
             metric(d, 2)["unit"] = 3;
         },
         "unit: 0-6 scalars"},
    });
}

// Covers what a parsed document cannot express: sizes, broken syntax, stray bytes and texts that
// are no record at all.
TEST(GlanceCodecDecode, RawTexts) {
    const std::string valid = text(sampleDocument());
    struct Case {
        const char* name;
        std::string bytes;
        GlanceReadResult expected;
    };
    std::string padded = valid;
    // Trailing spaces are legal JSON, so the record stays valid while it grows to exactly the size
    // limit. This works as long as the sample is shorter than 2048 bytes; resize would cut a
    // longer one short.
    padded.resize(2048, ' ');
    // One space more is over the limit, although the record in it is still good.
    std::string overlong = padded + " ";
    // Breaks the size limit and the syntax together; the size reason shows that the length is
    // tested before parsing.
    std::string garbage(2049, '{');
    // Single values such as 42 or null give the reason "JSON" although they are well-formed, while
    // an array gets as far as "an object". The contract comes first within an object: at 2 or more
    // the file is skipped, even if its other keys are missing or wrong. Contracts count as
    // integers up to 999999999999999, one below 1e15. A number too large for a double, 1e400,
    // fails as JSON and is not read as infinity.
    const std::vector<Case> cases{
        {"exactly 2048 bytes", padded, GlanceCodec::decode(valid, "brenlix.json")},
        {"2049 bytes of a valid record", overlong, GlanceReadResult::invalid("size: at most 2,048 bytes")},
        {"2049 bytes of garbage", garbage, GlanceReadResult::invalid("size: at most 2,048 bytes")},
        {"empty", "", GlanceReadResult::invalid("JSON")},
        {"bare number", "42", GlanceReadResult::invalid("JSON")},
        {"bare text", "\"brenlix\"", GlanceReadResult::invalid("JSON")},
        {"null", "null", GlanceReadResult::invalid("JSON")},
        {"true", "true", GlanceReadResult::invalid("JSON")},
        {"bad syntax", "{\"app\":", GlanceReadResult::invalid("JSON")},
        {"trailing garbage", valid + "x", GlanceReadResult::invalid("JSON")},
        {"two objects", valid + valid, GlanceReadResult::invalid("JSON")},
        {"comment", "/* x */" + valid, GlanceReadResult::invalid("JSON")},
        {"invalid UTF-8 in a string", "{\"app\":\"bren\xFFlix\"}", GlanceReadResult::invalid("JSON")},
        {"lone surrogate escape", "{\"app\":\"\\ud800\"}", GlanceReadResult::invalid("JSON")},
        {"number beyond double range", "{\"contract\":1,\"at\":1e400}", GlanceReadResult::invalid("JSON")},
        {"top-level array", "[]", GlanceReadResult::invalid("an object")},
        {"top-level array of a record", "[" + valid + "]", GlanceReadResult::invalid("an object")},
        {"empty object", "{}", GlanceReadResult::invalid("contract: integer >= 1")},
        {"contract 2 and nothing else", "{\"contract\":2}", GlanceReadResult::skipped(2)},
        {"contract 2.0 with bad keys", "{\"contract\":2.0,\"app\":5,\"ttl\":\"x\"}", GlanceReadResult::skipped(2)},
        {"contract just below 1e15", "{\"contract\":999999999999999}", GlanceReadResult::skipped(999999999999999)},
        {"deep nesting", std::string(1000, '[') + std::string(1000, ']'), GlanceReadResult::invalid("an object")},
        {"whitespace around", "  \n" + valid + "\n", GlanceCodec::decode(valid, "brenlix.json")},
    };
    // Two rows take their expected result from decoding the plain sample, so they only show that
    // the padding makes no difference.
    for (const Case& c : cases) {
        EXPECT_EQ(GlanceCodec::decode(c.bytes, "brenlix.json"), c.expected) << c.name;
    }
    // Closes the gap left by those rows, which would also match if both texts were refused for the
    // same reason.
    EXPECT_TRUE(GlanceCodec::decode(padded, "brenlix.json").isValid());
}

// The name is compared as a whole and by case. A folder in front, a missing extension or an empty
// name is refused like the name of another app.
TEST(GlanceCodecDecode, FileNameMustMatchExactly) {
    const std::string valid = text(sampleDocument());
    EXPECT_TRUE(GlanceCodec::decode(valid, "brenlix.json").isValid());
    for (const char* name : {"kesmar.json", "Brenlix.json", "brenlix.JSON", "brenlix", "glances/brenlix.json", ""}) {
        EXPECT_EQ(GlanceCodec::decode(valid, name), GlanceReadResult::invalid("app equals file name")) << name;
    }
}

// The tables only ask whether a good file is valid; this compares what was read from it, field by
// field through equality.
TEST(GlanceCodecDecode, DecodedRecordHoldsTheFileValues) {
    const auto result = GlanceCodec::decode(text(sampleDocument()), "brenlix.json");
    ASSERT_TRUE(result.isValid());
    EXPECT_EQ(*result.record(), sampleRecord());
}

// --- encoding: every record and metric rule -------------------------------------

struct EncodeCase {
    const char* name;
    // Works on the record itself, which can hold what a JSON file cannot: NaN, infinity and texts
    // that are not valid UTF-8.
    std::function<void(GlanceRecord&)> change;
    std::string expectedReason;  // "" = encodes
};

// The encoder applies the decoder's limits and gives the same reasons, so it does not write a file
// that a reader would turn down for one of them.
TEST(GlanceCodecEncode, RefusesRecordsThatBreakARule) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // The return type has to be spelled out. Left to deduction, the lambda would return a copy of
    // the metric and the mutations would be lost, leaving the record as valid as before.
    const auto first = [](GlanceRecord& r) -> GlanceMetric& { return r.metrics[0]; };
    // Invalid UTF-8 has no reason of its own: in an id it counts as a wrong character, in a label
    // as a control character. The largest finite double passes the finite check but overflows when
    // multiplied by a hundred, so it falls to the decimals rule.
    const std::vector<EncodeCase> cases{
        {"sample", [](GlanceRecord&) {}, ""},
        {"contract 0", [](GlanceRecord& r) { r.contract = 0; }, "contract: integer >= 1"},
        {"contract -5", [](GlanceRecord& r) { r.contract = -5; }, "contract: integer >= 1"},
        {"contract 2", [](GlanceRecord& r) { r.contract = 2; }, ""},
        {"ttl 2", [](GlanceRecord& r) { r.ttl = 2; }, "ttl: 3-60"},
        {"ttl 3", [](GlanceRecord& r) { r.ttl = 3; }, ""},
        {"ttl 60", [](GlanceRecord& r) { r.ttl = 60; }, ""},
        {"ttl 61", [](GlanceRecord& r) { r.ttl = 61; }, "ttl: 3-60"},
        {"ttl int64 min", [](GlanceRecord& r) { r.ttl = std::numeric_limits<std::int64_t>::min(); }, "ttl: 3-60"},
        {"ttl int64 max", [](GlanceRecord& r) { r.ttl = std::numeric_limits<std::int64_t>::max(); }, "ttl: 3-60"},
        {"at NaN", [nan](GlanceRecord& r) { r.at = nan; }, "at: required number"},
        {"at infinite", [inf](GlanceRecord& r) { r.at = -inf; }, "at: required number"},
        {"contract before ttl",
         [](GlanceRecord& r) {
             // This row and the next two fix the order of the checks: contract, then ttl, then at,
             // then the metrics.
             r.contract = 0;
             r.ttl = 0;
         },
         "contract: integer >= 1"},
        {"ttl before at",
         [nan](GlanceRecord& r) {
             r.ttl = 0;
             r.at = nan;
         },
         "ttl: 3-60"},
        {"at before metrics",
         [nan](GlanceRecord& r) {
             r.at = nan;
             // Adds two copies of the first metric, so the count and the ids are wrong as well,
             // and the time must still be reported first.
             r.metrics.resize(5, r.metrics[0]);
         },
         "at: required number"},
        {"five metrics",
         [](GlanceRecord& r) {
             // Both have new ids, so that only the count is wrong.
             r.metrics.push_back(GlanceMetric("d", "D", 1, "", GlanceLevel::ok));
             r.metrics.push_back(GlanceMetric("e", "E", 1, "", GlanceLevel::ok));
         },
         "metrics: 0-4"},
        {"no metrics", [](GlanceRecord& r) { r.metrics.clear(); }, ""},
        {"id empty", [first](GlanceRecord& r) { first(r).id = ""; }, "metric id length"},
        {"id 25", [first](GlanceRecord& r) { first(r).id = std::string(25, 'z'); }, "metric id length"},
        {"id upper case", [first](GlanceRecord& r) { first(r).id = "CPU"; }, "metric id charset"},
        {"id invalid UTF-8", [first](GlanceRecord& r) { first(r).id = "a\xFF"; }, "metric id charset"},
        {"label empty", [first](GlanceRecord& r) { first(r).label = ""; }, "label: 1-16 scalars"},
        {"label 17", [first](GlanceRecord& r) { first(r).label = std::string(17, 'L'); }, "label: 1-16 scalars"},
        {"label slash", [first](GlanceRecord& r) { first(r).label = "a/b"; }, "label: no / or \\"},
        {"label control", [first](GlanceRecord& r) { first(r).label = "a\rb"; }, "label: no control characters"},
        {"label bidi", [first](GlanceRecord& r) { first(r).label = "a\xE2\x80\x8E"; }, "label: no bidi formatting"},
        {"label invalid UTF-8", [first](GlanceRecord& r) { first(r).label = "Mem\xC3"; },
         "label: no control characters"},
        {"unit 7", [first](GlanceRecord& r) { first(r).unit = "GBGBGBG"; }, "unit: 0-6 scalars"},
        {"unit backslash", [first](GlanceRecord& r) { first(r).unit = "\\"; }, "unit: no / or \\"},
        {"unit control", [first](GlanceRecord& r) { first(r).unit = "\x1B"; }, "unit: no control characters"},
        {"unit bidi", [first](GlanceRecord& r) { first(r).unit = "\xE2\x80\xAA"; }, "unit: no bidi formatting"},
        {"value NaN", [first, nan](GlanceRecord& r) { first(r).value = MetricValue::number(nan); },
         "value: finite number"},
        {"value infinite", [first, inf](GlanceRecord& r) { first(r).value = MetricValue::number(inf); },
         "value: finite number"},
        {"value 0.125", [first](GlanceRecord& r) { first(r).value = MetricValue::number(0.125); },
         "value: at most 2 decimals"},
        {"value 0.1 + 0.2", [first](GlanceRecord& r) { first(r).value = MetricValue::number(0.1 + 0.2); }, ""},
        {"value largest finite",
         [first](GlanceRecord& r) { first(r).value = MetricValue::number(std::numeric_limits<double>::max()); },
         "value: at most 2 decimals"},
        {"value state word",
         [first](GlanceRecord& r) { first(r) = GlanceMetric("mem", "M", StateWord::error, GlanceLevel::alert); }, ""},
        {"duplicate id", [](GlanceRecord& r) { r.metrics[2].id = "mem"; }, "metric ids unique"},
        {"metric rule before a later duplicate",
         [](GlanceRecord& r) {
             // The second metric fails before the third is compared with the ids seen so far, the
             // same walk through the metrics as when decoding.
             r.metrics[1].label = "";
             r.metrics[2].id = "mem";
         },
         "label: 1-16 scalars"},
    };
    // Asks both entry points about the same record: problem() has to name the reason, and encode()
    // has to act on it.
    for (const EncodeCase& c : cases) {
        GlanceRecord record = sampleRecord();
        c.change(record);
        // An empty reason in the table stands for no problem, which problem() expresses as nullopt
        // and not as an empty text.
        EXPECT_EQ(GlanceCodec::problem(record),
                  c.expectedReason.empty() ? std::nullopt : std::optional(c.expectedReason))
            << c.name;
        if (c.expectedReason.empty()) {
            EXPECT_NO_THROW(GlanceCodec::encode(record)) << c.name;
        } else {
            // Caught by hand and not with EXPECT_THROW, because the error is examined as well as
            // its type.
            try {
                GlanceCodec::encode(record);
                // Reached only if encode() returned, which for such a record is the failure.
                ADD_FAILURE() << c.name << ": encoded";
            } catch (const GlanceValidationError& error) {
                EXPECT_EQ(error, GlanceValidationError(c.expectedReason)) << c.name;
                // what() must be the bare reason with nothing put before it.
                EXPECT_STREQ(error.what(), c.expectedReason.c_str()) << c.name;
            }
        }
    }
}

// The tables spell this reason as an escaped literal, where a doubled backslash is easily
// overlooked. Here it is counted out: "unit: no / or " has 14 characters, and one backslash makes
// 15. The last two arguments are the least and greatest number of scalars.
TEST(GlanceCodecEncode, BackslashReasonEndsWithOneBackslash) {
    const auto reason = GlanceCodec::textProblem("a\\", "unit", 0, 6);
    ASSERT_TRUE(reason);
    EXPECT_EQ(*reason, std::string("unit: no / or ") + '\\');
    EXPECT_EQ(reason->size(), 15u);
    EXPECT_EQ(reason->back(), '\\');
    EXPECT_NE((*reason)[reason->size() - 2], '\\');
}

// In a record the level is an enumerator, so there is no word that could be wrong; the "level"
// reason for a metric arises only when reading a file.
TEST(GlanceCodecEncode, MetricLevelIsNotChecked) {
    for (const GlanceLevel level : allCases<GlanceLevel>()) {
        EXPECT_EQ(GlanceCodec::problem(GlanceMetric("a", "A", 1, "", level)), std::nullopt);
    }
}

// --- readers, values and records -------------------------------------------------

TEST(GlanceCodecReaders, StrictReaders) {
    // The checks below go by position: 0 to 5 are numbers, 6 and 7 booleans, 8 a text, 9 null and
    // 10 zero. Add new values at the end.
    const json values = json::parse(R"([1, 1.0, 1.5, 1e15, 999999999999999, -3, true, false, "1", null, 0])");
    // Hands out pointers into the array because the readers take one, with nullptr for a key that
    // is absent. The index must stay within the array, since a constant JSON array does not check
    // it.
    const auto at = [&](std::size_t i) { return &values[i]; };
    EXPECT_EQ(GlanceCodec::integer(at(0)), 1);
    // Written as 1.0, yet whole, so it is an integer.
    EXPECT_EQ(GlanceCodec::integer(at(1)), 1);
    EXPECT_EQ(GlanceCodec::integer(at(2)), std::nullopt);
    // The bound is exclusive: 1e15 is refused, and the number one below it is accepted.
    EXPECT_EQ(GlanceCodec::integer(at(3)), std::nullopt);
    EXPECT_EQ(GlanceCodec::integer(at(4)), 999999999999999);
    // Negative numbers are fine for the reader; the lower limits belong to the contract and ttl
    // rules.
    EXPECT_EQ(GlanceCodec::integer(at(5)), -3);
    EXPECT_EQ(GlanceCodec::integer(at(6)), std::nullopt);
    EXPECT_EQ(GlanceCodec::integer(at(8)), std::nullopt);
    EXPECT_EQ(GlanceCodec::integer(nullptr), std::nullopt);
    EXPECT_EQ(GlanceCodec::boolean(at(6)), true);
    EXPECT_EQ(GlanceCodec::boolean(at(7)), false);
    // Neither 1 nor 0 passes for a boolean, just as true does not pass for a number.
    EXPECT_EQ(GlanceCodec::boolean(at(0)), std::nullopt);
    EXPECT_EQ(GlanceCodec::boolean(at(10)), std::nullopt);
    EXPECT_EQ(GlanceCodec::boolean(at(8)), std::nullopt);
    EXPECT_EQ(GlanceCodec::number(at(2)), 1.5);
    EXPECT_EQ(GlanceCodec::number(at(6)), std::nullopt);
    // A null in the file and an absent key, on the next line, both read as nothing.
    EXPECT_EQ(GlanceCodec::number(at(9)), std::nullopt);
    EXPECT_EQ(GlanceCodec::number(nullptr), std::nullopt);
}

// These words are what stands in the files, so changing one breaks the reading of records already
// written. The list fixes their order as well.
TEST(GlanceValues, EnumerationsAndTheirWords) {
    const std::vector<std::string> words{"on",      "off", "active",  "idle",  "paused", "blocked",
                                         "allowed", "ok",  "warning", "error", "none"};
    const auto all = allCases<StateWord>();
    // Has to stop the test if it fails, as the loop indexes both lists with the same counter.
    ASSERT_EQ(all.size(), words.size());
    for (std::size_t i = 0; i < words.size(); ++i) {
        EXPECT_EQ(rawValue(all[i]), words[i]);
        // The way back is tested too, so two words cannot lead to the same enumerator unnoticed.
        EXPECT_EQ(fromRawValue<StateWord>(words[i]), all[i]);
    }
    EXPECT_EQ(fromRawValue<StateWord>("On"), std::nullopt);
    // The levels are compared as ordered values, so the order of severity is part of the type.
    EXPECT_LT(GlanceLevel::ok, GlanceLevel::notice);
    EXPECT_LT(GlanceLevel::notice, GlanceLevel::alert);
    EXPECT_EQ(fromRawValue<GlanceLevel>("alert"), GlanceLevel::alert);
    EXPECT_EQ(fromRawValue<GlanceState>("stopped"), GlanceState::stopped);
    EXPECT_EQ(fromRawValue<GlanceState>("Stopped"), std::nullopt);

    // This constructor takes no unit, and the metric must end up with an empty one, since the
    // encoder writes the key in any case.
    const GlanceMetric word("net", "Net", StateWord::paused, GlanceLevel::notice);
    EXPECT_EQ(word.value, MetricValue::state(StateWord::paused));
    EXPECT_EQ(word.unit, "");
    EXPECT_NE(MetricValue::number(1), MetricValue::number(1.01));
    EXPECT_NE(MetricValue::state(StateWord::ok), MetricValue::state(StateWord::on));
}

// A record is fresh while it is running, at most 2 seconds ahead of the reader's clock and no
// older than its ttl.
TEST(GlanceRecordFreshness, Boundaries) {
    const double now = 1000;
    struct Case {
        const char* name;
        GlanceState state;
        double at;
        std::int64_t ttl;
        bool fresh;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Both edges are inclusive. At 1000 with a ttl of 10, a record from 990 is fresh and one from
    // 989.99 is not; one from 1002 is fresh and one from 1002.001 is not. A NaN time must not slip
    // through the comparisons, and a negative ttl never gives a fresh record here. The largest
    // int64 as ttl has to work without overflowing, even for a record a billion seconds old.
    const Case cases[] = {
        {"now", GlanceState::running, now, 10, true},
        {"2 s ahead", GlanceState::running, now + 2, 10, true},
        {"2.001 s ahead", GlanceState::running, now + 2.001, 10, false},
        {"ttl ago", GlanceState::running, now - 10, 10, true},
        {"ttl and a hundredth ago", GlanceState::running, now - 10.01, 10, false},
        {"stopped now", GlanceState::stopped, now, 10, false},
        {"at NaN", GlanceState::running, nan, 10, false},
        {"ttl negative", GlanceState::running, now - 1, -5, false},
        {"ttl huge", GlanceState::running, now - 1e9, std::numeric_limits<std::int64_t>::max(), true},
    };
    for (const Case& c : cases) {
        const GlanceRecord record(SuiteApp::brenlix, false, c.state, c.at, c.ttl, GlanceLevel::ok, {});
        EXPECT_EQ(record.isFresh(now), c.fresh) << c.name;
    }
}

// sameContent() tells a record that was merely written again from one that says something new.
TEST(GlanceRecordSameContent, IgnoresOnlyTheTime) {
    const GlanceRecord base = sampleRecord();
    GlanceRecord later = base;
    later.at += 30;
    EXPECT_TRUE(base.sameContent(later));
    // Plain equality still counts the time, so the two comparisons cannot stand in for each other.
    EXPECT_NE(base, later);
    // One change per row, covering each part of the record and of a metric that these tests use,
    // apart from the time. A new field needs a row here, or leaving it out of the comparison would
    // go unnoticed. The value moves by a single hundredth, the smallest step that is written to a
    // file.
    const std::vector<std::function<void(GlanceRecord&)>> changes{
        [](GlanceRecord& r) { r.contract = 2; },
        [](GlanceRecord& r) { r.app = SuiteApp::kesmar; },
        [](GlanceRecord& r) { r.hosting = false; },
        [](GlanceRecord& r) { r.state = GlanceState::stopped; },
        [](GlanceRecord& r) { r.ttl = 11; },
        [](GlanceRecord& r) { r.level = GlanceLevel::alert; },
        [](GlanceRecord& r) { r.metrics.pop_back(); },
        [](GlanceRecord& r) { r.metrics[0].value = MetricValue::number(12.51); },
        [](GlanceRecord& r) { r.metrics[1].label = "Cpu"; },
        [](GlanceRecord& r) { r.metrics[1].unit = "pct"; },
        [](GlanceRecord& r) { r.metrics[2].level = GlanceLevel::notice; },
        [](GlanceRecord& r) { r.metrics[2].id = "lan"; },
    };
    for (std::size_t i = 0; i < changes.size(); ++i) {
        GlanceRecord changed = base;
        changes[i](changed);
        // The rows have no names, so the message gives the position in the list, counted from 0.
        EXPECT_FALSE(base.sameContent(changed)) << "change " << i;
    }
}

// These are the scalars that labels and units may not contain.
TEST(GlanceCodecBidi, TableHoldsTheTwelveControls) {
    const auto& table = GlanceCodec::bidiFormatting();
    // Together with the twelve different scalars looked up below, the size proves that the table
    // holds nothing else, such as the zero-width joiner that labels may use.
    EXPECT_EQ(table.size(), 12u);
    for (char32_t scalar :
         {0x061Cu, 0x200Eu, 0x200Fu, 0x202Au, 0x202Bu, 0x202Cu, 0x202Du, 0x202Eu, 0x2066u, 0x2067u, 0x2068u, 0x2069u}) {
        // Printed in hex, so a failure shows the scalar in the same form as the list.
        EXPECT_TRUE(table.contains(scalar)) << std::hex << static_cast<unsigned>(scalar);
    }
}

}  // namespace
}  // namespace quorvel::suite
