/*
 * Runs the program's entry function in-process with made-up arguments, environment and folders,
 * and checks which entry it picks, what it prints and which status it returns. A fixture supplies
 * lambdas for the snapshot and desktop entries; these record what reached them, so a refused
 * launch shows as an unset desktop result. The suite folder option is tried with bad paths, a good
 * path, the real suite folder and folders that others own or can write to. The launches that
 * succeed also show which preferences file goes with which folder.
 */
#include "QuorvelBrenlix/Services/SuiteLaunch.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>

#include "QuorvelBrenlix/Models/FileUserDefaults.h"
#include "Support/TemporaryFolder.h"
#include "Support/Requirement.h"

namespace brenlix::app {
namespace {

namespace fs = std::filesystem;

// Members are initialised in the order they are declared, and `root`, `real`, `environment` and
// `temporaryRoots` are built from the ones above them, so the order matters.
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
    std::optional<SuiteLaunch> desktopGot;
    int snapshots = 0;

    // Puts the program name in front, as in argv, and returns the exit status. The entries capture
    // this fixture, so what they record can be read after the call.
    int run(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), "quorvel-brenlix");
        MainEntries entries;
        entries.snapshot = [this] {
            ++snapshots;
            return 0;
        };
        entries.desktop = [this](const SuiteLaunch& launch) {
            desktopGot = launch;
            return 0;
        };
        // Both values are copied in at call time, so a test may change `temporaryRoots` on the
        // fixture before it calls run.
        entries.realSuiteFolder = real;
        entries.temporaryRoots = temporaryRoots;
        return runMain(arguments, environment, err, entries);
    }
};

struct OutcomeCase {
    const char* name;
    std::vector<std::string> arguments;  // "@" stands for the fixture temporary root
    std::string message;                 // after "QuorvelBrenlix: "; "@" as above
};

std::string expand(const std::string& text, const std::string& root) {
    std::string out = text;
    // The search goes on after the inserted text, so an "@" within the root is not expanded again.
    // With root /tmp/x, "@/a" becomes "/tmp/x/a".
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
    EXPECT_EQ(f.run(arguments), 2);
    EXPECT_EQ(f.err.str(), "QuorvelBrenlix: " + expand(c.message, f.root) + "\n");
    EXPECT_FALSE(f.desktopGot);
    // The preferences would live below this folder, so its absence shows that the refusal came
    // before they were set up.
    EXPECT_FALSE(fs::exists(f.home.path() / "config"));
}

// GoogleTest finds this overload through the argument's namespace and prints the case name instead
// of the object's raw bytes.
void PrintTo(const OutcomeCase& c, std::ostream* os) { *os << c.name; }

// In "climbsOut" with root /tmp/x, the path /tmp/x/a/../../b resolves to /tmp/b, outside the root
// although it begins with it. Messages quote the path as it was typed. The case names become part
// of the test names, so they must be made of letters, digits or underscores.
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
    // On its own the relative path would end with status 2, so 0 shows that it was not examined.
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
    // The launch holds its defaults through a base type. The cast checks the concrete kind and
    // gives access to the file path.
    auto defaults = std::dynamic_pointer_cast<FileUserDefaults>(f.desktopGot->defaults);
    ASSERT_TRUE(defaults);
    EXPECT_EQ(defaults->file(), f.home.path() / "config/quorvel/com.quorvel.brenlix.json");
}

TEST(RunMain, AGoodFolderIsMadeOursAndMovesTheSuitePreferencesToTheQaDomain) {
    LaunchFixture f;
    // Neither "run" nor "suite" exists beforehand, so the launch has to create the parent as well.
    EXPECT_EQ(f.run({"--suite-folder", f.root + "/run/suite"}), 0);
    EXPECT_EQ(f.err.str(), "");
    ASSERT_TRUE(f.desktopGot);
    ASSERT_EQ(f.desktopGot->folders.size(), 1u);
    EXPECT_EQ(f.desktopGot->folders[0].url(), fs::path(f.root + "/run/suite"));
    struct stat status {};
    ASSERT_EQ(::stat((f.root + "/run/suite").c_str(), &status), 0);
    // The mask drops the file type bits that stat reports in the same field. What remains must be
    // access for the owner alone.
    EXPECT_EQ(status.st_mode & 0777, 0700u);
    auto defaults = std::dynamic_pointer_cast<FileUserDefaults>(f.desktopGot->defaults);
    ASSERT_TRUE(defaults);
    EXPECT_EQ(defaults->file(), f.home.path() / "config/quorvel/com.quorvel.brenlix.qa.json");
}

TEST(RunMain, TheRealSuiteFolderIsRefusedEvenWhenATemporaryRootLiesInIt) {
    LaunchFixture f;
    fs::create_directories(f.real + "/tmp");
    // The value lies inside an allowed temporary root, so the root check would accept it and just
    // the comparison with the real folder can refuse it.
    f.temporaryRoots = {f.real + "/tmp"};
    const std::string value = f.real + "/tmp/run";
    EXPECT_EQ(f.run({"--suite-folder", value}), 2);
    EXPECT_EQ(f.err.str(), "QuorvelBrenlix: --suite-folder must not be the real suite folder: " + value + "\n");
    EXPECT_FALSE(fs::exists(value));
}

// The order is XDG_RUNTIME_DIR, TMPDIR, then /tmp, which is there even with an empty environment.
// Relative values are dropped.
TEST(RunMain, TheTemporaryRoots) {
    EXPECT_EQ(SuiteLaunch::temporaryRoots({}), (std::vector<std::string>{"/tmp"}));
    EXPECT_EQ(SuiteLaunch::temporaryRoots({{"XDG_RUNTIME_DIR", "/run/user/1"}, {"TMPDIR", "/var/tmp"}}),
              (std::vector<std::string>{"/run/user/1", "/var/tmp", "/tmp"}));
    EXPECT_EQ(SuiteLaunch::temporaryRoots({{"XDG_RUNTIME_DIR", "run"}, {"TMPDIR", "tmp"}}),
              (std::vector<std::string>{"/tmp"}));
    EXPECT_EQ(SuiteLaunch::realSuiteFolder(),
              quorvel::suite::SuiteFolder::plain(quorvel::suite::SuiteFolder::realHome()).url().string());
}

TEST(RunMain, UnderASharedTemporaryRootOnlyOurPrivateFoldersAreUsed) {
    LaunchFixture f;
    // A shared root like /tmp: anyone may create entries in it.
    ::chmod(f.root.c_str(), 01777);
    // The mode is set by a separate chmod because the umask would clear bits at creation. Write
    // access for everyone without the sticky bit lets any user rename or replace what lies in the
    // folder.
    fs::create_directories(f.root + "/planted");
    ::chmod((f.root + "/planted").c_str(), 0777);
    const std::string value = f.root + "/planted/suite";
    EXPECT_EQ(f.run({"--suite-folder", value}), 2);
    EXPECT_EQ(f.err.str(), "QuorvelBrenlix: --suite-folder must be inside the temporary folder: " + value + "\n");
    EXPECT_FALSE(fs::exists(value));
}

TEST(RunMain, UnderASharedTemporaryRootAFolderOfAnotherUserIsRefused) {
    // Giving a folder to another user takes root privileges.
    if (::geteuid() != 0) QUORVEL_SKIP_OR_FAIL_IN_CI("needs root to give a folder away");
    LaunchFixture f;
    ::chmod(f.root.c_str(), 01777);
    fs::create_directories(f.root + "/theirs");
    ASSERT_EQ(::chown((f.root + "/theirs").c_str(), 65534, 65534), 0);
    ::chmod((f.root + "/theirs").c_str(), 0755);
    // The mode 0755 lets no one but the owner write, so ownership alone is the ground for refusal.
    const std::string value = f.root + "/theirs";
    EXPECT_EQ(f.run({"--suite-folder", value}), 2);
    EXPECT_EQ(f.err.str(), "QuorvelBrenlix: --suite-folder must be inside the temporary folder: " + value + "\n");
}

TEST(RunMain, TheDesktopEntryNotBuiltYetSaysSoWithStatusTwo) {
    LaunchFixture f;
    std::ostringstream err;
    // The two empty braces leave both entry functions unset. The fixture lends its environment and
    // folders, while the message goes to a local stream.
    EXPECT_EQ(runMain({"quorvel-brenlix"}, f.environment, err, MainEntries{{}, {}, f.real, {f.root}}), 2);
    EXPECT_EQ(err.str(), "QuorvelBrenlix: the desktop app is not built yet; use --snapshot-json\n");
}

}  // namespace
}  // namespace brenlix::app
