/*
 * Runs the program's start through runMain with a made-up environment and recording entry points,
 * and checks the exit status, the one error line and which folders and preference files the launch
 * picks. LaunchFixture supplies the temporary root, the home and the entries, and keeps the
 * SuiteLaunch handed to the desktop entry so that a test can question it afterwards. Checking an
 * option and making its folder are separate steps: run() must leave the disk as it was, and only
 * claimFolder() creates the suite folder. Further tests cover shared temporary roots, links of
 * other users and starts by the message bus.
 */
#include "QuorvelBrenlix/Models/SuiteLaunch.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <sstream>

#include "QuorvelBrenlix/Models/FileUserDefaults.h"
#include "QuorvelBrenlix/Models/MonitorStore.h"
#include "QuorvelBrenlix/Support/AppFakes.h"
#include "QuorvelBrenlix/Support/MonitorFixture.h"
#include "Support/Files.h"
#include "Support/Requirement.h"
#include "Support/TemporaryFolder.h"
#include "Support/Unprivileged.h"

namespace brenlix::app {
namespace {

namespace fs = std::filesystem;

// Keeps the temporary root and the home in separate folders, so a test can tell what a start did
// in each. XDG_CONFIG_HOME points into the home, which makes every preference file land under
// home/config.
struct LaunchFixture {
    quorvel::testing::TemporaryFolder temporary{"quorvel-launch-tmp"};
    quorvel::testing::TemporaryFolder home{"quorvel-launch-home"};
    std::string root = temporary.path().string();
    std::string real = (home.path() / ".local/share/Quorvel/Suite").string();
    Environment environment{
        {"TMPDIR", root}, {"HOME", home.path().string()}, {"XDG_CONFIG_HOME", (home.path() / "config").string()}};
    // The fixture root stands for $TMPDIR; /tmp, which holds the fixtures, is left out.
    std::vector<std::string> temporaryRoots{root};
    std::ostringstream err;
    // Stays empty unless the desktop entry was reached, which is how tests see that a start was
    // stopped earlier.
    std::optional<SuiteLaunch> desktopGot;
    int snapshots = 0;

    // Puts the program name in front, as in argv, and returns the exit status. The members are
    // read at the time of the call, so a test may change temporaryRoots first.
    int run(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), "quorvel-brenlix");
        MainEntries entries;
        entries.snapshot = [this] {
            ++snapshots;
            return 0;
        };
        entries.desktop = [this](const SuiteLaunch& launch) {
            // A copy, because the launch is passed by reference and tests use it after runMain has
            // returned.
            desktopGot = launch;
            return 0;
        };
        entries.realSuiteFolder = real;
        entries.temporaryRoots = temporaryRoots;
        return runMain(arguments, environment, err, entries);
    }
};

// Every path below `root` with its kind, to show that nothing was made.
std::set<std::string> treeOf(const fs::path& root) {
    std::set<std::string> tree;
    // The link test comes first because is_directory() follows links and would report a link to a
    // folder as a folder. The iterator itself does not descend into linked folders by default.
    for (const auto& entry : fs::recursive_directory_iterator(root))
        tree.insert(entry.path().string() + (entry.is_symlink() ? "@" : entry.is_directory() ? "/" : ""));
    return tree;
}

struct OutcomeCase {
    const char* name;
    std::vector<std::string> arguments;  // "@" stands for the fixture temporary root
    std::string message;                 // after "QuorvelBrenlix: "; "@" as above
};

// Replaces each "@" by the root and goes on searching behind the inserted text, so a root that
// itself contains "@" cannot cause an endless loop. With the root "/tmp/r", "@/a" becomes
// "/tmp/r/a" and the search resumes at index 6.
std::string expand(const std::string& text, const std::string& root) {
    std::string out = text;
    for (auto at = out.find('@'); at != std::string::npos; at = out.find('@', at + root.size()))
        out.replace(at, 1, root);
    return out;
}

class BadSuiteFolder : public ::testing::TestWithParam<OutcomeCase> {};

TEST_P(BadSuiteFolder, PrintsOneLineAndEndsWithStatusTwoBeforeAnythingIsCreated) {
    const OutcomeCase& c = GetParam();
    LaunchFixture f;
    std::vector<std::string> arguments;
    for (const auto& a : c.arguments) arguments.push_back(expand(a, f.root));
    // Status 2 marks a start refused because of its arguments or surroundings; the entries in the
    // fixture return 0.
    EXPECT_EQ(f.run(arguments), 2);
    EXPECT_EQ(f.err.str(), "QuorvelBrenlix: " + expand(c.message, f.root) + "\n");
    EXPECT_FALSE(f.desktopGot);
    // Preferences would be stored here, so its absence shows that the refusal came before any were
    // written.
    EXPECT_FALSE(fs::exists(f.home.path() / "config"));
}

void PrintTo(const OutcomeCase& c, std::ostream* os) {
    *os << c.name;
}

// A missing and an empty value give the same message. "@/a/../../b" begins with the root as text,
// but the two steps up lead from a to the root and then to its parent, so comparing prefixes would
// wrongly accept it. The root itself is refused too: the folder has to lie below it. Messages
// repeat the path as it was typed, not in its resolved form.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadSuiteFolder,
    ::testing::Values(
        OutcomeCase{"last", {"--suite-folder"}, "--suite-folder needs a path"},
        OutcomeCase{"empty", {"--suite-folder", ""}, "--suite-folder needs a path"},
        OutcomeCase{"relative", {"--suite-folder", "suite"}, "--suite-folder needs an absolute path: suite"},
        OutcomeCase{"theRootItself", {"--suite-folder", "@"}, "--suite-folder must be inside the temporary folder: @"},
        OutcomeCase{"climbsOut",
                    {"--suite-folder", "@/a/../../b"},
                    "--suite-folder must be inside the temporary folder: @/a/../../b"},
        OutcomeCase{"elsewhere",
                    {"--suite-folder", "/proc/suite"},
                    "--suite-folder must be inside the temporary folder: /proc/suite"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RunMain, TheSnapshotCommandComesFirstAndIgnoresTheSuiteOption) {
    LaunchFixture f;
    // The relative folder would end a desktop start with status 2; here it must not even produce a
    // message.
    EXPECT_EQ(f.run({"--suite-folder", "relative", "--snapshot-json"}), 0);
    EXPECT_EQ(f.snapshots, 1);
    EXPECT_EQ(f.err.str(), "");
    EXPECT_FALSE(f.desktopGot);
}

TEST(RunMain, WithoutTheOptionTheSuiteUsesThePlainFolderAndTheStandardDomain) {
    LaunchFixture f;
    EXPECT_EQ(f.run({"--floating"}), 0);
    ASSERT_TRUE(f.desktopGot);
    EXPECT_EQ(f.desktopGot->folders, quorvel::suite::SuiteFolder::reachable(std::nullopt));
    // The launch holds its defaults through a base type. The cast gives null for any other store,
    // so it is asserted before file() is used.
    auto defaults = std::dynamic_pointer_cast<FileUserDefaults>(f.desktopGot->defaults);
    ASSERT_TRUE(defaults);
    EXPECT_EQ(defaults->file(), f.home.path() / "config/quorvel/com.quorvel.brenlix.json");
}

TEST(RunMain, AGoodFolderIsMadeOnlyWhenTheStartGoesOnAndMovesTheSuitePreferencesToTheQaDomain) {
    LaunchFixture f;
    EXPECT_EQ(f.run({"--suite-folder", f.root + "/run/suite"}), 0);
    EXPECT_EQ(f.err.str(), "");
    ASSERT_TRUE(f.desktopGot);
    ASSERT_EQ(f.desktopGot->folders.size(), 1u);
    EXPECT_EQ(f.desktopGot->folders[0].url(), fs::path(f.root + "/run/suite"));
    // Checking the option makes nothing: a start that fails later leaves nothing behind.
    EXPECT_FALSE(fs::exists(f.root + "/run"));
    // The preference folder is not made by the run either, although the defaults objects already
    // exist.
    EXPECT_FALSE(fs::exists(f.home.path() / "config"));
    // An empty result means no error. It is also what a launch without the option returns, where
    // there is nothing to make.
    EXPECT_EQ(f.desktopGot->claimFolder(), std::nullopt);
    struct stat status {};
    ASSERT_EQ(::stat((f.root + "/run/suite").c_str(), &status), 0);
    // Only the owner may enter or list the new folder; the mask drops the file type bits from
    // st_mode.
    EXPECT_EQ(status.st_mode & 0777, 0700u);
    auto defaults = std::dynamic_pointer_cast<FileUserDefaults>(f.desktopGot->defaults);
    ASSERT_TRUE(defaults);
    EXPECT_EQ(defaults->file(), f.home.path() / "config/quorvel/com.quorvel.brenlix.qa.json");
    // The option moves only the suite's own preferences. The monitor goes on using the standard
    // file.
    auto monitor = std::dynamic_pointer_cast<FileUserDefaults>(f.desktopGot->monitorDefaults);
    ASSERT_TRUE(monitor);
    EXPECT_EQ(monitor->file(), f.home.path() / "config/quorvel/com.quorvel.brenlix.json");
}

TEST(RunMain, WithoutTheOptionThereIsNoFolderToMake) {
    LaunchFixture f;
    EXPECT_EQ(f.run({}), 0);
    ASSERT_TRUE(f.desktopGot);
    EXPECT_EQ(f.desktopGot->claimFolder(), std::nullopt);
    // Compares the pointers: without the option both names refer to one and the same store, not to
    // two stores over one file.
    EXPECT_EQ(f.desktopGot->defaults, f.desktopGot->monitorDefaults);
}

// The keys as the running app writes them: the monitor's through its store
// on the launch's monitor defaults, the participant's own-icon key through
// the participant's defaults (the app's key-value store over them).
struct DomainCase {
    const char* name;
    std::vector<std::string> arguments;  // "@" stands for the fixture temporary root
    const char* participantFile;         // where "QuorvelSuite.showOwnIcon" lands
};

void PrintTo(const DomainCase& c, std::ostream* os) {
    *os << c.name;
}

class LaunchDomains : public ::testing::TestWithParam<DomainCase> {};

// Starts the app with the case's arguments, writes the monitor's keys and the participant's key
// through the stores the launch supplied, then reads both files back to see which key went where.
TEST_P(LaunchDomains, TheMonitorsKeysStayInTheStandardDomain) {
    const DomainCase& c = GetParam();
    LaunchFixture f;
    std::vector<std::string> arguments;
    for (const auto& a : c.arguments) arguments.push_back(expand(a, f.root));
    ASSERT_EQ(f.run(arguments), 0) << f.err.str();
    ASSERT_TRUE(f.desktopGot);
    const fs::path folder = f.home.path() / "config/quorvel";
    {
        testing::MonitorFixture m;
        // run() took its arguments by value, so the program name it added is not in this vector
        // and has to be added again for the store.
        arguments.insert(arguments.begin(), "quorvel-brenlix");
        MonitorStore store(MonitorStoreServices{m.main, m.scheduler, m.clock, f.desktopGot->monitorDefaults,
                                                m.source.make(), m.poster, arguments});
        store.menuBarDisplay.set(MenuBarDisplay::bar);
        store.floatingTheme.set(FloatingTheme::dark);
        store.alertSettings.set(testing::alertsOff());
    }
    ASSERT_TRUE(f.desktopGot->defaults);
    f.desktopGot->defaults->setValue("QuorvelSuite.showOwnIcon", false);

    // A file that was never written gives an empty set, so the cases without the option can expect
    // no QA file at all through the same comparison.
    const auto keysOf = [&](const char* name) {
        std::set<std::string> keys;
        if (!fs::exists(folder / name)) return keys;
        const nlohmann::json document = nlohmann::json::parse(quorvel::testing::readFile(folder / name));
        for (const auto& [key, value] : document.items()) keys.insert(key);
        return keys;
    };
    const std::set<std::string> monitorKeys{"alertSettings", "floating.theme", "menuBarDisplay"};
    std::set<std::string> standard = monitorKeys;
    // The standard file must hold the three monitor keys in every case. The icon key joins one of
    // the two sets: with the option it is the only key in the QA file, without it it is the fourth
    // in the standard file.
    std::set<std::string> qa;
    (std::string(c.participantFile) == "com.quorvel.brenlix.json" ? standard : qa).insert("QuorvelSuite.showOwnIcon");
    EXPECT_EQ(keysOf("com.quorvel.brenlix.json"), standard);
    EXPECT_EQ(keysOf("com.quorvel.brenlix.qa.json"), qa);
}

// The last case gives the option twice, after another option; both folders are acceptable, and the
// preferences must still go to the QA file.
INSTANTIATE_TEST_SUITE_P(
    Cases, LaunchDomains,
    ::testing::Values(DomainCase{"noOption", {}, "com.quorvel.brenlix.json"},
                      DomainCase{"otherOptions", {"--open", "settings"}, "com.quorvel.brenlix.json"},
                      DomainCase{"suiteFolder", {"--suite-folder", "@/run/suite"}, "com.quorvel.brenlix.qa.json"},
                      DomainCase{"suiteFolderAfterOthers",
                                 {"--open", "cleanup", "--suite-folder", "@/a", "--suite-folder", "@/b"},
                                 "com.quorvel.brenlix.qa.json"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RunMain, WithoutAUsableQaDomainTheStartEndsBeforeAnythingIsCreated) {
    // Two ways to block the domain: a plain file where its folder should be, and a link in place
    // of the preference file itself.
    for (const char* blocker : {"quorvel", "quorvel/com.quorvel.brenlix.qa.json"}) {
        SCOPED_TRACE(blocker);
        LaunchFixture f;
        const fs::path config = f.home.path() / "config";
        fs::create_directories(config);
        if (std::string(blocker) == "quorvel") {
            quorvel::testing::writeFile(config / "quorvel", "not a folder");
        } else {
            // The domain file is a link: the store would never touch it.
            fs::create_directories(config / "quorvel");
            // The target does not exist, so a write through the link would create elsewhere.json
            // and show up in the tree comparison.
            fs::create_symlink(f.home.path() / "elsewhere.json", config / blocker);
        }
        // Taken after the blocker is in place, so any difference later comes from the start
        // itself.
        const auto before = treeOf(f.home.path());
        EXPECT_EQ(f.run({"--suite-folder", f.root + "/run/suite"}), 2);
        EXPECT_EQ(f.err.str(), "QuorvelBrenlix: the QA defaults domain is not available\n");
        EXPECT_FALSE(f.desktopGot);
        EXPECT_FALSE(fs::exists(f.root + "/run"));
        EXPECT_EQ(treeOf(f.home.path()), before);
    }
}

TEST(RunMain, TheRealSuiteFolderIsRefusedEvenWhenATemporaryRootLiesInIt) {
    LaunchFixture f;
    fs::create_directories(f.real + "/tmp");
    // The only temporary root lies inside the real suite folder. The path therefore passes as
    // temporary, and only the check against the real folder can refuse it.
    f.temporaryRoots = {f.real + "/tmp"};
    const std::string value = f.real + "/tmp/run";
    EXPECT_EQ(f.run({"--suite-folder", value}), 2);
    EXPECT_EQ(f.err.str(), "QuorvelBrenlix: --suite-folder must not be the real suite folder: " + value + "\n");
    EXPECT_FALSE(fs::exists(value));
}

TEST(RunMain, TheTemporaryRoots) {
    EXPECT_EQ(SuiteLaunch::temporaryRoots({}), (std::vector<std::string>{"/tmp"}));
    // The order is the runtime folder, then TMPDIR, then /tmp.
    EXPECT_EQ(SuiteLaunch::temporaryRoots({{"XDG_RUNTIME_DIR", "/run/user/1"}, {"TMPDIR", "/var/tmp"}}),
              (std::vector<std::string>{"/run/user/1", "/var/tmp", "/tmp"}));
    // Relative values are dropped rather than resolved against the working folder, which leaves
    // only /tmp.
    EXPECT_EQ(SuiteLaunch::temporaryRoots({{"XDG_RUNTIME_DIR", "run"}, {"TMPDIR", "tmp"}}),
              (std::vector<std::string>{"/tmp"}));
    EXPECT_EQ(SuiteLaunch::realSuiteFolder(),
              quorvel::suite::SuiteFolder::plain(quorvel::suite::SuiteFolder::realHome()).url().string());
}

TEST(RunMain, UnderASharedTemporaryRootOnlyOurPrivateFoldersAreUsed) {
    LaunchFixture f;
    // A shared root like /tmp: anyone may create entries in it.
    ::chmod(f.root.c_str(), 01777);
    // The folder is ours, but the mode set next lets anyone write to it and has no sticky bit, so
    // others could swap what lies inside. The mode needs a chmod of its own because the umask
    // would trim it at creation.
    fs::create_directories(f.root + "/planted");
    ::chmod((f.root + "/planted").c_str(), 0777);
    const std::string value = f.root + "/planted/suite";
    EXPECT_EQ(f.run({"--suite-folder", value}), 2);
    EXPECT_EQ(f.err.str(), "QuorvelBrenlix: --suite-folder must be inside the temporary folder: " + value + "\n");
    EXPECT_FALSE(fs::exists(value));
}

TEST(RunMain, UnderASharedTemporaryRootAFolderOfAnotherUserIsRefused) {
    if (::geteuid() != 0) QUORVEL_SKIP_OR_FAIL_IN_CI("needs root to give a folder away");
    LaunchFixture f;
    ::chmod(f.root.c_str(), 01777);
    fs::create_directories(f.root + "/theirs");
    // Only root may give a folder away. With mode 0755 nobody but its owner can write to it, so
    // the foreign owner is the one reason left to refuse it.
    ASSERT_EQ(::chown((f.root + "/theirs").c_str(), 65534, 65534), 0);
    ::chmod((f.root + "/theirs").c_str(), 0755);
    const std::string value = f.root + "/theirs";
    EXPECT_EQ(f.run({"--suite-folder", value}), 2);
    EXPECT_EQ(f.err.str(), "QuorvelBrenlix: --suite-folder must be inside the temporary folder: " + value + "\n");
}

// Another user's link in a shared sticky folder (as /tmp is) pointing at a
// folder of ours: following it would make the suite folder wherever they chose.
TEST(RunMain, ALinkOfAnotherUserInAStickySharedRootIsNotFollowed) {
    if (::geteuid() != 0) QUORVEL_SKIP_OR_FAIL_IN_CI("needs root to act as another user");
    LaunchFixture f;
    ASSERT_EQ(::chmod(f.root.c_str(), 01777), 0);
    fs::create_directory(f.root + "/mine");
    ASSERT_EQ(::chmod((f.root + "/mine").c_str(), 0700), 0);
    const std::string link = f.root + "/x";
    // The link has to be created under the other uid, since the owner of the link is what decides
    // here.
    quorvel::testing::runUnprivileged([&] { ASSERT_EQ(::symlink((f.root + "/mine").c_str(), link.c_str()), 0); });
    struct stat status {};
    // lstat looks at the link itself; stat would report the owner of the folder behind it, which
    // is us.
    ASSERT_EQ(::lstat(link.c_str(), &status), 0);
    ASSERT_EQ(status.st_uid, quorvel::testing::unprivilegedUid);

    const std::string value = link + "/y";
    EXPECT_EQ(f.run({"--suite-folder", value}), 2);
    EXPECT_EQ(f.err.str(), "QuorvelBrenlix: --suite-folder must be inside the temporary folder: " + value + "\n");
    EXPECT_FALSE(f.desktopGot);
    // Checks the far end of the link, where a followed path would have put the folder.
    EXPECT_FALSE(fs::exists(f.root + "/mine/y"));

    // The same link made by this user is followed.
    LaunchFixture own;
    ASSERT_EQ(::chmod(own.root.c_str(), 01777), 0);
    fs::create_directory(own.root + "/mine");
    ASSERT_EQ(::chmod((own.root + "/mine").c_str(), 0700), 0);
    fs::create_directory_symlink(own.root + "/mine", own.root + "/x");
    EXPECT_EQ(own.run({"--suite-folder", own.root + "/x/y"}), 0) << own.err.str();
    ASSERT_TRUE(own.desktopGot);
    // The launch keeps the resolved path: x/y was given and mine/y comes out, so the link is no
    // longer part of it.
    EXPECT_EQ(own.desktopGot->folders.at(0).url(), fs::path(own.root + "/mine/y"));
}

TEST(LaunchRole, ABusActivatedStartIsTheBackgroundOnlyStartAndLogsOneLine) {
    struct Case {
        Environment environment;
        bool background;
    };
    // Either starter variable is enough on its own. A session bus address alone is not, as
    // ordinary desktop programs have one too, and a starter variable that is set but empty does
    // not count.
    const std::vector<Case> cases{
        {{}, false},
        {{{"DBUS_SESSION_BUS_ADDRESS", "unix:path=/run/user/0/bus"}}, false},
        {{{"DBUS_STARTER_BUS_TYPE", "session"}}, true},
        {{{"DBUS_STARTER_ADDRESS", "unix:path=/run/user/0/bus"}}, true},
        {{{"DBUS_STARTER_BUS_TYPE", "session"}, {"DBUS_STARTER_ADDRESS", "unix:path=/run/user/0/bus"}}, true},
        {{{"DBUS_STARTER_BUS_TYPE", ""}}, false},
    };
    for (const Case& c : cases) {
        // A new sink for each case, so a line logged by one case cannot be counted in the next.
        testing::LogSinkScope log;
        EXPECT_EQ(isBusActivation(c.environment), c.background);
        EXPECT_EQ(applyLaunchRole(c.environment), c.background);
        const auto lines = log.sink->lines();
        if (!c.background) {
            EXPECT_TRUE(lines.empty());
            continue;
        }
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].subsystem, "com.quorvel.brenlix");
        EXPECT_EQ(lines[0].category, "launch");
        EXPECT_EQ(lines[0].level, quorvel::LogLevel::normal);
        EXPECT_EQ(lines[0].message, "Launched background-only (an intent): switched to the menu bar app role");
    }
}

TEST(RunMain, TheDesktopEntryNotBuiltYetSaysSoWithStatusTwo) {
    LaunchFixture f;
    std::ostringstream err;
    // Both entry functions are empty, so the start has no desktop to call and must report that
    // instead of calling an empty std::function, which would throw.
    EXPECT_EQ(runMain({"quorvel-brenlix"}, f.environment, err, MainEntries{{}, {}, f.real, {f.root}}), 2);
    EXPECT_EQ(err.str(), "QuorvelBrenlix: the desktop app is not built yet; use --snapshot-json\n");
}

}  // namespace
}  // namespace brenlix::app
