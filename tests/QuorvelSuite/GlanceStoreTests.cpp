/*
 * Checks how glance records reach disk and come back, from the guarded file read up to the store
 * built around it. The first tests call the read and the atomic write directly on paths in a
 * temporary folder; the later ones go through a store on a prepared suite folder. Much of the
 * input is planted past the store with a plain file write, so that reads meet content and file
 * kinds the store itself would not produce. Results are compared as whole values, including the
 * reason text, so rewording a reason breaks these tests.
 */
#include "QuorvelSuite/GlanceStore.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "QuorvelSuite/AtomicWrite.h"
#include "QuorvelSuite/GlanceCodec.h"
#include "QuorvelSuite/SuiteTestSupport.h"
#include "Support/Requirement.h"

namespace quorvel::suite {
namespace {

namespace fs = std::filesystem;
using testing::readFile;
using testing::TemporaryFolder;
using testing::writeFile;

// Equal arguments give equal records, so a test can build its expected value anew instead of
// keeping the one it wrote.
GlanceRecord recordOf(SuiteApp app, double at = 1700000000) {
    return GlanceRecord(app, false, GlanceState::running, at, 10, GlanceLevel::ok,
                        {GlanceMetric("mem", "Memory", 3.5, "GB", GlanceLevel::ok)});
}

// Directory iteration has no defined order, hence the sort. Names starting with a dot are listed
// too, so a leftover temporary file would show up in the comparisons.
std::vector<std::string> entries(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

// --- the guarded read ----------------------------------------------------------

TEST(SafeRead, OutcomesByKindOfPath) {
    TemporaryFolder temp;
    const fs::path regular = temp.path() / "regular";
    writeFile(regular, "content");
    const fs::path link = temp.path() / "link";
    fs::create_symlink(regular, link);
    const fs::path dangling = temp.path() / "dangling";
    fs::create_symlink(temp.path() / "nowhere", dangling);
    const fs::path directory = temp.path() / "directory";
    fs::create_directory(directory);
    const fs::path fifo = temp.path() / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // A path through a regular file fails with ENOTDIR, not ENOENT, and must therefore come back
    // as a failure rather than as missing.
    const fs::path belowFile = regular / "child";

    struct Case {
        const char* name;
        fs::path path;
        SafeRead expected;
    };
    // Only a path with nothing there counts as missing. A link fails with ELOOP whether or not its
    // target exists, so the dangling one is not mistaken for an absent file.
    const std::vector<Case> cases{
        {"regular file", regular, SafeRead::data("content")},
        {"missing", temp.path() / "missing", SafeRead::missing()},
        {"link to a regular file", link, SafeRead::failure("unreadable (errno " + std::to_string(ELOOP) + ")")},
        {"dangling link", dangling, SafeRead::failure("unreadable (errno " + std::to_string(ELOOP) + ")")},
        {"directory", directory, SafeRead::failure("not a regular file")},
        // Without O_NONBLOCK this open would wait for a writer forever.
        {"named pipe", fifo, SafeRead::failure("not a regular file")},
        {"character device", "/dev/null", SafeRead::failure("not a regular file")},
        {"below a regular file", belowFile, SafeRead::failure("unreadable (errno " + std::to_string(ENOTDIR) + ")")},
    };
    // The limit of 100 is well above the 7 bytes of content, so it plays no part in these
    // outcomes.
    for (const Case& c : cases) {
        EXPECT_EQ(GlanceStore::safeRead(c.path.native(), 100), c.expected) << c.name;
    }
}

TEST(SafeRead, ReadsNeverPastTheLimit) {
    TemporaryFolder temp;
    std::string content;
    // Counting upwards keeps the text from repeating in blocks, so a chunk read twice or put in
    // the wrong place would show. The numbers 0 to 999 with their commas take 3,890 bytes, and
    // 1000 to 2221 take 5 each, which makes 10,000.
    for (int i = 0; content.size() < 10000; ++i) content += std::to_string(i) + ",";
    content.resize(10000);
    const fs::path file = temp.path() / "file";
    writeFile(file, content);
    struct Case {
        std::int64_t limit;
        std::string expected;
    };
    const Case cases[] = {
        {20000, content},  // several 4,096-byte reads, then end of file
        {10000, content},  // exactly the size
        {4096, content.substr(0, 4096)},
        {4097, content.substr(0, 4097)},
        {2049, content.substr(0, 2049)},
        {1, content.substr(0, 1)},
        {0, ""},
        {-1, ""},
    };
    // A limit below the file size cuts the data short without reporting an error, so the caller
    // has to detect an oversized file itself. Zero and negative limits give empty data.
    for (const Case& c : cases) {
        EXPECT_EQ(GlanceStore::safeRead(file.native(), c.limit), SafeRead::data(c.expected)) << c.limit;
    }
    // An empty file is still data, not a missing file.
    writeFile(file, "");
    EXPECT_EQ(GlanceStore::safeRead(file.native(), 10), SafeRead::data(""));
}

// Root could read the file whatever its mode, so the refusal can only come from the ownership
// check.
TEST(SafeRead, RefusesAFileOfAnotherUser) {
    if (::geteuid() != 0) QUORVEL_SKIP_OR_FAIL_IN_CI("needs root to give a file to another user");
    TemporaryFolder temp;
    const fs::path file = temp.path() / "foreign";
    writeFile(file, GlanceCodec::encode(recordOf(SuiteApp::brenlix)));
    ASSERT_EQ(::chown(file.c_str(), 65534, 65534), 0);
    EXPECT_EQ(GlanceStore::safeRead(file.native(), 100), SafeRead::failure("not owned by this user"));
}

// --- the atomic write ------------------------------------------------------------

// Both the durable write and the short-lived one of glance records.
TEST(AtomicWrite, CreatesAndReplacesLeavingNoTemporaryFile) {
    for (const Durability durability : {Durability::durable, Durability::shortLived}) {
        SCOPED_TRACE(durability == Durability::durable ? "durable" : "short-lived");
        TemporaryFolder temp;
        const fs::path file = temp.path() / "settings.json";
        writeAtomically(file, "first", durability);
        EXPECT_EQ(readFile(file), "first");
        writeAtomically(file, "second, longer", durability);
        EXPECT_EQ(readFile(file), "second, longer");
        // Going from 14 bytes to none shows that nothing of the longer content survives.
        writeAtomically(file, "", durability);
        EXPECT_EQ(readFile(file), "");
        EXPECT_EQ(entries(temp.path()), std::vector<std::string>{"settings.json"});
        // The mask drops the file type bits and keeps the permissions: read and write for the
        // owner, nothing for anyone else.
        struct stat status {};
        ASSERT_EQ(::stat(file.c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 0777, 0600u);
    }
}

TEST(AtomicWrite, ReplacesALinkInsteadOfWritingThroughIt) {
    TemporaryFolder temp;
    const fs::path target = temp.path() / "target";
    writeFile(target, "untouched");
    const fs::path link = temp.path() / "brenlix.json";
    fs::create_symlink(target, link);
    writeAtomically(link, "new");
    // Reading through a link would also return the new text, so the link itself has to be checked,
    // and the target separately.
    EXPECT_FALSE(fs::is_symlink(link));
    EXPECT_EQ(readFile(link), "new");
    EXPECT_EQ(readFile(target), "untouched");
}

TEST(AtomicWrite, FailureLeavesTheOldStateAndNoTemporaryFile) {
    for (const Durability durability : {Durability::durable, Durability::shortLived}) {
        SCOPED_TRACE(durability == Durability::durable ? "durable" : "short-lived");
        TemporaryFolder temp;
        // A non-empty directory in the way: the rename fails after the data was written.
        const fs::path blocked = temp.path() / "blocked";
        fs::create_directory(blocked);
        writeFile(blocked / "inside", "keep");
        EXPECT_THROW(writeAtomically(blocked, "data", durability), fs::filesystem_error);
        EXPECT_EQ(readFile(blocked / "inside"), "keep");
        EXPECT_EQ(entries(temp.path()), std::vector<std::string>{"blocked"});

        // Caught by hand because the error code matters too. Error codes are equal only if value
        // and category both match, so the write must report ENOENT in the generic category.
        try {
            writeAtomically(temp.path() / "missing" / "file", "data", durability);
            ADD_FAILURE() << "wrote into a missing folder";
        } catch (const fs::filesystem_error& error) {
            EXPECT_EQ(error.code(), std::error_code(ENOENT, std::generic_category()));
        }
        EXPECT_FALSE(fs::exists(temp.path() / "missing"));
    }
}

// --- the store ---------------------------------------------------------------------

class GlanceStoreTest : public ::testing::Test {
protected:
    void SetUp() override { folder.prepare(); }
    // The order of these members matters: the folder takes its path from temp and the store is
    // built from the folder. Destruction runs in reverse, so temp goes last.
    TemporaryFolder temp;
    SuiteFolder folder{temp.path() / "Suite"};
    GlanceStore store{folder};
};

TEST_F(GlanceStoreTest, WriteThenRead) {
    const GlanceRecord record = recordOf(SuiteApp::kesmar);
    store.write(record);
    EXPECT_EQ(readFile(folder.glanceURL(SuiteApp::kesmar)), GlanceCodec::encode(record));
    EXPECT_EQ(store.read(SuiteApp::kesmar), GlanceReadResult::valid(record));
    // An app without a file yields no result at all, which differs from an invalid one.
    EXPECT_EQ(store.read(SuiteApp::brenlix), std::nullopt);
    EXPECT_EQ(entries(folder.glancesURL()), std::vector<std::string>{"kesmar.json"});
}

TEST_F(GlanceStoreTest, InvalidRecordWritesNothing) {
    const GlanceRecord good = recordOf(SuiteApp::brenlix);
    store.write(good);
    GlanceRecord bad = good;
    // A ttl of 0 must be refused before the file is touched, so the earlier record stays readable.
    bad.ttl = 0;
    EXPECT_THROW(store.write(bad), GlanceValidationError);
    EXPECT_EQ(store.read(SuiteApp::brenlix), GlanceReadResult::valid(good));
    EXPECT_EQ(entries(folder.glancesURL()), std::vector<std::string>{"brenlix.json"});
}

TEST_F(GlanceStoreTest, WriteNeedsThePreparedFolder) {
    // This remove works only on an empty directory, so it has to come before any write.
    fs::remove(folder.glancesURL());
    EXPECT_THROW(store.write(recordOf(SuiteApp::brenlix)), fs::filesystem_error);
    EXPECT_FALSE(fs::exists(folder.glancesURL()));
}

TEST_F(GlanceStoreTest, ReadAllJudgesEveryCatalogFileApart) {
    const fs::path glances = folder.glancesURL();
    const GlanceRecord brenlix = recordOf(SuiteApp::brenlix);
    store.write(brenlix);
    // 3,000 bytes exceed the 2,048 allowed, so the size is reported, although blanks alone would
    // not be JSON either.
    writeFile(glances / "tamsel.json", std::string(3000, ' '));
    writeFile(glances / "orvik.json", "{\"contract\":3}");
    // The target holds a good record, yet the link is refused as a link.
    fs::create_symlink(glances / "brenlix.json", glances / "kesmar.json");
    fs::create_directory(glances / "fulbo.json");
    writeFile(glances / "wendi.json", "not json");
    std::string exact = GlanceCodec::encode(recordOf(SuiteApp::pellin));
    // Padding with blanks brings the record to exactly the permitted size, and the trailing blanks
    // must not spoil decoding. The encoded record has to be shorter than 2,048 bytes, or this
    // would cut it.
    exact.resize(2048, ' ');
    writeFile(glances / "pellin.json", exact);
    // This name belongs to no app, so even a well-formed record under it must not appear in the
    // result.
    writeFile(glances / "zzz.json", GlanceCodec::encode(recordOf(SuiteApp::brenlix)));
    writeFile(glances / "Brenlix.json", "x");

    // One bad file must not affect the others: each app keeps its own outcome, and a record with
    // contract 3 is skipped with that number rather than called invalid.
    const std::map<SuiteApp, GlanceReadResult> expected{
        {SuiteApp::brenlix, GlanceReadResult::valid(brenlix)},
        {SuiteApp::tamsel, GlanceReadResult::invalid("size: at most 2,048 bytes")},
        {SuiteApp::orvik, GlanceReadResult::skipped(3)},
        {SuiteApp::kesmar, GlanceReadResult::invalid("unreadable (errno " + std::to_string(ELOOP) + ")")},
        {SuiteApp::fulbo, GlanceReadResult::invalid("not a regular file")},
        {SuiteApp::wendi, GlanceReadResult::invalid("JSON")},
        {SuiteApp::pellin, GlanceReadResult::valid(recordOf(SuiteApp::pellin))},
    };
    EXPECT_EQ(store.readAll(), expected);
}

TEST_F(GlanceStoreTest, ReadAllOfAnEmptyOrMissingFolder) {
    // Apps without a file get no entry in the map, and a missing folder reads the same as an empty
    // one instead of throwing.
    EXPECT_TRUE(store.readAll().empty());
    fs::remove(folder.glancesURL());
    EXPECT_TRUE(store.readAll().empty());
    EXPECT_TRUE(GlanceStore(SuiteFolder(temp.path() / "nowhere")).readAll().empty());
}

TEST_F(GlanceStoreTest, RecordOfAnotherAppUnderThisName) {
    // The record is well formed in itself; only the mismatch between its app and the file name
    // makes it invalid.
    writeFile(folder.glanceURL(SuiteApp::fulbo), GlanceCodec::encode(recordOf(SuiteApp::kesmar)));
    EXPECT_EQ(store.read(SuiteApp::fulbo), GlanceReadResult::invalid("app equals file name"));
}

}  // namespace
}  // namespace quorvel::suite
