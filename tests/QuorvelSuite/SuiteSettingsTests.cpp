/*
 * Checks how suite settings travel between JSON text, a SuiteSettings value and the settings file
 * that several processes share. The first tests work in memory: JSONValue parsing and writing,
 * then decode, encode and merged, on which the file tests build. The SuiteSettingsFileTest cases
 * follow the same path through a temporary folder, where a read yields a status beside the
 * settings and a write needs the settings the caller started from. That base decides which fields
 * count as changed, so a writer leaves alone what others have stored meanwhile.
 */
#include "QuorvelSuite/SuiteSettings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Foundation/JsonWriter.h"
#include "QuorvelSuite/SuiteTestSupport.h"
#include "Support/Requirement.h"

namespace {

namespace fs = std::filesystem;
using quorvel::suite::JSONValue;
using quorvel::suite::MetricRef;
using quorvel::suite::SuiteApp;
using quorvel::suite::SuiteFolder;
using quorvel::suite::SuiteSettings;
using quorvel::suite::SuiteSettingsError;
using quorvel::suite::SuiteSettingsRead;
using quorvel::suite::testing::HelperProcess;
using quorvel::suite::testing::readFile;
using quorvel::suite::testing::TemporaryFolder;
using quorvel::suite::testing::writeFile;

// What encode gives for default settings: both flags are written even when false, while the unset
// optional fields leave no key. Keys stand in alphabetical order without spaces, and the tests
// compare this text byte for byte.
const std::string defaultsText = R"({"floatingExpanded":false,"floatingVisible":false})";

// Builds arrays inside one another with an empty one at the core, so depth 2 gives [[]] and the
// text has twice as many characters as levels. Depth 0 gives an empty string, which is not JSON.
std::string nested(std::size_t depth) {
    return std::string(depth, '[') + std::string(depth, ']');
}

// The kind follows from the value, not from the spelling: 1.0 and 1e3 read as the integers 1 and
// 1000. A whole value outside the signed 64-bit range, such as 18446744073709551615, becomes a
// number instead, with the rounding a double brings.
TEST(JSONValue, ReadsEachKindAndKeepsIntegersApartFromNumbers) {
    struct Case {
        const char* text;
        JSONValue expected;
    };
    const std::vector<Case> cases = {
        {"null", JSONValue::null()},
        {"true", JSONValue::boolean(true)},
        {"false", JSONValue::boolean(false)},
        {"0", JSONValue::integer(0)},
        {"-42", JSONValue::integer(-42)},
        {"9223372036854775807", JSONValue::integer(INT64_MAX)},
        {"1.5", JSONValue::number(1.5)},
        {"1.0", JSONValue::integer(1)},
        {"1e3", JSONValue::integer(1000)},
        {"0.1", JSONValue::number(0.1)},
        {"18446744073709551615", JSONValue::number(18446744073709551615.0)},
        {"1e300", JSONValue::number(1e300)},
        {R"("a\/b")", JSONValue::string("a/b")},
        {"[1,true,null]", JSONValue::array({JSONValue::integer(1), JSONValue::boolean(true), JSONValue::null()})},
        {R"({"k":{"n":2.5}})", JSONValue::object({{"k", JSONValue::object({{"n", JSONValue::number(2.5)}})}})},
    };
    for (const Case& c : cases) {
        auto value = JSONValue::parse(c.text);
        // ASSERT leaves the test before the dereference below, since parse gives an empty optional
        // for refused text.
        ASSERT_TRUE(value.has_value()) << c.text;
        EXPECT_EQ(*value, c.expected) << c.text;
    }
    // Equality takes in the kind as well as the value. The table above depends on this, because
    // otherwise a 1.0 read as a number would still match integer(1).
    EXPECT_NE(JSONValue::integer(1), JSONValue::number(1.0));
    EXPECT_NE(JSONValue::boolean(true), JSONValue::integer(1));
}

TEST(JSONValue, RefusesWhatIsNotJsonTooDeepOrNotFinite) {
    // Three limits apply here besides plain syntax. The byte 0xff is not valid UTF-8, 1e400 and
    // -1e999 lie beyond the largest double, and depth counts objects as well as arrays: the object
    // in the last row adds one level to maxDepth arrays and so goes one over.
    const std::vector<std::string> refused = {
        "",
        "{",
        "[1,]",
        "nul",
        "{\"a\":1}x",
        "\"\xff\"",
        "1e400",
        "[-1e999]",
        nested(JSONValue::maxDepth + 1),
        // Far deeper than any stack would survive if it were taken apart recursively.
        nested(200000),
        "{\"a\":" + nested(JSONValue::maxDepth) + "}",
    };
    for (const std::string& text : refused) {
        // The message takes 40 characters at most, since the deepest text is 400000 characters
        // long.
        EXPECT_FALSE(JSONValue::parse(text).has_value()) << text.substr(0, 40);
    }
    // The bound is inclusive: maxDepth levels pass, and one more is refused in the table above.
    EXPECT_TRUE(JSONValue::parse(nested(JSONValue::maxDepth)).has_value());
    // Brackets inside strings are no nesting.
    EXPECT_TRUE(JSONValue::parse("[\"" + std::string(500, '[') + "\\\"\"]").has_value());
}

TEST(JSONValue, EveryValueReadsBackAsItselfAfterWriting) {
    // Values that a careless trip through text would alter: 9007199254740993 is 2^53 + 1, which a
    // double cannot hold, 5e-324 is the smallest positive double, and the escaped NUL would end a
    // C string early.
    const std::vector<std::string> texts = {
        R"({"a":[1,2.5,-0.0,1e-7,123456789.125,9007199254740993],"b":{"c":null,"d":"\u0000/\"x"}})",
        "[1.7976931348623157e308,5e-324,-1e15,4.0,18446744073709551615]",
    };
    for (const std::string& text : texts) {
        auto first = JSONValue::parse(text);
        ASSERT_TRUE(first.has_value()) << text;
        // The comparison is between values, not texts, because writing may spell a value
        // differently: 4.0 reads as the integer 4.
        auto again = JSONValue::parse(quorvel::writeJson(first->toJson()));
        ASSERT_TRUE(again.has_value()) << text;
        EXPECT_EQ(*again, *first) << text;
    }
}

// Takes an optional because no list and an empty list are different settings: an unset one writes
// no menuBarValues key, an empty one writes [].
SuiteSettings withValues(std::optional<std::vector<MetricRef>> values) {
    SuiteSettings settings;
    settings.menuBarValues = std::move(values);
    return settings;
}

// Each file content, what it reads as, and what encoding that gives.
TEST(SuiteSettings, DecodesLenientlyAndWritesEveryKeyBack) {
    struct Case {
        const char* name;
        std::string text;
        SuiteSettings expected;
        std::string encoded;
    };
    // A known key of the wrong type lands in unknown with its raw value and leaves the field at
    // its default. floatingVisible is written in any case, so on encoding the field's false takes
    // the place of the stored 1 under that key.
    SuiteSettings wrongVisible;
    wrongVisible.unknown = {{"floatingVisible", JSONValue::integer(1)}};
    // Coordinates may be integers or numbers in the text; both become doubles, and 10.0 goes out
    // again as 10.
    SuiteSettings point;
    point.floatingTopLeft = SuiteSettings::Point{10.0, 20.5};
    // A point needs exactly two numbers. Since floatingTopLeft stays unset here, no field claims
    // the key on encoding and the raw array comes back out, unlike the flag above.
    SuiteSettings longPoint;
    longPoint.unknown = {
        {"floatingTopLeft", JSONValue::array({JSONValue::integer(1), JSONValue::integer(2), JSONValue::integer(3)})}};
    // One unusable coordinate rejects the pair as a whole, so the 1 is not kept as half a point.
    SuiteSettings textPoint;
    textPoint.unknown = {{"floatingTopLeft", JSONValue::array({JSONValue::integer(1), JSONValue::string("2")})}};
    // A boolean does not pass for 0 or 1 where a position is expected.
    SuiteSettings boolPosition;
    boolPosition.unknown = {{"statusItemPosition", JSONValue::boolean(true)}};
    SuiteSettings position;
    position.statusItemPosition = 12.0;
    // A value that is not an array goes to unknown whole. An array is taken as the list and
    // filtered entry by entry, even if nothing is left of it.
    SuiteSettings textValues;
    textValues.unknown = {{"menuBarValues", JSONValue::string("mem")}};
    // Foreign values keep their nesting and kinds, including an explicit null, which is stored and
    // not treated as a missing key. On encoding they are sorted in among the known fields, so "a"
    // comes before floatingExpanded and "zoom" after floatingVisible.
    SuiteSettings foreign;
    foreign.floatingExpanded = true;
    foreign.unknown = {
        {"a",
         JSONValue::object({{"b", JSONValue::array({JSONValue::integer(1), JSONValue::number(2.5), JSONValue::null(),
                                                    JSONValue::boolean(true), JSONValue::string("x/y")})}})},
        {"n", JSONValue::null()},
        {"theme", JSONValue::string("dark")},
        {"zoom", JSONValue::number(0.1)},
    };

    // Text that does not parse gives plain defaults with nothing salvaged: the cut-short row loses
    // its floatingVisible true. In the filtered list, an unknown app and a metric that is not a
    // string drop out, an empty metric stays, and the extra key is lost. The brenlix and kesmar
    // entries then fill the list, which holds at most two, so the valid fulbo entry is dropped.
    // App names match by case, hence Brenlix is refused.
    const std::vector<Case> cases = {
        {"empty", "", {}, defaultsText},
        {"empty array", "[]", {}, defaultsText},
        {"null", "null", {}, defaultsText},
        {"not JSON", "floatingVisible=true", {}, defaultsText},
        {"cut short", R"({"floatingVisible":true)", {}, defaultsText},
        {"wrong type replaced by the field", R"({"floatingVisible":1})", wrongVisible, defaultsText},
        {"point", R"({"floatingTopLeft":[10,20.5]})", point,
         R"({"floatingExpanded":false,"floatingTopLeft":[10,20.5],"floatingVisible":false})"},
        {"point of three", R"({"floatingTopLeft":[1,2,3]})", longPoint,
         R"({"floatingExpanded":false,"floatingTopLeft":[1,2,3],"floatingVisible":false})"},
        {"point with a string", R"({"floatingTopLeft":[1,"2"]})", textPoint,
         R"({"floatingExpanded":false,"floatingTopLeft":[1,"2"],"floatingVisible":false})"},
        {"boolean position", R"({"statusItemPosition":true})", boolPosition,
         R"({"floatingExpanded":false,"floatingVisible":false,"statusItemPosition":true})"},
        {"integer position", R"({"statusItemPosition":12})", position,
         R"({"floatingExpanded":false,"floatingVisible":false,"statusItemPosition":12})"},
        {"menu bar values filtered",
         R"({"menuBarValues":[{"app":"nope","metric":"x"},{"app":"brenlix","metric":3},)"
         R"({"app":"brenlix","metric":"mem"},{"app":"kesmar","metric":"","extra":1},{"app":"fulbo","metric":"disk"}]})",
         withValues(std::vector<MetricRef>{{SuiteApp::brenlix, "mem"}, {SuiteApp::kesmar, ""}}),
         R"({"floatingExpanded":false,"floatingVisible":false,"menuBarValues":[{"app":"brenlix","metric":"mem"},{"app":"kesmar","metric":""}]})"},
        {"menu bar values none kept", R"({"menuBarValues":[{},"x",{"app":"Brenlix","metric":"m"},{"metric":"m"}]})",
         withValues(std::vector<MetricRef>{}),
         R"({"floatingExpanded":false,"floatingVisible":false,"menuBarValues":[]})"},
        {"menu bar values empty", R"({"menuBarValues":[]})", withValues(std::vector<MetricRef>{}),
         R"({"floatingExpanded":false,"floatingVisible":false,"menuBarValues":[]})"},
        {"menu bar values a string", R"({"menuBarValues":"mem"})", textValues,
         R"({"floatingExpanded":false,"floatingVisible":false,"menuBarValues":"mem"})"},
        {"foreign keys of every type",
         R"({"zoom":0.1,"theme":"dark","n":null,"floatingExpanded":true,"a":{"b":[1,2.5,null,true,"x\/y"]}})", foreign,
         R"({"a":{"b":[1,2.5,null,true,"x\/y"]},"floatingExpanded":true,"floatingVisible":false,"n":null,"theme":"dark","zoom":0.1})"},
        {"too deep", R"({"floatingVisible":true,"x":)" + nested(JSONValue::maxDepth) + "}", {}, defaultsText},
        {"not finite", R"({"floatingVisible":true,"statusItemPosition":1e400})", {}, defaultsText},
    };
    for (const Case& c : cases) {
        // Encoding the decoded value, not c.expected, covers the full way from file text back to
        // file text.
        SuiteSettings decoded = SuiteSettings::decode(c.text);
        EXPECT_EQ(decoded, c.expected) << c.name;
        EXPECT_EQ(decoded.encode(), c.encoded) << c.name;
    }
}

TEST(SuiteSettings, EncodesTheSharedFormat) {
    SuiteSettings settings;
    settings.floatingVisible = true;
    settings.menuBarValues = std::vector<MetricRef>{{SuiteApp::brenlix, "mem"}, {SuiteApp::brenlix, "cpu"}};
    settings.unknown = {{"theme", JSONValue::string("dark")}};
    EXPECT_EQ(
        settings.encode(),
        R"({"floatingExpanded":false,"floatingVisible":true,"menuBarValues":[{"app":"brenlix","metric":"mem"},{"app":"brenlix","metric":"cpu"}],"theme":"dark"})");

    SuiteSettings full;
    full.floatingExpanded = true;
    full.floatingTopLeft = SuiteSettings::Point{-12.25, 900};
    full.statusItemPosition = 1234.5;
    // Three menu bar values go in and two come out, the first two in their given order. The slash
    // in a/b is written escaped, and the whole number 900 without a fraction.
    full.menuBarValues =
        std::vector<MetricRef>{{SuiteApp::pellin, "a/b"}, {SuiteApp::tamsel, "x"}, {SuiteApp::fulbo, "y"}};
    EXPECT_EQ(
        full.encode(),
        R"({"floatingExpanded":true,"floatingTopLeft":[-12.25,900],"floatingVisible":false,)"
        R"("menuBarValues":[{"app":"pellin","metric":"a\/b"},{"app":"tamsel","metric":"x"}],"statusItemPosition":1234.5})");
    EXPECT_EQ(SuiteSettings{}.encode(), defaultsText);

    SuiteSettings infinite;
    // JSON has no form for infinity, so encode throws instead of producing text that a parser
    // would refuse.
    infinite.statusItemPosition = std::numeric_limits<double>::infinity();
    EXPECT_THROW(infinite.encode(), quorvel::JsonEncodeError);
}

TEST(SuiteSettings, MergesOnlyTheChangedFieldsAndKeys) {
    // current stands for what the file holds now, base for what the writer once read, and changed
    // for base after the writer's edits.
    SuiteSettings current =
        SuiteSettings::decode(R"({"floatingVisible":true,"statusItemPosition":5,"theme":"dark","gone":1,"kept":2})");
    SuiteSettings base = SuiteSettings::decode(R"({"gone":1,"kept":1})");
    SuiteSettings changed = base;
    changed.floatingExpanded = true;
    // Taking a key out is a change too: gone is in base but not in changed, so it disappears from
    // the result although current has it.
    changed.unknown.erase("gone");
    changed.unknown["added"] = JSONValue::string("new");

    // A field or key is taken from changed where it differs from base, and from current otherwise.
    // kept is 1 in both base and changed, so the 2 in current stays; floatingVisible is false in
    // both, so current's true stays as well.
    SuiteSettings result = SuiteSettings::merged(current, base, changed);
    EXPECT_EQ(
        result.encode(),
        R"({"added":"new","floatingExpanded":true,"floatingVisible":true,"kept":2,"statusItemPosition":5,"theme":"dark"})");
}

// GoogleTest builds a new fixture for each test, and with it a new TemporaryFolder. The helpers go
// through the test support functions and not through SuiteSettings, so a test can plant content
// that the settings code would not write.
class SuiteSettingsFileTest : public ::testing::Test {
protected:
    // Must be declared before folder, whose initializer calls temp.path(); members are built in
    // the order of declaration.
    TemporaryFolder temp;
    SuiteFolder folder{temp.path()};
    fs::path file() const { return folder.settingsURL(); }
    void put(const std::string& text) const { writeFile(file(), text); }
    std::string content() const { return readFile(file()); }
    // The names of the unusable files kept aside.
    std::vector<std::string> setAside() const {
        // Directory order is unspecified, so callers either expect an empty list or make sure
        // there is exactly one name before they take kept[0].
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(temp.path())) {
            const std::string name = entry.path().filename().string();
            // rfind with position 0 can match at the start alone, which makes this a prefix test.
            if (name.rfind("settings.json.unusable-", 0) == 0) names.push_back(name);
        }
        return names;
    }
};

TEST_F(SuiteSettingsFileTest, AMissingFileReadsAsDefaultsAndIsWrittenFresh) {
    SuiteSettingsRead read = SuiteSettings::readFile(folder);
    EXPECT_EQ(read.status, SuiteSettingsRead::Status::missing);
    EXPECT_EQ(read.settings, SuiteSettings{});

    SuiteSettings changed;
    changed.floatingVisible = true;
    // The base is the defaults, which is also what a missing file reads as, so floatingVisible is
    // the single change.
    changed.write(folder, SuiteSettings{});
    EXPECT_EQ(content(), R"({"floatingExpanded":false,"floatingVisible":true})");
    EXPECT_EQ(SuiteSettings::read(folder), changed);
}

TEST_F(SuiteSettingsFileTest, AnEmptyFileHoldsNothingToKeep) {
    // A file without bytes counts as missing, not as unusable, although an empty text does not
    // parse either.
    put("");
    EXPECT_EQ(SuiteSettings::readFile(folder).status, SuiteSettingsRead::Status::missing);
    SuiteSettings changed;
    changed.statusItemPosition = 40;
    changed.write(folder, SuiteSettings{});
    EXPECT_EQ(content(), R"({"floatingExpanded":false,"floatingVisible":false,"statusItemPosition":40})");
}

TEST_F(SuiteSettingsFileTest, ReadsAndRewritesAFileKeepingForeignKeys) {
    put(R"({"floatingVisible":true,"menuBarValues":[{"app":"kesmar","metric":"cpu"}],"theme":"dark","v":[1,2.5]})");
    SuiteSettingsRead read = SuiteSettings::readFile(folder);
    ASSERT_EQ(read.status, SuiteSettingsRead::Status::loaded);
    EXPECT_TRUE(read.settings.floatingVisible);

    SuiteSettings changed = read.settings;
    changed.floatingTopLeft = SuiteSettings::Point{3, 4.5};
    // Passing the settings as read for the base marks floatingTopLeft as the one change, so the
    // list and the foreign keys stay as the file has them.
    changed.write(folder, read.settings);
    EXPECT_EQ(content(), R"({"floatingExpanded":false,"floatingTopLeft":[3,4.5],"floatingVisible":true,)"
                         R"("menuBarValues":[{"app":"kesmar","metric":"cpu"}],"theme":"dark","v":[1,2.5]})");
}

// Two members read the same file and each changes one setting: both
// changes survive, whichever writes last.
TEST_F(SuiteSettingsFileTest, WritersKeepEachOthersChanges) {
    put(R"({"floatingExpanded":false,"floatingVisible":false,"theme":"dark"})");
    // Both snapshots are taken before either write, so B's is out of date by the time B writes.
    SuiteSettings seenByA = SuiteSettings::read(folder);
    SuiteSettings seenByB = SuiteSettings::read(folder);

    SuiteSettings a = seenByA;
    a.floatingVisible = true;
    a.write(folder, seenByA);

    SuiteSettings b = seenByB;
    // b still carries floatingVisible false, but so does seenByB. The flag therefore counts as
    // unchanged, and A's true in the file is kept.
    b.menuBarValues = std::vector<MetricRef>{{SuiteApp::fulbo, "disk"}};
    b.write(folder, seenByB);

    EXPECT_EQ(
        content(),
        R"({"floatingExpanded":false,"floatingVisible":true,"menuBarValues":[{"app":"fulbo","metric":"disk"}],"theme":"dark"})");
}

// A file that is a link, not a regular file or another user's reads as the
// defaults, but is never replaced by them (or by anything else).
TEST_F(SuiteSettingsFileTest, ALinkOrANonRegularOrForeignFileIsNeverReplaced) {
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas capture nothing. They return
        // void, which the ASSERT macros inside them require.
        void (*make)(const fs::path& file);
        bool needsRoot;
    };
    const std::vector<Case> cases = {
        {"a link",
         [](const fs::path& f) {
             // The target holds valid settings with the bar visible, so a read that followed the
             // link would show up below as a value other than the defaults.
             std::ofstream(f.parent_path() / "real.json") << R"({"floatingVisible":true})";
             fs::create_symlink(f.parent_path() / "real.json", f);
         },
         false},
        {"a directory", [](const fs::path& f) { fs::create_directory(f); }, false},
        {"a named pipe", [](const fs::path& f) { ASSERT_EQ(::mkfifo(f.c_str(), 0600), 0); }, false},
        {"owned by another user",
         [](const fs::path& f) {
             // The content is valid here too, which leaves the owner as the reason for the
             // refusal.
             std::ofstream(f) << R"({"floatingVisible":true})";
             ASSERT_EQ(::chown(f.c_str(), 65534, 65534), 0);
         },
         true},
    };
    for (const Case& c : cases) {
        // Giving a file to another user takes root rights, so without them this row is skipped and
        // the loop goes on.
        if (c.needsRoot && ::geteuid() != 0) {
            ::quorvel::testing::rowMissingHere(std::string(c.name) + " needs root");
            continue;
        }
        std::error_code ignored;
        // Clears what the row before put at this path. A link is removed itself and not followed,
        // so its target is left in place.
        fs::remove_all(file(), ignored);
        c.make(file());
        struct stat before {};
        // lstat describes the entry at the path itself, so for a link the inode compared below is
        // the link's and not that of real.json.
        ASSERT_EQ(::lstat(file().c_str(), &before), 0) << c.name;
        // Bytes are taken from a regular file only: opening a pipe without a writer would block,
        // and a directory has no content to read. symlink_status does not follow links either, so
        // the content check further down applies to the foreign file alone.
        const std::string bytesBefore = fs::is_regular_file(fs::symlink_status(file())) ? content() : "";

        SuiteSettingsRead read = SuiteSettings::readFile(folder);
        EXPECT_EQ(read.status, SuiteSettingsRead::Status::unusable) << c.name;
        EXPECT_FALSE(read.reason.empty()) << c.name;
        EXPECT_EQ(SuiteSettings::read(folder), SuiteSettings{}) << c.name;

        SuiteSettings changed;
        changed.floatingExpanded = true;
        // Unlike a file with bad content, which is moved aside, these entries make the write fail
        // outright.
        EXPECT_THROW(changed.write(folder, SuiteSettings{}), SuiteSettingsError) << c.name;

        struct stat after {};
        ASSERT_EQ(::lstat(file().c_str(), &after), 0) << c.name;
        // A new file put in place under the same name would show up as another inode, even with
        // equal bytes.
        EXPECT_EQ(after.st_ino, before.st_ino) << c.name;
        if (!bytesBefore.empty()) {
            EXPECT_EQ(content(), bytesBefore) << c.name;
        }
        EXPECT_EQ(setAside(), std::vector<std::string>{}) << c.name;
    }
}

// A file no member can use reads as the defaults; the next write keeps it
// beside the new one under a dated name, byte for byte, and writes the
// settings afresh, so the suite's settings are saved again.
TEST_F(SuiteSettingsFileTest, AnUnusableFileIsKeptAsideAndANewOneWritten) {
    struct Case {
        const char* name;
        std::string text;
    };
    // Each text holds floatingVisible true, so a read that saved part of it would differ from the
    // defaults. All but the first are well-formed JSON, refused for being an array, for going one
    // level past maxDepth and for their size.
    const std::vector<Case> cases = {
        {"not JSON", R"({"floatingVisible":true,)"},
        {"not an object", R"([{"floatingVisible":true}])"},
        {"too deep", R"({"floatingVisible":true,"x":)" + nested(JSONValue::maxDepth) + "}"},
        {"longer than the limit", R"({"floatingVisible":true,"pad":")" + std::string(70000, 'p') + R"("})"},
    };
    for (const Case& c : cases) {
        // Copies kept from the row before would spoil the count of one below.
        for (const std::string& name : setAside()) fs::remove(temp.path() / name);
        put(c.text);

        SuiteSettingsRead read = SuiteSettings::readFile(folder);
        EXPECT_EQ(read.status, SuiteSettingsRead::Status::unusable) << c.name;
        EXPECT_FALSE(read.reason.empty()) << c.name;
        EXPECT_EQ(SuiteSettings::read(folder), SuiteSettings{}) << c.name;

        SuiteSettings changed;
        changed.floatingExpanded = true;
        // The unusable text gives the write nothing to merge with. The new file therefore holds
        // the changed flag beside defaults, and floatingVisible comes out false although the old
        // text said true.
        changed.write(folder, SuiteSettings{});
        EXPECT_EQ(content(), R"({"floatingExpanded":true,"floatingVisible":false})") << c.name;
        EXPECT_EQ(SuiteSettings::readFile(folder).status, SuiteSettingsRead::Status::loaded) << c.name;

        const std::vector<std::string> kept = setAside();
        ASSERT_EQ(kept.size(), 1u) << c.name;
        // Comparing inside EXPECT_TRUE keeps texts of 70000 bytes out of the failure message.
        EXPECT_TRUE(readFile(temp.path() / kept[0]) == c.text) << c.name << ": the kept copy differs";
        struct stat status {};
        ASSERT_EQ(::stat(file().c_str(), &status), 0);
        // The mask drops the file type bits from st_mode. What remains must be read and write for
        // the owner and nothing for anyone else.
        EXPECT_EQ(status.st_mode & 07777, 0600u) << c.name;
    }
}

// A foreign value nested far deeper than anything the suite writes survives
// a member's write unchanged.
TEST_F(SuiteSettingsFileTest, ADeeplyNestedForeignValueSurvives) {
    // The enclosing object adds a level, making 151, which has to be within maxDepth for the file
    // to load.
    const std::string deep = nested(150);
    put(R"({"floatingVisible":true,"x":)" + deep + "}");
    SuiteSettingsRead read = SuiteSettings::readFile(folder);
    ASSERT_EQ(read.status, SuiteSettingsRead::Status::loaded);
    SuiteSettings changed = read.settings;
    changed.floatingExpanded = true;
    changed.write(folder, read.settings);
    EXPECT_EQ(content(), R"({"floatingExpanded":true,"floatingVisible":true,"x":)" + deep + "}");
    EXPECT_EQ(setAside(), std::vector<std::string>{});
}

// A JSON object of `size` bytes, as every member writes it, with the
// floating bar visible and collapsed.
std::string documentOfSize(std::size_t size) {
    const std::string head = R"({"floatingExpanded":false,"floatingVisible":true,"pad":")";
    const std::string tail = R"("})";
    // head takes 56 bytes and tail 2, so a size of 100 leaves 42 for the padding. A size below 58
    // would wrap around in the unsigned subtraction, so callers must ask for at least that.
    return head + std::string(size - head.size() - tail.size(), 'p') + tail;
}

// Around the read limit: a file of exactly the limit is used; one byte more
// is read only up to the limit, and what it reads as is whatever those first
// bytes hold. Such a file is kept aside, unchanged, by the next write.
TEST_F(SuiteSettingsFileTest, TheReadLimitIsExact) {
    const auto limit = static_cast<std::size_t>(SuiteSettings::readLimit);
    struct Case {
        const char* name;
        std::string text;
        SuiteSettingsRead::Status status;
        bool readsVisible;
    };
    // In the last row the newline is the byte too many. The bytes up to the limit are then a full
    // document, so the settings read as visible although the status is unusable. In the row
    // before, the cut removes the closing brace and the read falls back to the defaults.
    const std::vector<Case> cases = {
        {"exactly the limit", documentOfSize(limit), SuiteSettingsRead::Status::loaded, true},
        {"one byte over, cut inside the document", documentOfSize(limit + 1), SuiteSettingsRead::Status::unusable,
         false},
        {"one byte over, the document within the limit", documentOfSize(limit) + "\n",
         SuiteSettingsRead::Status::unusable, true},
    };
    for (const Case& c : cases) {
        put(c.text);
        SuiteSettingsRead read = SuiteSettings::readFile(folder);
        EXPECT_EQ(read.status, c.status) << c.name;
        EXPECT_EQ(SuiteSettings::read(folder).floatingVisible, c.readsVisible) << c.name;
        if (c.status == SuiteSettingsRead::Status::unusable) {
            for (const std::string& name : setAside()) fs::remove(temp.path() / name);
            SuiteSettings changed = read.settings;
            // true is one character shorter than false, so the new file fits the limit even if it
            // carries the whole padding.
            changed.floatingExpanded = true;
            changed.write(folder, read.settings);
            EXPECT_EQ(SuiteSettings::readFile(folder).status, SuiteSettingsRead::Status::loaded) << c.name;
            EXPECT_TRUE(SuiteSettings::read(folder).floatingExpanded) << c.name;
            const std::vector<std::string> kept = setAside();
            ASSERT_EQ(kept.size(), 1u) << c.name;
            EXPECT_TRUE(readFile(temp.path() / kept[0]) == c.text) << c.name << ": the kept copy differs";
        }
    }
}

// A file that no member could read in full afterwards would turn every
// member's settings into the defaults and refuse all later writes, so such
// a write is refused and the old file stays.
TEST_F(SuiteSettingsFileTest, AWriteThatWouldPassTheReadLimitIsRefused) {
    const auto limit = static_cast<std::size_t>(SuiteSettings::readLimit);
    struct Case {
        const char* name;
        void (*change)(SuiteSettings&);
        std::size_t writtenSize;  // 0: refused
    };
    // The document starts out at exactly the limit. Turning floatingExpanded from false to true
    // saves a byte and gives limit - 1; turning floatingVisible from true to false costs one and
    // gives limit + 1, which must be refused.
    const Case cases[] = {
        {"one byte shorter", [](SuiteSettings& s) { s.floatingExpanded = true; }, limit - 1},
        {"one byte longer", [](SuiteSettings& s) { s.floatingVisible = false; }, 0},
    };
    for (const Case& c : cases) {
        const std::string before = documentOfSize(limit);
        put(before);
        const SuiteSettings base = SuiteSettings::read(folder);
        SuiteSettings changed = base;
        c.change(changed);
        if (c.writtenSize == 0) {
            EXPECT_THROW(changed.write(folder, base), SuiteSettingsError) << c.name;
            EXPECT_TRUE(content() == before) << c.name << ": the file was changed";
        } else {
            changed.write(folder, base);
            EXPECT_EQ(content().size(), c.writtenSize) << c.name;
            EXPECT_EQ(SuiteSettings::readFile(folder).status, SuiteSettingsRead::Status::loaded) << c.name;
            // Equality with changed covers the padding too, since pad is kept as an unknown key.
            EXPECT_EQ(SuiteSettings::read(folder), changed) << c.name;
        }
    }
}

// Eight members write their own keys at once, in a loop, as real
// processes: every update survives, because each write re-reads and merges
// under the lock.
TEST_F(SuiteSettingsFileTest, ConcurrentMembersLoseNoUpdate) {
    constexpr int writers = 8;
    constexpr int rounds = 40;
    std::vector<std::unique_ptr<HelperProcess>> children;
    for (int i = 0; i < writers; ++i) {
        // Each child gets a key of its own, writer0 to writer7, so a count that comes out short
        // means that one process wrote over another's key.
        children.push_back(std::make_unique<HelperProcess>(
            "settings_writer",
            std::vector<std::string>{temp.path().string(), "writer" + std::to_string(i), std::to_string(rounds)}));
    }
    // The signal goes out in a separate loop, after all children have been created, so that their
    // writes can overlap instead of following the order of creation.
    for (auto& child : children) child->send("go");
    for (int i = 0; i < writers; ++i) {
        EXPECT_EQ(children[i]->readLine(), "lost 0") << "writer " << i;
        EXPECT_EQ(children[i]->wait(), 0) << "writer " << i;
    }
    const SuiteSettingsRead read = SuiteSettings::readFile(folder);
    ASSERT_EQ(read.status, SuiteSettingsRead::Status::loaded);
    for (int i = 0; i < writers; ++i) {
        const auto value = read.settings.unknown.find("writer" + std::to_string(i));
        ASSERT_NE(value, read.settings.unknown.end()) << i;
        // With 40 rounds each key must end at the integer 40; a smaller value would mean that an
        // older state of the file had been written back.
        EXPECT_EQ(value->second, JSONValue::integer(rounds)) << i;
    }
    // The lock file stays in the folder after the last write, so finding it here is expected.
    EXPECT_TRUE(fs::is_regular_file(temp.path() / "settings.json.lock"));
    // The iterator leaves out the . and .. entries, so a name with a leading dot would belong to a
    // real file that a write did not remove.
    for (const auto& entry : fs::directory_iterator(temp.path())) {
        EXPECT_NE(entry.path().filename().string().front(), '.') << "left behind: " << entry.path();
    }
}

TEST_F(SuiteSettingsFileTest, WritingIntoAMissingFolderFailsWithTheFileSystemError) {
    // A write is not expected to create the folder. The error is the file system's own and not
    // SuiteSettingsError, so a caller can tell it from a refused file.
    SuiteFolder missing(temp.path() / "nowhere");
    SuiteSettings changed;
    changed.floatingVisible = true;
    EXPECT_THROW(changed.write(missing, SuiteSettings{}), fs::filesystem_error);
    EXPECT_FALSE(fs::exists(temp.path() / "nowhere"));
}

}  // namespace
