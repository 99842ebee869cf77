/*
 * Exercises a settings store kept in a JSON file, comparing what it returns with the folder and
 * the raw content on disk. Most tests start from an empty temporary config folder, in which the
 * first write creates the subfolder, the file and a lock file. The cases cover several stores and
 * processes writing to one file, content that cannot be used, and files that cannot be read, where
 * the write must fail and change nothing.
 */
#include "QuorvelBrenlix/Models/FileUserDefaults.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "BrenlixCore/Alerts/AlertSettings.h"
#include "QuorvelBrenlix/Support/AppFakes.h"
#include "Support/ChildProcess.h"
#include "Support/Files.h"
#include "Support/TemporaryFolder.h"
#include "Support/Unprivileged.h"

namespace brenlix::app::testing {
namespace {

namespace fs = std::filesystem;
using quorvel::testing::readFile;
using quorvel::testing::TemporaryFolder;
using quorvel::testing::writeFile;

// `folder` and `file` are only paths; nothing exists there until a test or a store creates it.
// Each is built from the member before it, so the order of declaration matters.
struct DefaultsFixture {
    TemporaryFolder config{"quorvel-defaults"};
    fs::path folder = config.path() / "quorvel";
    fs::path file = folder / "com.quorvel.brenlix.json";

    // Sorted because a directory is listed in no fixed order. The folder must exist, or the
    // iterator throws.
    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

// Looks at the path itself and does not follow a link. The mask drops the file type and leaves the
// permission bits, so a folder can be compared with 0700.
mode_t modeOf(const fs::path& path) {
    struct stat status {};
    EXPECT_EQ(::lstat(path.c_str(), &status), 0);
    return status.st_mode & 0777;
}

TEST(FileUserDefaults, TheFolderComesFromTheEnvironment) {
    EXPECT_EQ(FileUserDefaults::folder({{"XDG_CONFIG_HOME", "/c"}, {"HOME", "/h"}}), fs::path("/c/quorvel"));
    // A relative value is treated as if it were not set, so the result is the same as with HOME
    // alone.
    EXPECT_EQ(FileUserDefaults::folder({{"XDG_CONFIG_HOME", "relative"}, {"HOME", "/h"}}),
              fs::path("/h/.config/quorvel"));
    EXPECT_EQ(FileUserDefaults::folder({{"HOME", "/h"}}), fs::path("/h/.config/quorvel"));
}

TEST(FileUserDefaults, OneStorePerDomainIsSharedInTheProcess) {
    DefaultsFixture f;
    const Environment environment{{"XDG_CONFIG_HOME", f.config.path().string()}};
    auto a = FileUserDefaults::shared(FileUserDefaults::standardDomain, environment);
    auto b = FileUserDefaults::shared("com.quorvel.brenlix", environment);
    auto qa = FileUserDefaults::shared(FileUserDefaults::qaDomain, environment);
    // These compare pointers: the constant and the written-out name are one domain, so both calls
    // return the same object.
    EXPECT_EQ(a, b);
    EXPECT_NE(a, qa);
    EXPECT_EQ(a->file(), f.file);
    EXPECT_EQ(qa->file(), f.folder / "com.quorvel.brenlix.qa.json");
}

TEST(FileUserDefaults, WritesAPrivateFileAtomicallyAndReadsItBack) {
    DefaultsFixture f;
    {
        FileUserDefaults defaults(f.file);
        EXPECT_EQ(defaults.value("menuBarDisplay"), std::nullopt);
        defaults.setValue("menuBarDisplay", "bar");
        defaults.setValue("alertSettings", AlertSettings().toJson());
        defaults.setValue("gone", 1);
        defaults.removeValue("gone");
        EXPECT_TRUE(defaults.lastWriteSucceeded());
    }
    EXPECT_EQ(modeOf(f.folder), 0700u);
    EXPECT_EQ(modeOf(f.file), 0600u);
    // The exact list also shows that no temporary file is left behind, while the lock file stays.
    EXPECT_EQ(f.entries(), (std::vector<std::string>{"com.quorvel.brenlix.json", "com.quorvel.brenlix.json.lock"}));
    const auto stored = nlohmann::json::parse(readFile(f.file));
    EXPECT_EQ(stored["menuBarDisplay"], "bar");
    EXPECT_TRUE(stored["alertSettings"].is_object());  // nested, not encoded text
    EXPECT_FALSE(stored.contains("gone"));
    // A new store has nothing in memory yet, so these values come from the file.
    FileUserDefaults again(f.file);
    EXPECT_EQ(again.string("menuBarDisplay"), "bar");
    EXPECT_EQ(AlertSettings::fromJson(*again.value("alertSettings")), AlertSettings());
}

TEST(FileUserDefaults, AWriteKeepsWhatAnotherProcessWroteMeanwhile) {
    DefaultsFixture f;
    // Two objects on one file play two processes, each with its own idea of the content. A write
    // that saved only that idea would drop "a" at the second call and "b" at the third.
    FileUserDefaults mine(f.file);
    FileUserDefaults theirs(f.file);
    mine.setValue("a", 1);
    theirs.setValue("b", 2);  // theirs never read "a"
    mine.setValue("c", 3);    // mine never read "b"
    FileUserDefaults reader(f.file);
    EXPECT_EQ(reader.value("a"), nlohmann::json(1));
    EXPECT_EQ(reader.value("b"), nlohmann::json(2));
    EXPECT_EQ(reader.value("c"), nlohmann::json(3));
    EXPECT_EQ(mine.value("b"), nlohmann::json(2));  // refreshed by its own write
}

TEST(FileUserDefaults, TwoProcessesWritingDifferentKeysInALoopLoseNothing) {
    DefaultsFixture f;
    constexpr int count = 200;
    const std::string helper = quorvel::testing::helperPath("defaults_writer");
    quorvel::testing::ChildProcess first(helper, {f.file.string(), "first", std::to_string(count)});
    quorvel::testing::ChildProcess second(helper, {f.file.string(), "second", std::to_string(count)});
    // Both helpers are launched before either gets its word, so the time a process needs to start
    // does not keep the two loops apart.
    first.send("go");
    second.send("go");
    EXPECT_EQ(first.readLine(), "done");
    EXPECT_EQ(second.readLine(), "done");
    EXPECT_EQ(first.wait(), 0);
    EXPECT_EQ(second.wait(), 0);
    const auto stored = nlohmann::json::parse(readFile(f.file));
    // Two writers with 200 keys each must leave 400. A read and write that were not locked
    // together would lose some of the other's keys.
    EXPECT_EQ(stored.size(), 2u * count);
    for (int i = 0; i < count; ++i) {
        // The fallback -1 equals no index, so a missing key fails here and the message shows which
        // number it was.
        EXPECT_EQ(stored.value("first-" + std::to_string(i), -1), i);
        EXPECT_EQ(stored.value("second-" + std::to_string(i), -1), i);
    }
}

TEST(FileUserDefaults, ACorruptFileReadsAsEmptyAndIsKeptAsideByTheNextWrite) {
    // Three ways to be unusable: JSON that is cut off, valid JSON that is not an object, and bytes
    // that are not valid UTF-8.
    for (const std::string& corrupt :
         {std::string("{\"menuBarDisplay\": \"bar\""), std::string("[1, 2]"), std::string("\xff\xfe")}) {
        DefaultsFixture f;
        writeFile(f.file, corrupt);
        LogSinkScope log;
        FileUserDefaults defaults(f.file);
        EXPECT_EQ(defaults.value("menuBarDisplay"), std::nullopt);
        EXPECT_EQ(readFile(f.file), corrupt);  // reading changes nothing
        defaults.setValue("floating.look", "faint");
        EXPECT_TRUE(defaults.lastWriteSucceeded());
        const auto names = f.entries();
        // The three are the new settings file, its lock file and the old content under another
        // name.
        ASSERT_EQ(names.size(), 3u);
        const auto kept = std::find_if(names.begin(), names.end(), [](const std::string& n) {
            return n.rfind("com.quorvel.brenlix.json.unusable-", 0) == 0;
        });
        ASSERT_NE(kept, names.end());
        EXPECT_EQ(readFile(f.folder / *kept), corrupt);
        EXPECT_EQ(nlohmann::json::parse(readFile(f.file)), (nlohmann::json{{"floating.look", "faint"}}));
        // Reading and writing together log a single line, and it names the kept file so that a
        // user can find it.
        ASSERT_EQ(log.sink->lines().size(), 1u);
        EXPECT_NE(log.sink->lines()[0].message.find(*kept), std::string::npos);
    }
}

TEST(FileUserDefaults, TwoCorruptFilesInOneSecondAreBothKept) {
    DefaultsFixture f;
    LogSinkScope log;
    writeFile(f.file, "one");
    // Each temporary store meets the bad file afresh and moves it aside before writing its own.
    FileUserDefaults(f.file).setValue("a", 1);
    writeFile(f.file, "two");
    FileUserDefaults(f.file).setValue("a", 2);
    int kept = 0;
    for (const auto& name : f.entries())
        if (name.find(".unusable-") != std::string::npos) ++kept;
    // Both writes usually fall within one second, so a kept name built from the time alone would
    // let the second file replace the first.
    EXPECT_GE(kept, 2);
}

TEST(FileUserDefaults, AFileThatCannotBeReadIsLeftAloneAndTheWriteFails) {
    struct Case {
        const char* name;
        std::function<void(const DefaultsFixture&)> make;
    };
    // Each case puts something other than a regular file at the settings path.
    const std::vector<Case> cases{
        {"link",
         [](const DefaultsFixture& f) {
             writeFile(f.config.path() / "elsewhere.json", "{\"a\": 1}");
             fs::create_directories(f.folder);
             fs::create_symlink(f.config.path() / "elsewhere.json", f.file);
         }},
        {"directory", [](const DefaultsFixture& f) { fs::create_directories(f.file / "inside"); }},
        {"fifo",
         [](const DefaultsFixture& f) {
             fs::create_directories(f.folder);
             // Opening a fifo for reading normally blocks until a writer appears, so a store that
             // simply opened it would hang the test.
             ASSERT_EQ(::mkfifo(f.file.c_str(), 0600), 0);
         }},
    };
    for (const Case& c : cases) {
        DefaultsFixture f;
        c.make(f);
        const auto before = f.entries();
        LogSinkScope log;
        FileUserDefaults defaults(f.file);
        EXPECT_EQ(defaults.value("a"), std::nullopt) << c.name;
        defaults.setValue("a", 2);
        EXPECT_FALSE(defaults.lastWriteSucceeded()) << c.name;
        auto after = f.entries();
        // The lock file is the one addition allowed. Unlike corrupt content, these entries are not
        // moved aside either, so the names must match exactly.
        after.erase(std::remove(after.begin(), after.end(), "com.quorvel.brenlix.json.lock"), after.end());
        EXPECT_EQ(after, before) << c.name;
        ASSERT_EQ(log.sink->lines().size(), 1u) << c.name;
        EXPECT_EQ(log.sink->lines()[0].level, quorvel::LogLevel::error);
    }
    // The table compares names only, so the link is set up once more to check the content behind
    // it, which a write through the link would change.
    DefaultsFixture f;
    writeFile(f.config.path() / "elsewhere.json", "{\"a\": 1}");
    fs::create_directories(f.folder);
    fs::create_symlink(f.config.path() / "elsewhere.json", f.file);
    LogSinkScope log;
    FileUserDefaults(f.file).setValue("a", 2);
    EXPECT_EQ(readFile(f.config.path() / "elsewhere.json"), "{\"a\": 1}");  // the link's target is untouched
}

// Root reads every file, so the body runs as an unprivileged user.
TEST(FileUserDefaults, AFileWithoutPermissionIsLeftAlone) {
    quorvel::testing::runUnprivileged([] {
        DefaultsFixture f;
        // Mode 0 stops reading, but the owner of the folder could still rename a new file over
        // this one, so only the store's own refusal keeps the old content. The mode is restored
        // later so that the test can read it.
        writeFile(f.file, "{\"a\": 1}");
        ::chmod(f.file.c_str(), 0);
        LogSinkScope log;
        FileUserDefaults defaults(f.file);
        defaults.setValue("a", 2);
        EXPECT_FALSE(defaults.lastWriteSucceeded());
        ::chmod(f.file.c_str(), 0600);
        EXPECT_EQ(readFile(f.file), "{\"a\": 1}");
    });
}

}  // namespace
}  // namespace brenlix::app::testing
