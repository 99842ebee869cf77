/*
 * Exercises how the value after --suite-folder is accepted, refused or turned into a folder, using
 * real temporary directories. resolve() reads the arguments and yields either a problem or the
 * accepted folder with the root that contains it. claim() creates the missing folders below such a
 * root, while check() gives the same answers on the layouts tried here and creates nothing.
 * followsForeignLink() reports links of other users, which make resolve() refuse a value. Two
 * tests need root, because they give files to another user.
 */
#include "BrenlixCore/Util/SuiteFolderArgument.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "Support/Files.h"
#include "Support/Requirement.h"
#include "Support/ScopedUmask.h"
#include "Support/TemporaryFolder.h"

namespace brenlix {
namespace {

namespace fs = std::filesystem;
using SuiteFolderArgument::Problem;
using SuiteFolderArgument::Resolution;

struct Fixture {
    quorvel::testing::TemporaryFolder temporary{"quorvel-suite-root"};
    quorvel::testing::TemporaryFolder home{"quorvel-suite-home"};
    // root and real are built from the two folders above, and members are initialised in
    // declaration order, so these lines must stay below them.
    std::string root = temporary.path().string();
    std::string real = (home.path() / ".local/share/Quorvel/Suite").string();
    Fixture() { fs::create_directories(real); }
    Resolution resolve(std::vector<std::string> arguments) const {
        arguments.insert(arguments.begin(), "quorvel-brenlix");
        return SuiteFolderArgument::resolve(arguments, {root}, real);
    }
};

Resolution accepted(const std::string& folder, const std::string& root) {
    return {std::nullopt, folder, root};
}
Resolution refused(Problem problem) {
    return {problem, std::nullopt, std::nullopt};
}

TEST(SuiteFolderArgument, OutcomesOfTheOption) {
    Fixture f;
    fs::create_directories(f.root + "/existing");
    fs::create_symlink(f.real, f.root + "/to-real");
    fs::create_symlink(f.root + "/existing", f.root + "/to-existing");
    const std::string elsewhere = f.home.path().string() + "/suite";
    struct Case {
        std::vector<std::string> arguments;
        Resolution expected;
    };
    // No option at all gives an empty result, neither folder nor problem. The first --suite-folder
    // wins, so the later "rel" is not even reported, and whatever follows the option is its value,
    // which is why "--floating" fails as a relative path. Links and dots are resolved before the
    // containment test: /to-existing/x is accepted as /existing/x, while /a/../.. climbs above the
    // root. A refusal still quotes the text as it was given.
    const std::vector<Case> cases{
        {{}, {}},
        {{"--suite-folder"}, refused(Problem::missingValue())},
        {{"--suite-folder", ""}, refused(Problem::missingValue())},
        {{"--suite-folder", "suite"}, refused(Problem::notAbsolute("suite"))},
        {{"--suite-folder", f.root + "/a/b"}, accepted(f.root + "/a/b", f.root)},
        {{"--suite-folder", f.root + "/existing/"}, accepted(f.root + "/existing", f.root)},
        {{"--suite-folder", f.root + "/to-existing/x"}, accepted(f.root + "/existing/x", f.root)},
        {{"--suite-folder", f.root}, refused(Problem::outsideTemporaryFolder(f.root))},
        {{"--suite-folder", f.root + "/a/../.."}, refused(Problem::outsideTemporaryFolder(f.root + "/a/../.."))},
        {{"--suite-folder", f.root + "/../x"}, refused(Problem::outsideTemporaryFolder(f.root + "/../x"))},
        {{"--suite-folder", elsewhere}, refused(Problem::outsideTemporaryFolder(elsewhere))},
        {{"--suite-folder", f.root + "/to-real"}, refused(Problem::outsideTemporaryFolder(f.root + "/to-real"))},
        {{"--suite-folder", f.root + "/a", "--suite-folder", "rel"}, accepted(f.root + "/a", f.root)},
        {{"--suite-folder", "--floating"}, refused(Problem::notAbsolute("--floating"))},
    };
    for (const Case& c : cases) {
        std::string label;
        for (const auto& a : c.arguments) label += "[" + a + "]";
        EXPECT_EQ(f.resolve(c.arguments), c.expected) << label;
    }
}

TEST(SuiteFolderArgument, ATemporaryRootInsideTheRealFolderRefusesEveryValue) {
    Fixture f;
    // The root lies inside the real folder, so inside + "/x" passes the containment test and is
    // then refused for being within the real folder. That is the one way to reach this problem
    // here, since in the other layouts the real folder is already outside the root.
    const std::string inside = f.real + "/tmp";
    fs::create_directories(inside);
    const std::vector<std::string> arguments{"p", "--suite-folder", inside + "/x"};
    EXPECT_EQ(SuiteFolderArgument::resolve(arguments, {inside}, f.real),
              refused(Problem::realSuiteFolder(inside + "/x")));
    // Letter case does not matter in this comparison.
    std::string upper = f.real;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(SuiteFolderArgument::resolve(arguments, {inside}, upper),
              refused(Problem::realSuiteFolder(inside + "/x")));
}

TEST(SuiteFolderArgument, RootsThatAreTheFileSystemRootAreSkipped) {
    Fixture f;
    // Each absolute path lies below "/", so honouring it as a root would let any value through.
    // With "/" skipped, the second root is the one reported; with "/" alone, no root is left to
    // contain the value.
    EXPECT_EQ(SuiteFolderArgument::resolve({"p", "--suite-folder", f.root + "/a"}, {"/", f.root}, f.real),
              accepted(f.root + "/a", f.root));
    EXPECT_EQ(SuiteFolderArgument::resolve({"p", "--suite-folder", f.root + "/a"}, {"/"}, f.real),
              refused(Problem::outsideTemporaryFolder(f.root + "/a")));
}

TEST(SuiteFolderArgument, Messages) {
    EXPECT_EQ(Problem::notAbsolute("x").description(), "--suite-folder needs an absolute path: x");
    EXPECT_EQ(Problem::outsideTemporaryFolder("/y").description(),
              "--suite-folder must be inside the temporary folder: /y");
    EXPECT_EQ(Problem::realSuiteFolder("/z").description(), "--suite-folder must not be the real suite folder: /z");
    EXPECT_EQ(Problem::missingValue().description(), "--suite-folder needs a path");
}

TEST(SuiteFolderArgument, ResolvesPathsWhoseTailDoesNotExist) {
    Fixture f;
    EXPECT_EQ(SuiteFolderArgument::resolve("/"), "/");
    // Nothing below the root exists yet, so the tail is tidied as text: "." goes, "b/.." cancels
    // out and the trailing slash is dropped, leaving /a/c.
    EXPECT_EQ(SuiteFolderArgument::resolve(f.root + "/a/./b/../c/"), f.root + "/a/c");
    EXPECT_EQ(SuiteFolderArgument::resolve(f.root + "//a"), f.root + "/a");
    fs::create_symlink("/nonexistent-target", f.root + "/dangling");
    // A dangling link exists, but its real path does not resolve.
    EXPECT_EQ(SuiteFolderArgument::resolve(f.root + "/dangling/x"), std::nullopt);
}

mode_t modeOf(const std::string& path) {
    struct stat status {};
    // lstat reports on a link itself rather than its target. EXPECT is used because ASSERT cannot
    // return from a function with a result; on failure the zeroed status yields mode 0.
    EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
    return status.st_mode & 07777;
}

TEST(SuiteFolderArgument, ClaimCreatesTheMissingTailPrivately) {
    Fixture f;
    {
        // With no umask bits set, the 0700 seen below must come from claim() itself; a strict
        // umask could hide a wider mode.
        quorvel::testing::ScopedUmask mask(0);
        EXPECT_TRUE(SuiteFolderArgument::claim(f.root, f.root + "/a/b"));
    }
    EXPECT_EQ(modeOf(f.root + "/a"), 0700u);
    EXPECT_EQ(modeOf(f.root + "/a/b"), 0700u);
    EXPECT_TRUE(SuiteFolderArgument::claim(f.root, f.root + "/a/b"));  // already ours
}

TEST(SuiteFolderArgument, ClaimRefusesWhatOthersCouldChange) {
    Fixture f;
    fs::create_directories(f.root + "/shared");
    ::chmod((f.root + "/shared").c_str(), 0775);
    // Group write on a parent, 0775, is enough for a refusal, and nothing may be left behind.
    EXPECT_FALSE(SuiteFolderArgument::claim(f.root, f.root + "/shared/suite"));
    EXPECT_FALSE(fs::exists(f.root + "/shared/suite"));

    fs::create_directories(f.root + "/open");
    ::chmod((f.root + "/open").c_str(), 0707);
    // Here the writable folder is the target itself, so the last part of the path is checked as
    // well as its parents.
    EXPECT_FALSE(SuiteFolderArgument::claim(f.root, f.root + "/open"));

    quorvel::testing::writeFile(f.root + "/file", "x");
    EXPECT_FALSE(SuiteFolderArgument::claim(f.root, f.root + "/file/suite"));

    // A link put in place after the path was resolved is not followed.
    fs::create_directories(f.root + "/target");
    fs::create_symlink(f.root + "/target", f.root + "/swapped");
    EXPECT_FALSE(SuiteFolderArgument::claim(f.root, f.root + "/swapped/suite"));
    EXPECT_FALSE(fs::exists(f.root + "/target/suite"));

    // The folder has to be strictly below the root: neither the root itself nor a path elsewhere
    // can be claimed.
    EXPECT_FALSE(SuiteFolderArgument::claim(f.root, f.root));
    EXPECT_FALSE(SuiteFolderArgument::claim(f.root, f.home.path().string() + "/x"));
}

TEST(SuiteFolderArgument, ClaimRefusesAFolderOfAnotherUser) {
    if (::geteuid() != 0) QUORVEL_SKIP_OR_FAIL_IN_CI("needs root to give a folder away");
    Fixture f;
    fs::create_directories(f.root + "/theirs");
    // Must succeed for the test to mean anything: a 0700 folder of our own would be accepted, so
    // the owner is the sole reason left for the refusal.
    ASSERT_EQ(::chown((f.root + "/theirs").c_str(), 65534, 65534), 0);
    ::chmod((f.root + "/theirs").c_str(), 0700);
    EXPECT_FALSE(SuiteFolderArgument::claim(f.root, f.root + "/theirs/suite"));
}

TEST(SuiteFolderArgument, CheckLooksLikeClaimButMakesNothing) {
    Fixture f;
    EXPECT_TRUE(SuiteFolderArgument::check(f.root, f.root + "/a/b"));
    EXPECT_FALSE(fs::exists(f.root + "/a"));
    fs::create_directories(f.root + "/shared");
    ::chmod((f.root + "/shared").c_str(), 0775);
    EXPECT_FALSE(SuiteFolderArgument::check(f.root, f.root + "/shared/suite"));
    fs::create_directories(f.root + "/target");
    fs::create_symlink(f.root + "/target", f.root + "/swapped");
    EXPECT_FALSE(SuiteFolderArgument::check(f.root, f.root + "/swapped/suite"));
    EXPECT_FALSE(SuiteFolderArgument::check(f.root, f.root));
}

// The kernel's protected-symlinks rule: in a sticky world-writable folder a
// link is followed only when it belongs to the follower or to the folder's owner.
TEST(SuiteFolderArgument, LinksOfOtherUsersInStickySharedFoldersAreNotFollowed) {
    if (::geteuid() != 0) QUORVEL_SKIP_OR_FAIL_IN_CI("needs root to give links away");
    Fixture f;
    const uid_t other = 65534;
    fs::create_directories(f.root + "/target");
    const auto folder = [&](const std::string& name, mode_t mode, uid_t owner) {
        fs::create_directories(f.root + "/" + name);
        EXPECT_EQ(::chown((f.root + "/" + name).c_str(), owner, owner), 0);
        EXPECT_EQ(::chmod((f.root + "/" + name).c_str(), mode), 0);
    };
    const auto link = [&](const std::string& at, const std::string& to, uid_t owner) {
        fs::create_symlink(to, f.root + "/" + at);
        // lchown changes the link itself; chown would follow it and give away the target folder.
        EXPECT_EQ(::lchown((f.root + "/" + at).c_str(), owner, owner), 0);
    };
    folder("sticky", 01777, 0);
    folder("theirSticky", 01777, other);
    folder("open", 0777, 0);
    // The links all end at the same folder, so the differing answers below depend on who owns the
    // link and the folder holding it, not on where it leads.
    link("sticky/foreign", f.root + "/target", other);
    link("sticky/mine", f.root + "/target", 0);
    link("sticky/relative", "../target", other);
    link("theirSticky/theirs", f.root + "/target", other);
    link("open/foreign", f.root + "/target", other);
    // Our own link, but its target passes through the foreign one, so testing just the links in
    // the path as typed would miss it.
    link("viaOwnLink", f.root + "/sticky/foreign", 0);
    struct Case {
        std::string path;
        bool foreign;
    };
    // A foreign link counts as the last part of the path as well as in the middle, and a missing
    // part gives false rather than an error.
    const std::vector<Case> cases{
        {f.root + "/sticky/foreign/suite", true},       {f.root + "/sticky/foreign", true},
        {f.root + "/sticky/relative/suite", true},      {f.root + "/viaOwnLink/suite", true},
        {f.root + "/sticky/../sticky/foreign/x", true}, {f.root + "/sticky/mine/suite", false},
        {f.root + "/theirSticky/theirs/suite", false},  // the folder's owner made it
        {f.root + "/open/foreign/suite", false},        // not sticky: the folder checks refuse it
        {f.root + "/sticky/missing/suite", false},      {f.root + "/target/suite", false},
    };
    for (const Case& c : cases) EXPECT_EQ(SuiteFolderArgument::followsForeignLink(c.path), c.foreign) << c.path;

    const std::string value = f.root + "/sticky/foreign/suite";
    // The target is inside the root, so without the link rule this value would be accepted as
    // /target/suite, just as the one through sticky/mine is.
    EXPECT_EQ(f.resolve({"--suite-folder", value}), refused(Problem::outsideTemporaryFolder(value)));
    EXPECT_EQ(f.resolve({"--suite-folder", f.root + "/sticky/mine/suite"}), accepted(f.root + "/target/suite", f.root));
}

}  // namespace
}  // namespace brenlix
