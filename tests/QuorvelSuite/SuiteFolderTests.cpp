/*
 * Checks how SuiteFolder turns a path into the suite's layout, how it chooses the home and the
 * folders a process can reach, and what prepare() does on disk. The path and home rules are mostly
 * tested as pure functions on made-up paths, with a few cases that read the real password database
 * and environment. The prepare() cases work in a TemporaryFolder and look at modes, errors and
 * leftover files.
 */
#include "QuorvelSuite/SuiteFolder.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <unordered_set>

#include "QuorvelSuite/SuiteTestSupport.h"
#include "Support/ScopedEnvironment.h"
#include "Support/ScopedUmask.h"

namespace quorvel::suite {
namespace {

namespace fs = std::filesystem;
using testing::TemporaryFolder;

// The mask keeps the setuid, setgid and sticky bits along with the usual nine, so an unexpected
// special bit also fails a comparison.
mode_t permissions(const fs::path& path) {
    struct stat status {};
    EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
    return status.st_mode & 07777;
}

using ::quorvel::testing::ScopedEnvironment;
using ::quorvel::testing::ScopedUmask;

TEST(SuiteFolder, SpellingsOfOnePathAreEqual) {
    const SuiteFolder plainSpelling(fs::path("/tmp/suite/x"));
    for (const char* spelling :
         {"/tmp/suite/./x", "/tmp/suite/y/../x", "/tmp/suite/x/", "/tmp//suite/x", "/tmp/./suite/x/."}) {
        // Braces are needed here: with parentheses the line would declare a function taking an
        // fs::path named spelling.
        const SuiteFolder other{fs::path(spelling)};
        EXPECT_EQ(other, plainSpelling) << spelling;
        // Equal folders must hash equally, or an unordered container would keep two entries for
        // one folder. Lexical normalisation alone is not enough, since it turns "x/." into "x/"
        // and keeps that trailing slash.
        EXPECT_EQ(std::hash<SuiteFolder>{}(other), std::hash<SuiteFolder>{}(plainSpelling)) << spelling;
    }
    EXPECT_NE(SuiteFolder(fs::path("/tmp/suite/x")), SuiteFolder(fs::path("/tmp/suite/y")));
}

TEST(SuiteFolder, RelativePathsAreMadeAbsolute) {
    const SuiteFolder folder{fs::path("some/folder")};
    EXPECT_TRUE(folder.url().is_absolute());
    // The base is the current directory, and the comparison is lexical, so the folder need not
    // exist.
    EXPECT_EQ(folder.url(), (fs::current_path() / "some/folder").lexically_normal());
}

TEST(SuiteFolder, Layout) {
    const SuiteFolder folder{fs::path("/tmp/suite")};
    EXPECT_EQ(folder.glancesURL(), fs::path("/tmp/suite/glances"));
    EXPECT_EQ(folder.lockURL(), fs::path("/tmp/suite/host.lock"));
    EXPECT_EQ(folder.settingsURL(), fs::path("/tmp/suite/settings.json"));
    EXPECT_EQ(folder.glanceURL(SuiteApp::kesmar), fs::path("/tmp/suite/glances/kesmar.json"));
    EXPECT_EQ(SuiteFolder::plain("/home/ann").url(), fs::path("/home/ann/.local/share/Quorvel/Suite"));
    EXPECT_EQ(SuiteFolder::plain("/home/ann/").url(), fs::path("/home/ann/.local/share/Quorvel/Suite"));
}

// The first absolute path wins, in the order password entry, $HOME, then "/". With "relative/home"
// and "/elsewhere" the first is rejected and the second taken; with no entry and "relative" both
// fail and "/" remains.
TEST(SuiteFolder, HomeRule) {
    struct Case {
        const char* passwordHome;
        const char* environmentHome;
        const char* expected;
    };
    const Case cases[] = {
        {"/home/ann", "/elsewhere", "/home/ann"},  // the password entry wins over $HOME
        {"", "/elsewhere", "/elsewhere"},
        {"relative/home", "/elsewhere", "/elsewhere"},
        {nullptr, "/elsewhere", "/elsewhere"},
        {nullptr, "relative", "/"},
        {nullptr, "", "/"},
        {nullptr, nullptr, "/"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SuiteFolder::homeFrom(c.passwordHome, c.environmentHome), fs::path(c.expected))
            << (c.passwordHome ? c.passwordHome : "(none)") << " / "
            << (c.environmentHome ? c.environmentHome : "(none)");
    }
}

TEST(SuiteFolder, RealHomeIgnoresHome) {
    // A sandbox-like $HOME must not move the suite folder.
    const passwd* entry = ::getpwuid(::getuid());
    // Without an absolute home in the password entry the rule falls back to $HOME, and the test
    // would have nothing to prove.
    if (entry == nullptr || entry->pw_dir == nullptr || entry->pw_dir[0] != '/') {
        GTEST_SKIP() << "no absolute home for this user in the password database";
    }
    // Copied into a path at once, because getpwuid() returns static storage that a later lookup
    // may overwrite.
    const fs::path expected = entry->pw_dir;
    ScopedEnvironment home("HOME", "/tmp/somewhere-else");
    EXPECT_EQ(SuiteFolder::realHome(), expected);
}

TEST(SuiteFolder, SandboxFlagIsPresenceOfTheVariable) {
    {
        ScopedEnvironment unset("APP_SANDBOX_CONTAINER_ID", nullptr);
        EXPECT_FALSE(SuiteFolder::isSandboxed());
        const auto folders = SuiteFolder::reachable(std::nullopt);
        ASSERT_EQ(folders.size(), 1u);
        EXPECT_EQ(folders[0], SuiteFolder::plain(SuiteFolder::realHome()));
    }
    {
        // An empty value still counts as sandboxed, because only the presence of the variable is
        // tested.
        ScopedEnvironment empty("APP_SANDBOX_CONTAINER_ID", "");
        EXPECT_TRUE(SuiteFolder::isSandboxed());
        EXPECT_TRUE(SuiteFolder::reachable(std::nullopt).empty());
        // Naming a group does not help here: group() yields nothing on Linux, and a sandboxed
        // process is not offered the plain folder.
        EXPECT_TRUE(SuiteFolder::reachable(std::string("group.com.quorvel.suite")).empty());
    }
}

TEST(SuiteFolder, NoGroupContainersOnLinux) {
    EXPECT_EQ(SuiteFolder::group("group.com.quorvel.suite"), std::nullopt);
}

// The two inputs act independently: the sandbox removes the plain folder, and a group adds its
// own. The plain folder comes first when both are reachable, and the vector comparison checks that
// order.
TEST(SuiteFolder, ReachableRule) {
    const fs::path home = "/home/ann";
    const SuiteFolder group{fs::path("/containers/group")};
    struct Case {
        bool sandboxed;
        bool withGroup;
        std::vector<SuiteFolder> expected;
    };
    const std::vector<Case> cases{
        {false, false, {SuiteFolder::plain(home)}},
        {false, true, {SuiteFolder::plain(home), group}},
        {true, false, {}},
        {true, true, {group}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SuiteFolder::reachable(c.sandboxed, home, c.withGroup ? std::optional(group) : std::nullopt),
                  c.expected)
            << "sandboxed " << c.sandboxed << " group " << c.withGroup;
    }
}

TEST(SuiteFolderPrepare, CreatesMissingFoldersPrivateWhateverTheUmask) {
    TemporaryFolder temp;
    // 0700 with 0277 masked out is 0500, which has no owner write bit. An ordinary user could then
    // not create "b" inside "a", so each level needs its mode set before the next one is made.
    ScopedUmask mask(0277);  // would leave 0500 without the explicit chmod
    const SuiteFolder folder(temp.path() / "a" / "b" / "Suite");
    folder.prepare();
    for (const fs::path& created : {temp.path() / "a", temp.path() / "a" / "b", folder.url(), folder.glancesURL()}) {
        EXPECT_TRUE(fs::is_directory(created)) << created;
        EXPECT_EQ(permissions(created), 0700u) << created;
    }
    // prepare() makes directories only; the lock and settings files are left to the code that uses
    // them.
    EXPECT_FALSE(fs::exists(folder.lockURL()));
    EXPECT_FALSE(fs::exists(folder.settingsURL()));
}

TEST(SuiteFolderPrepare, ExistingFolderGetsOnlyGlances) {
    TemporaryFolder temp;
    const fs::path url = temp.path() / "Suite";
    ASSERT_EQ(::mkdir(url.c_str(), 0755), 0);
    // The umask may have trimmed the mode given to mkdir(), so it is set again to start from
    // exactly 0755.
    ASSERT_EQ(::chmod(url.c_str(), 0755), 0);
    const SuiteFolder folder(url);
    folder.prepare();
    EXPECT_EQ(permissions(url), 0755u) << "an existing folder keeps its mode";
    EXPECT_EQ(permissions(folder.glancesURL()), 0700u);
    folder.prepare();  // everything exists: no error
}

TEST(SuiteFolderPrepare, FailsBelowARegularFile) {
    TemporaryFolder temp;
    testing::writeFile(temp.path() / "file", "x");
    struct Case {
        fs::path url;
        // The error must name the path component that is in the way, not the folder that was asked
        // for: for "file/Suite" that is "file".
        fs::path failing;
    };
    const Case cases[] = {
        {temp.path() / "file" / "Suite", temp.path() / "file"},
        {temp.path() / "file", temp.path() / "file"},
    };
    for (const Case& c : cases) {
        try {
            SuiteFolder(c.url).prepare();
            // Reached only if prepare() returned without throwing.
            ADD_FAILURE() << "no error for " << c.url;
        } catch (const fs::filesystem_error& error) {
            EXPECT_EQ(error.code(), std::error_code(ENOTDIR, std::generic_category())) << c.url;
            EXPECT_EQ(error.path1(), c.failing);
        }
    }
    EXPECT_TRUE(fs::is_regular_file(temp.path() / "file"));
}

TEST(SuiteFolderPrepare, FailsWhenGlancesIsAFile) {
    TemporaryFolder temp;
    const SuiteFolder folder(temp.path() / "Suite");
    ASSERT_EQ(::mkdir(folder.url().c_str(), 0700), 0);
    testing::writeFile(folder.glancesURL(), "not a directory");
    EXPECT_THROW(folder.prepare(), fs::filesystem_error);
    // The file in the way is neither deleted nor replaced by a directory.
    EXPECT_TRUE(fs::is_regular_file(folder.glancesURL()));
}

// Writers killed mid-write leave temporary files; preparing the folder
// removes this user's that are over a minute old, in both folders, and
// nothing else.
TEST(SuiteFolderPrepare, RemovesStaleTemporaryFilesOfKilledWriters) {
    TemporaryFolder temp;
    const SuiteFolder folder(temp.path() / "Suite");
    // The first call only creates the two folders, so that files can be placed in them; the second
    // call below does the cleaning.
    folder.prepare();
    const auto make = [](const fs::path& path, int secondsAgo) {
        testing::writeFile(path, "partial");
        struct timespec times[2];
        ::clock_gettime(CLOCK_REALTIME, &times[0]);
        times[0].tv_sec -= secondsAgo;
        // utimensat() takes the access time first and the modification time second; both are set
        // back by the same amount.
        times[1] = times[0];
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    };
    const fs::path oldSettings = folder.url() / ".settings.json.tmp-k1LLed";
    const fs::path oldGlance = folder.glancesURL() / ".brenlix.json.tmp-aB0123";
    const fs::path fresh = folder.glancesURL() / ".kesmar.json.tmp-wr1t1n";
    const fs::path notOurs = folder.url() / "notes.tmp-aB0123";
    // Against the limit of a minute, 90 and 3600 seconds are stale and 5 is not. The last file is
    // old enough but lacks the leading dot of the temporary names, so it must stay.
    make(oldSettings, 90);
    make(oldGlance, 3600);
    make(fresh, 5);
    make(notOurs, 3600);
    folder.prepare();
    EXPECT_FALSE(fs::exists(oldSettings));
    EXPECT_FALSE(fs::exists(oldGlance));
    EXPECT_TRUE(fs::exists(fresh)) << "a writer may be using it";
    EXPECT_TRUE(fs::exists(notOurs));
}

}  // namespace
}  // namespace quorvel::suite
