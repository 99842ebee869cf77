/*
 * Pins the exact Markdown and JSON of a cleanup report, its derived totals and the way JSON is
 * read back. Two fixed reports, one mixed and cancelled and one refused, supply most tests, which
 * alter their own copy when they need another case. Since whole texts are compared, a change of
 * wording, key order or spacing fails here. Untidy titles, reasons and paths are run through both
 * formats to show that the text stays valid while the report keeps its raw data.
 */
#include "BrenlixCore/Cleanup/CleanupReport.h"

#include <gtest/gtest.h>

#include <chrono>

#include "Foundation/Utf8.h"

namespace brenlix {
namespace {

using namespace std::chrono;

// The day is fixed and sys_days counts in UTC, so the expected texts end in Z and do not depend on
// the time zone of the machine.
quorvel::WallClock::time_point at(int hour, int minute, int second) {
    return sys_days{year{2026} / March / 1} + hours{hour} + minutes{minute} + seconds{second};
}

CleanupReport mixedReport() {
    CleanupReport r;
    r.startedAt = at(9, 0, 0);
    // The 750 milliseconds are there to be dropped: both texts show 09:05:00Z.
    r.finishedAt = at(9, 5, 0) + milliseconds{750};
    r.requestedMode = DeleteMode::permanent;
    // Free space grows by 2.5 GB although the records add up to 1.55 GB. This keeps the measured
    // gain apart from the summed sizes.
    r.freeBefore = 10'000'000'000;
    r.freeAfter = 12'500'000'000;
    // The last flag marks a downgrade: permanent deletion was requested, but the second item went
    // to the Trash.
    r.deleted = {{"npm cache", "/home/u/.npm/_cacache", 1'200'000'000, DeleteMode::permanent, false},
                 {"web-app", "/home/u/code/web-app/node_modules", 350'000'000, DeleteMode::trash, true}};
    r.skipped = {{"Yarn cache", "/home/u/.cache/yarn", "In use by node (pid 4242)"}};
    r.cancelled = true;
    return r;
}

// Nothing ran, so the free space is equal on both sides and both lists stay empty.
CleanupReport refusedReport() {
    CleanupReport r;
    r.startedAt = at(10, 0, 0);
    r.finishedAt = at(10, 0, 0);
    r.requestedMode = DeleteMode::trash;
    r.freeBefore = 5'000'000'000;
    r.freeAfter = 5'000'000'000;
    r.refusal = "The approval was already used.";
    return r;
}

// The date shown is the end of the run, 09:05, and not its start at 09:00. Two spaces at the end
// of an item's first line are a Markdown hard break, which puts the path on a line of its own.
TEST(CleanupReport, MarkdownOfAMixedCancelledRun) {
    EXPECT_EQ(mixedReport().markdown(),
              "# Quorvel Brenlix \u2014 Cleanup report\n"
              "\n"
              "- Date: 2026-03-01T09:05:00Z\n"
              "- Mode: Delete permanently\n"
              "- Free space before: 10.0 GB\n"
              "- Free space after: 12.5 GB\n"
              "- Freed now: 2.5 GB\n"
              "- In Trash: 350 MB. Space is freed when you empty the Trash.\n"
              "- Cancelled before all items ran.\n"
              "\n"
              "## Deleted (2)\n"
              "\n"
              "- npm cache \u2014 1.2 GB \u2014 Delete permanently  \n"
              "  `/home/u/.npm/_cacache`\n"
              "- web-app \u2014 350 MB \u2014 Move to Trash (personal data is never deleted permanently)  \n"
              "  `/home/u/code/web-app/node_modules`\n"
              "\n"
              "## Skipped (1)\n"
              "\n"
              "- Yarn cache \u2014 In use by node (pid 4242)  \n"
              "  `/home/u/.cache/yarn`\n");
}

// Without trashed items or a cancellation, both of those lines are missing altogether, and empty
// lists still get their headings.
TEST(CleanupReport, MarkdownOfARefusedRun) {
    EXPECT_EQ(refusedReport().markdown(),
              "# Quorvel Brenlix \u2014 Cleanup report\n"
              "\n"
              "- Date: 2026-03-01T10:00:00Z\n"
              "- Mode: Move to Trash\n"
              "- Free space before: 5.0 GB\n"
              "- Free space after: 5.0 GB\n"
              "- Freed now: 0 B\n"
              "- Refused, nothing was touched: The approval was already used.\n"
              "\n"
              "## Deleted (0)\n"
              "\n"
              "_Nothing._\n"
              "\n"
              "## Skipped (0)\n"
              "\n"
              "_Nothing._\n");
}

TEST(CleanupReport, ShrunkenFreeSpaceUsesTheMinusSignAndPermanentOnlyHasNoTrashLine) {
    CleanupReport r = mixedReport();
    // Removes web-app, the only trashed record, so the line about the Trash has to disappear.
    r.deleted.pop_back();
    r.cancelled = false;
    // 1,000,000,000 minus 1,000,001,500 is -1500, shown as 2 KB after rounding, with U+2212 in
    // front instead of a hyphen. The difference has to be computed as a signed number.
    r.freeBefore = 1'000'001'500;
    r.freeAfter = 1'000'000'000;
    const std::string text = r.markdown();
    EXPECT_NE(text.find("- Freed now: \u22122 KB\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("In Trash"), std::string::npos);
    EXPECT_EQ(text.find("Cancelled"), std::string::npos);
    EXPECT_EQ(r.freedNow(), -1500);
}

TEST(CleanupReport, DerivedTotals) {
    const CleanupReport r = mixedReport();
    // Both records count here: 1.2 GB plus 350 MB. The Trash total below takes only the second,
    // and freedNow ignores the records and subtracts the free space.
    EXPECT_EQ(r.bytesDeleted(), 1'550'000'000u);
    EXPECT_EQ(r.bytesInTrash(), 350'000'000u);
    EXPECT_EQ(r.freedNow(), 2'500'000'000);
    EXPECT_EQ(CleanupReport::trashNote, "Space is freed when you empty the Trash.");
}

// The entry of one skipped record, without the bullet's line feed.
std::string skippedEntry(const std::string& title, const std::string& reason, const std::string& path) {
    CleanupReport r;
    r.skipped = {{title, path, reason}};
    const std::string text = r.markdown();
    const std::string start = "## Skipped (1)\n\n";
    // Relies on the heading being present, which one skipped record ensures, and on the skipped
    // list being the last section. The final character cut off below is the line feed.
    const auto from = text.find(start) + start.size();
    return text.substr(from, text.size() - from - 1);
}

TEST(CleanupReport, MarkdownEscapesWhatWouldChangeItsLayout) {
    struct Case {
        std::string title;
        std::string reason;
        std::string path;
        std::string entry;
    };
    // Stands in for each control character, line separator or invalid byte, one for one, so a
    // carriage return with a line feed gives two of them.
    const std::string r = "\xEF\xBF\xBD";  // U+FFFD
    // Block markers are escaped only where they would start a block: "1. first" changes but "2024
    // plan" does not. Of four leading spaces the first becomes an entity, which prevents a code
    // block. A path is a code span, so its fence is one backtick longer than the longest run
    // inside, three around a run of two, and entities in it stay as they are.
    const Case cases[] = {
        {"npm cache", "Already gone", "/h/.npm/_cacache", "- npm cache \u2014 Already gone  \n  `/h/.npm/_cacache`"},
        {"# Not a heading", "x", "/h/a", "- \\# Not a heading \u2014 x  \n  `/h/a`"},
        {"> quoted", "x", "/h/a", "- \\> quoted \u2014 x  \n  `/h/a`"},
        {"- nested", "x", "/h/a", "- \\- nested \u2014 x  \n  `/h/a`"},
        {"1. first", "x", "/h/a", "- 1\\. first \u2014 x  \n  `/h/a`"},
        {"2024) plan", "x", "/h/a", "- 2024\\) plan \u2014 x  \n  `/h/a`"},
        {"2024 plan", "x", "/h/a", "- 2024 plan \u2014 x  \n  `/h/a`"},
        {"    code", "x", "/h/a", "- &#32;   code \u2014 x  \n  `/h/a`"},
        {"two\nlines", "a\r\nb", "/h/new\nline",
         "- two" + r + "lines \u2014 a" + r + r + "b  \n  `/h/new" + r + "line`"},
        {"tab\there\x7F", "x", "/h/a", "- tab" + r + "here" + r + " \u2014 x  \n  `/h/a`"},
        {"sep\u2028arator", "x", "/h/a", "- sep" + r + "arator \u2014 x  \n  `/h/a`"},
        {"*bold* _it_ [x](y) <b>", "a `tick` \\", "/h/a",
         "- \\*bold\\* \\_it\\_ \\[x\\](y) \\<b\\> \u2014 a \\`tick\\` \\\\  \n  `/h/a`"},
        {"caf\xE9", "x", "/h/caf\xE9", "- caf" + r + " \u2014 x  \n  `/h/caf" + r + "`"},
        {"t", "x", "/h/we`ird", "- t \u2014 x  \n  ``/h/we`ird``"},
        {"t", "x", "/h/``x", "- t \u2014 x  \n  ```/h/``x```"},
        {"t", "x", "`edge`", "- t \u2014 x  \n  `` `edge` ``"},
        {"Tom &amp; Jerry", "R&D", "/h/a&amp;b", "- Tom \\&amp; Jerry \u2014 R\\&D  \n  `/h/a&amp;b`"},
    };
    for (const Case& c : cases) {
        const std::string entry = skippedEntry(c.title, c.reason, c.path);
        EXPECT_EQ(entry, c.entry);
        // Holds even for the titles and paths that came in with invalid bytes.
        EXPECT_TRUE(quorvel::isValidUtf8(entry)) << c.entry;
    }
}

// Keys are sorted, slashes are escaped and a space precedes each colon. No refusal key appears,
// because this run was not refused.
TEST(CleanupReport, JsonOfAMixedRun) {
    EXPECT_EQ(mixedReport().json(),
              "{\n"
              "  \"cancelled\" : true,\n"
              "  \"deleted\" : [\n"
              "    {\n"
              "      \"bytes\" : 1200000000,\n"
              "      \"downgraded\" : false,\n"
              "      \"mode\" : \"permanent\",\n"
              "      \"path\" : \"\\/home\\/u\\/.npm\\/_cacache\",\n"
              "      \"title\" : \"npm cache\"\n"
              "    },\n"
              "    {\n"
              "      \"bytes\" : 350000000,\n"
              "      \"downgraded\" : true,\n"
              "      \"mode\" : \"trash\",\n"
              "      \"path\" : \"\\/home\\/u\\/code\\/web-app\\/node_modules\",\n"
              "      \"title\" : \"web-app\"\n"
              "    }\n"
              "  ],\n"
              "  \"finishedAt\" : \"2026-03-01T09:05:00Z\",\n"
              "  \"freeAfter\" : 12500000000,\n"
              "  \"freeBefore\" : 10000000000,\n"
              "  \"requestedMode\" : \"permanent\",\n"
              "  \"skipped\" : [\n"
              "    {\n"
              "      \"path\" : \"\\/home\\/u\\/.cache\\/yarn\",\n"
              "      \"reason\" : \"In use by node (pid 4242)\",\n"
              "      \"title\" : \"Yarn cache\"\n"
              "    }\n"
              "  ],\n"
              "  \"startedAt\" : \"2026-03-01T09:00:00Z\"\n"
              "}");
}

TEST(CleanupReport, JsonOfARefusedRunHasRefusalAndEmptyLists) {
    EXPECT_EQ(refusedReport().json(),
              "{\n"
              "  \"cancelled\" : false,\n"
              "  \"deleted\" : [],\n"
              "  \"finishedAt\" : \"2026-03-01T10:00:00Z\",\n"
              "  \"freeAfter\" : 5000000000,\n"
              "  \"freeBefore\" : 5000000000,\n"
              "  \"refusal\" : \"The approval was already used.\",\n"
              "  \"requestedMode\" : \"trash\",\n"
              "  \"skipped\" : [],\n"
              "  \"startedAt\" : \"2026-03-01T10:00:00Z\"\n"
              "}");
    // Without a refusal the key is absent, not null.
    EXPECT_EQ(mixedReport().jsonValue().contains("refusal"), false);
}

TEST(CleanupReport, JsonIsValidUtf8WhileTheReportKeepsTheRealPath) {
    CleanupReport r = refusedReport();
    r.refusal.reset();
    // One invalid UTF-8 byte followed by a line feed. JSON replaces the byte with U+FFFD but keeps
    // the line feed as an escape, whereas the Markdown replaces both.
    const std::string rawPath = "/home/u/Downloads/caf\xE9\n.dmg";
    r.skipped = {{"caf\xE9.dmg", rawPath, "Error: Permission denied"}};
    const std::string text = r.json();
    EXPECT_TRUE(quorvel::isValidUtf8(text));
    EXPECT_NE(text.find("caf\xEF\xBF\xBD\\n.dmg"), std::string::npos) << text;
    // Writing the text must not alter the record, because the raw bytes are the real name of the
    // file on disk.
    EXPECT_EQ(r.skipped[0].path, rawPath);
}

TEST(CleanupReport, JsonReadsBack) {
    for (CleanupReport r : {mixedReport(), refusedReport()}) {
        // Without this the mixed report would differ from its copy by 750 milliseconds.
        r.finishedAt = floor<seconds>(r.finishedAt);  // the text keeps whole seconds
        EXPECT_EQ(CleanupReport::fromJson(nlohmann::json::parse(r.json())), r);
    }
}

TEST(CleanupReport, MalformedJsonIsRejected) {
    const nlohmann::json good = nlohmann::json::parse(mixedReport().json());
    struct Case {
        const char* name;
        // Damages one thing in an otherwise good document, so a rejection can be traced to that
        // one change.
        std::function<void(nlohmann::json&)> spoil;
    };
    // A byte count of -1 has to be refused and not converted, since as an unsigned number it would
    // become enormous.
    const Case cases[] = {
        {"missing key", [](nlohmann::json& j) { j.erase("freeAfter"); }},
        {"unknown mode", [](nlohmann::json& j) { j["requestedMode"] = "shred"; }},
        {"bad date", [](nlohmann::json& j) { j["startedAt"] = "yesterday"; }},
        {"negative bytes", [](nlohmann::json& j) { j["deleted"][0]["bytes"] = -1; }},
        {"list not an array", [](nlohmann::json& j) { j["skipped"] = "none"; }},
        {"not an object", [](nlohmann::json& j) { j = nlohmann::json::array(); }},
    };
    for (const Case& c : cases) {
        nlohmann::json spoiled = good;
        c.spoil(spoiled);
        // The JSON library's own exceptions do not derive from invalid_argument, so fromJson has
        // to report these errors in its own type.
        EXPECT_THROW(CleanupReport::fromJson(spoiled), std::invalid_argument) << c.name;
    }
}

TEST(DeleteMode, TitlesAndRawValues) {
    EXPECT_EQ(allDeleteModes[0], DeleteMode::trash);
    EXPECT_EQ(allDeleteModes[1], DeleteMode::permanent);
    EXPECT_EQ(title(DeleteMode::trash), "Move to Trash");
    EXPECT_EQ(title(DeleteMode::permanent), "Delete permanently");
    EXPECT_EQ(deleteModeFromRaw("permanent"), DeleteMode::permanent);
    // The lookup is case-sensitive, and an unknown value gives an empty optional instead of a
    // default mode.
    EXPECT_EQ(deleteModeFromRaw("Trash"), std::nullopt);
}

}  // namespace
}  // namespace brenlix
