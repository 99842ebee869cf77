/*
 * Checks the rules that decide whether a path may be deleted, using real folders and links in a
 * scratch tree. The path helpers come first, on plain text and on the list of protected roots. A
 * table of PolicyCase entries then runs through one parameterized test, which builds the item,
 * asks SafetyPolicy, and compares the decision with an exact refusal text or an allowed real path.
 * Later tests change the tree before or during a check, to show what is resolved anew and what a
 * decision keeps hold of. The last ones cover which home folders are accepted and where the home
 * is read from.
 */
#include "BrenlixCore/Cleanup/SafetyPolicy.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>

#include <algorithm>
#include <functional>

#include "BrenlixCore/Cleanup/HomeFolder.h"
#include "ScratchTree.h"
#include "Support/ScopedEnvironment.h"

namespace brenlix {
namespace {

using testing::ScratchTree;
namespace fs = std::filesystem;

// A path is within a root when it equals the root or continues it after a slash: "/h/a/b" is in
// "/h/a", but "/h/ab" is not, although the text matches. A trailing slash on the root still admits
// what is below it but no longer the bare folder, so "/h/a" is not in "/h/a/". The root "/"
// contains everything, and an empty root contains nothing.
TEST(IsWithin, PathBoundariesOnly) {
    struct Case {
        const char* path;
        const char* root;
        bool within;
    };
    const Case cases[] = {
        {"/h/a", "/h/a", true},    {"/h/a/b", "/h/a", true},
        {"/h/ab", "/h/a", false},  {"/h/.sshkeys/c", "/h/.ssh", false},
        {"/h/a/b", "/h/a/", true}, {"/h/a", "/h/a/", false},
        {"/h", "/h/a", false},     {"/anything", "/", true},
        {"/h/a", "", false},
    };
    for (const Case& c : cases) EXPECT_EQ(isWithin(c.path, c.root), c.within) << c.path << " in " << c.root;
}

// The ending may sit on any component, so a file deep inside a photo library is protected through
// its ancestor. It must close the name: "old.keychain" matches and "keychain.txt" does not. A
// folder named just "photoslibrary", without the dot, is not protected, and a trailing slash does
// not hide a match.
TEST(NeverTouch, ProtectedComponentsAreCaseSensitiveNameEndings) {
    struct Case {
        const char* path;
        bool protectedPath;
    };
    const Case cases[] = {
        {"/h/Pictures/Old.photoslibrary", true},
        {"/h/x/Old.photoslibrary/resources/a.jpg", true},
        {"/h/x/Old.PhotosLibrary", false},
        {"/h/Backups.backupdb/2024", true},
        {"/h/login.keychain-db", true},
        {"/h/x/old.keychain", true},
        {"/h/x/keychain.txt", false},
        {"/h/x.backupbundle/", true},
        {"/h/photoslibrary", false},
    };
    for (const Case& c : cases) EXPECT_EQ(NeverTouch::hasProtectedComponent(c.path), c.protectedPath) << c.path;
}

// Compares whole strings, so a root above or below `value` does not count as finding it.
bool contains(const std::vector<std::string>& list, const std::string& value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

TEST(NeverTouch, ALinkedRootIsReplacedByItsRealPathAndAMissingOneStaysAsJoined) {
    ScratchTree tree;
    // The tree covers the different kinds of root: Pictures links to a place inside the home, .ssh
    // links to one outside it, .mozilla is a real folder, and .gnupg does not exist.
    tree.homeFolder("Media/Pics");
    ScratchTree::link(tree.inHome("Media/Pics"), tree.inHome("Pictures"));
    tree.folder(tree.outside() / "keys");
    ScratchTree::link(tree.outside() / "keys", tree.inHome(".ssh"));
    tree.homeFolder(".mozilla");
    // The home is given through a link too: every root sits under its real path.
    ScratchTree::link(tree.home(), tree.root() / "home-link");
    // Expected roots are built on the canonical home, because the scratch folder's own path might
    // contain links.
    const std::string home = fs::canonical(tree.home()).string();

    const std::vector<std::string> roots = NeverTouch::roots(tree.root() / "home-link");
    EXPECT_TRUE(contains(roots, home + "/Media/Pics"));
    // The link's own path must be gone, not listed beside its target: the real place is what gets
    // compared with an item.
    EXPECT_FALSE(contains(roots, home + "/Pictures"));
    EXPECT_TRUE(contains(roots, fs::canonical(tree.outside() / "keys").string()));
    EXPECT_FALSE(contains(roots, home + "/.ssh"));
    EXPECT_TRUE(contains(roots, home + "/.mozilla"));
    EXPECT_TRUE(contains(roots, home + "/.gnupg"));  // missing: joined onto the home
    EXPECT_TRUE(contains(roots, home + "/.local/share/keyrings"));
    for (const std::string& root : roots) EXPECT_FALSE(root.starts_with((tree.root() / "home-link").string())) << root;
}

// One row of the policy table. The item and the allowed roots are functions, not paths, because
// the scratch tree they refer to does not exist until the test runs.
struct PolicyCase {
    std::string name;
    std::function<fs::path(const ScratchTree&)> item;                  // builds the tree, returns the item
    std::function<std::vector<fs::path>(const ScratchTree&)> allowed;  // allowed roots
    std::string expected;  // refusal text, or "allowed:" + path relative to the real home
};

// googletest finds this through the argument's namespace and prints the case name on failure.
// Without it, the output would be a dump of the object's bytes.
void PrintTo(const PolicyCase& c, std::ostream* os) {
    *os << c.name;
}

// The narrowest permission, with the item as its own allowed root. A refusal in such a case
// therefore comes from another rule than the allowlist.
std::vector<fs::path> itself(const fs::path& p) {
    return {p};
}

class SafetyPolicyRules : public ::testing::TestWithParam<PolicyCase> {};

// Each case gets its own tree. A case may break several rules, so comparing the exact text also
// pins down which rule answers first.
TEST_P(SafetyPolicyRules, FirstRuleThatAppliesDecides) {
    const PolicyCase& c = GetParam();
    ScratchTree tree;
    // Must run before `allowed`: this call creates the folders and links, and the allowed roots
    // may name what it made.
    const fs::path item = c.item(tree);
    const std::vector<fs::path> allowed = c.allowed(tree);
    const SafetyPolicy policy(tree.home());
    const SafetyDecision decision = policy.check(item, allowed);

    const std::string prefix = "allowed:";
    if (c.expected.starts_with(prefix)) {
        // The expected path is relative to the home: "allowed:.cache/uv" becomes the canonical
        // home followed by "/.cache/uv". For an item given with dot-dot, this shows that the
        // decision carries the resolved path and not the one passed in.
        const std::string real = fs::canonical(tree.home()).string() + "/" + c.expected.substr(prefix.size());
        ASSERT_TRUE(decision.isAllowed()) << decision.reason();
        // The expected decision is built without the details of the checked entry, so the identity
        // is compared by itself below.
        EXPECT_EQ(decision, SafetyDecision::allowed(real, {}));
        struct stat st {};
        // lstat describes the entry itself and does not follow a link in the last component, so
        // device and inode belong to what would be deleted.
        ASSERT_EQ(::lstat(real.c_str(), &st), 0);
        ASSERT_TRUE(decision.identity().has_value());
        EXPECT_EQ(decision.identity()->device, st.st_dev);
        EXPECT_EQ(decision.identity()->inode, st.st_ino);
        EXPECT_EQ(decision.identity()->isDirectory, S_ISDIR(st.st_mode));
    } else {
        EXPECT_EQ(decision, SafetyDecision::refused(c.expected));
        // A refusal must not carry an identity that a caller could go on to use for a deletion.
        EXPECT_FALSE(decision.identity().has_value());
    }
}

// Gives the whole home as the allowed root. The home itself is still refused under it, and so is a
// hidden folder directly inside: .colima passes when it is named as its own root, but not when it
// is covered only by the home.
const auto homeOf = [](const ScratchTree& t) { return std::vector<fs::path>{t.home()}; };

// The order of the rules shows where several apply. "Missing" is allowed by its root but answers
// "Already gone", and "ParentLinkPointingOutside" has a link on its path yet is refused for lying
// outside the home. The last argument turns each case name into part of the test name, so names
// must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, SafetyPolicyRules,
    ::testing::Values(
        PolicyCase{"Missing", [](const ScratchTree& t) { return t.inHome(".cache/yarn"); },
                   [](const ScratchTree& t) { return itself(t.inHome(".cache/yarn")); }, "Already gone"},
        PolicyCase{"LinkedCacheInsideHome",
                   [](const ScratchTree& t) {
                       // The link's target is a real folder in the home, so the refusal is due to
                       // the item being a link and not to where it leads.
                       t.homeFolder("real-yarn");
                       ScratchTree::link(t.inHome("real-yarn"), t.inHome(".cache/yarn"));
                       return t.inHome(".cache/yarn");
                   },
                   [](const ScratchTree& t) { return itself(t.inHome(".cache/yarn")); },
                   "Is a symbolic link; links are never followed for deletion"},
        PolicyCase{"LinkPointingOutside",
                   [](const ScratchTree& t) {
                       // Expects the same text as for a link that stays inside the home: when the
                       // item itself is a link, its target makes no difference.
                       t.folder(t.outside() / "sentinel");
                       ScratchTree::link(t.outside() / "sentinel", t.inHome(".cache/pip"));
                       return t.inHome(".cache/pip");
                   },
                   [](const ScratchTree& t) { return itself(t.inHome(".cache/pip")); },
                   "Is a symbolic link; links are never followed for deletion"},
        // A linked folder above the item would redirect the deletion inside
        // the home: refused, even though the real place would pass.
        PolicyCase{"ParentLinkInsideHomeIsRefused",
                   [](const ScratchTree& t) {
                       // The allowed root is the real folder, so the item would pass the allowlist
                       // once resolved. That leaves the link in its path as the reason for the
                       // refusal.
                       t.homeFolder("Library/Caches/Yarn");
                       ScratchTree::link(t.inHome("Library/Caches"), t.inHome("caches-link"));
                       return t.inHome("caches-link/Yarn");
                   },
                   [](const ScratchTree& t) { return itself(t.inHome("Library/Caches/Yarn")); },
                   SafetyPolicy::linkedPathReason},
        PolicyCase{"ItemInsideAHomeReachedThroughALink",
                   [](const ScratchTree& t) {
                       // Here the link stands above the home, not inside it. The path as written
                       // does not start with the home's path, yet the answer is the linked-path
                       // reason and not "Outside the home folder".
                       t.homeFolder("Library/Caches/Yarn");
                       ScratchTree::link(t.home(), t.root() / "home-link");
                       return t.root() / "home-link/Library/Caches/Yarn";
                   },
                   [](const ScratchTree& t) { return itself(t.inHome("Library/Caches/Yarn")); },
                   SafetyPolicy::linkedPathReason},
        PolicyCase{"ParentLinkPointingOutside",
                   [](const ScratchTree& t) {
                       // The allowlist names the very path that was passed in, which does not
                       // help: the item really lies outside the home, and that decides.
                       t.folder(t.outside() / "cache");
                       ScratchTree::link(t.outside(), t.inHome("elsewhere"));
                       return t.inHome("elsewhere/cache");
                   },
                   [](const ScratchTree& t) { return itself(t.inHome("elsewhere/cache")); }, "Outside the home folder"},
        PolicyCase{"DotDotStayingInside",
                   [](const ScratchTree& t) {
                       // Dot-dot alone is no reason to refuse. The path leaves .cache and enters
                       // it again, no link is involved, and it resolves to .cache/uv.
                       t.homeFolder(".cache/uv");
                       return t.inHome(".cache/../.cache/uv");
                   },
                   [](const ScratchTree& t) { return itself(t.inHome(".cache/uv")); }, "allowed:.cache/uv"},
        PolicyCase{"DotDotLeavingHome",
                   [](const ScratchTree& t) {
                       // The folder is really created, so the refusal is about its place and
                       // cannot be "Already gone". The path starts with the home's text, which
                       // shows that text alone does not put an item inside the home.
                       t.folder(t.outside() / "cache");
                       return t.inHome("../outside/cache");
                   },
                   [](const ScratchTree& t) { return itself(t.inHome("../outside/cache")); },
                   "Outside the home folder"},
        PolicyCase{"TheHomeItself", [](const ScratchTree& t) { return t.home(); }, homeOf,
                   "Refusing to delete the root or home folder"},
        PolicyCase{"TheHomeWithTrailingDot", [](const ScratchTree& t) { return t.home() / "."; }, homeOf,
                   "Refusing to delete the root or home folder"},
        PolicyCase{"TheRootFolder", [](const ScratchTree&) { return fs::path("/"); }, homeOf,
                   "Refusing to delete the root or home folder"},
        PolicyCase{"BesideTheHome", [](const ScratchTree& t) { return t.folder(t.outside() / "cache"); },
                   [](const ScratchTree& t) { return itself(t.outside() / "cache"); }, "Outside the home folder"},
        PolicyCase{"NotBelowAnyAllowedRoot", [](const ScratchTree& t) { return t.homeFolder(".cache/uv"); },
                   [](const ScratchTree& t) { return itself(t.homeFolder(".cache/yarn")); },
                   "Not on the cleanup allowlist"},
        PolicyCase{"NoAllowedRoots", [](const ScratchTree& t) { return t.homeFolder(".cache/uv"); },
                   [](const ScratchTree&) { return std::vector<fs::path>{}; }, "Not on the cleanup allowlist"},
        PolicyCase{"AllowedRootsThatDoNotExist", [](const ScratchTree& t) { return t.homeFolder(".cache/uv"); },
                   [](const ScratchTree& t) {
                       // Neither root exists, and neither would contain .cache/uv if it did. Roots
                       // that cannot be resolved must neither fail the check nor let the item
                       // through.
                       return std::vector<fs::path>{t.inHome(".cache/none"), t.inHome("x")};
                   },
                   "Not on the cleanup allowlist"},
        PolicyCase{"DownloadsDirectlyInHome", [](const ScratchTree& t) { return t.homeFolder("Downloads"); },
                   [](const ScratchTree& t) { return itself(t.inHome("Downloads")); }, "Too close to the home folder"},
        PolicyCase{"HiddenFolderDirectlyInHome", [](const ScratchTree& t) { return t.homeFolder(".colima"); },
                   [](const ScratchTree& t) { return itself(t.inHome(".colima")); }, "allowed:.colima"},
        PolicyCase{"HiddenFolderAllowedOnlyThroughHome", [](const ScratchTree& t) { return t.homeFolder(".colima"); },
                   homeOf, "Too close to the home folder"},
        PolicyCase{"ThreeLevelsDown", [](const ScratchTree& t) { return t.homeFolder("Library/Caches/Yarn"); },
                   [](const ScratchTree& t) { return itself(t.inHome("Library/Caches/Yarn")); },
                   "allowed:Library/Caches/Yarn"},
        PolicyCase{"InsidePictures", [](const ScratchTree& t) { return t.homeFolder("Pictures/site/node_modules"); },
                   [](const ScratchTree& t) { return itself(t.inHome("Pictures/site/node_modules")); },
                   "Protected: ~/Pictures"},
        PolicyCase{"ContainsMobileSyncBackup",
                   [](const ScratchTree& t) { return t.homeFolder("Library/Application Support"); },
                   [](const ScratchTree& t) { return itself(t.inHome("Library/Application Support")); },
                   "Contains protected data: ~/Library/Application Support/MobileSync/Backup"},
        PolicyCase{
            "InsideFirefoxProfiles", [](const ScratchTree& t) { return t.homeFolder(".mozilla/firefox/cache2"); },
            [](const ScratchTree& t) { return itself(t.inHome(".mozilla/firefox/cache2")); }, "Protected: ~/.mozilla"},
        PolicyCase{"ContainsChromeProfile", [](const ScratchTree& t) { return t.homeFolder(".config"); },
                   [](const ScratchTree& t) { return itself(t.inHome(".config")); },
                   "Contains protected data: ~/.config/google-chrome"},
        PolicyCase{"InsideKeyrings", [](const ScratchTree& t) { return t.homeFolder(".local/share/keyrings/cache"); },
                   [](const ScratchTree& t) { return itself(t.inHome(".local/share/keyrings/cache")); },
                   "Protected: ~/.local/share/keyrings"},
        PolicyCase{"PicturesLinkedElsewhereInHome",
                   [](const ScratchTree& t) {
                       // The item's path never mentions Pictures. It is protected because
                       // ~/Pictures links to the folder above it, and the refusal names that real
                       // folder, not the link.
                       t.homeFolder("Media/Pics/cache");
                       ScratchTree::link(t.inHome("Media/Pics"), t.inHome("Pictures"));
                       return t.inHome("Media/Pics/cache");
                   },
                   [](const ScratchTree& t) { return itself(t.inHome("Media/Pics/cache")); },
                   "Protected: ~/Media/Pics"},
        PolicyCase{"PhotosLibraryAnywhere",
                   [](const ScratchTree& t) { return t.homeFolder("Work/Old.photoslibrary/x"); },
                   [](const ScratchTree& t) { return itself(t.inHome("Work")); }, "Protected library or backup"},
        PolicyCase{"PhotosLibraryOtherCase",
                   [](const ScratchTree& t) { return t.homeFolder("Work/Old.PhotosLibrary"); },
                   [](const ScratchTree& t) { return itself(t.inHome("Work")); }, "allowed:Work/Old.PhotosLibrary"},
        PolicyCase{"SshPrefixIsNotABoundary", [](const ScratchTree& t) { return t.homeFolder(".sshkeys/cache"); },
                   [](const ScratchTree& t) { return itself(t.inHome(".sshkeys/cache")); }, "allowed:.sshkeys/cache"},
        PolicyCase{"AFile",
                   [](const ScratchTree& t) {
                       // A single file can be allowed as well as a folder; the comparison of
                       // `isDirectory` in the test body expects false here.
                       ScratchTree::write(t.inHome("Downloads/a.dmg"), "disk");
                       return t.inHome("Downloads/a.dmg");
                   },
                   [](const ScratchTree& t) { return itself(t.inHome("Downloads/a.dmg")); },
                   "allowed:Downloads/a.dmg"}),
    [](const ::testing::TestParamInfo<PolicyCase>& info) { return info.param.name; });

// Protected roots must not be remembered from construction: the same policy object gives two
// different answers for the same item once the home has changed.
TEST(SafetyPolicy, ProtectedRootsAreResolvedAtEveryCheck) {
    ScratchTree tree;
    const fs::path item = tree.homeFolder("work/keys/cache");
    const SafetyPolicy policy(tree.home());
    // Shows that nothing else forbids this item, so the later refusal can only come from the new
    // link.
    ASSERT_TRUE(policy.check(item, {item}).isAllowed());

    // ~/.ssh appears after the policy was built, as a link to the folder.
    ScratchTree::link(tree.inHome("work/keys"), tree.inHome(".ssh"));
    EXPECT_EQ(policy.check(item, {item}), SafetyDecision::refused("Protected: ~/work/keys"));
}

// An allowed decision ties the path to one particular folder. The path alone could not show that
// the folder was replaced after the check.
TEST(SafetyPolicy, DecisionNamesTheEntryThatWasChecked) {
    ScratchTree tree;
    const fs::path item = tree.homeFolder(".cache/yarn");
    const SafetyPolicy policy(tree.home());
    const SafetyDecision first = policy.check(item, {item});
    ASSERT_TRUE(first.isAllowed());

    // The same path now names another folder: the kept identity tells them apart.
    fs::rename(item, tree.inHome(".cache/yarn-old"));
    // The first folder was renamed, not removed, so its inode stays taken and the new folder
    // cannot be given the same one. Deleting it instead could let the two identities match by
    // chance.
    tree.homeFolder(".cache/yarn");
    const SafetyDecision second = policy.check(item, {item});
    ASSERT_TRUE(second.isAllowed());
    EXPECT_EQ(first.realPath(), second.realPath());
    EXPECT_FALSE(first.identity()->sameObject(*second.identity()));
}

// The entry is swapped between the first look and the walk that opens it:
// what would be judged and deleted is not what was looked at.
TEST(SafetyPolicy, AnEntrySwappedBetweenTheLookAndTheWalkIsRefused) {
    ScratchTree tree;
    const fs::path item = tree.homeFolder(".cache/yarn");
    SafetyPolicy policy(tree.home());
    // The check calls this hook after its first look at the item, which makes the swap happen at
    // that moment on every run, with no second thread. The policy is not const here because the
    // hook has to be set.
    policy.afterFirstLook = [&] {
        fs::rename(item, tree.inHome(".cache/yarn-old"));
        tree.homeFolder(".cache/yarn");
    };
    // A folder exists at the path again and would pass a check made from the start. The refusal
    // shows that the entry opened by the walk is compared with the one first seen.
    EXPECT_EQ(policy.check(item, {item}), SafetyDecision::refused("Could not resolve the real path"));
}

TEST(SafetyPolicy, TheAllowedDecisionHoldsTheCheckedEntry) {
    ScratchTree tree;
    const fs::path item = tree.homeFolder(".cache/yarn");
    // The policy is a temporary that is gone after this statement, so the decision must keep what
    // it needs by itself, including the entry read below.
    const SafetyDecision decision = SafetyPolicy(tree.home()).check(item, {item});
    ASSERT_TRUE(decision.isAllowed());
    ASSERT_TRUE(decision.entry());
    EXPECT_EQ(decision.entry()->leaf(), "yarn");
    // The entry, the path and the identity must describe the same folder, so that a deletion
    // working from the entry hits what was judged.
    EXPECT_EQ(decision.entry()->path(), decision.realPath());
    EXPECT_TRUE(decision.entry()->identity().sameObject(*decision.identity()));
}

// The path is judged after it is tidied: extra slashes in "//tmp//" and the dot-dot after the
// scratch root do not hide a folder directly under "/". The folder need not exist, since
// "/no/such/home" is usable; depth is what counts.
TEST(HomeFolder, RefusesTheRootAndFoldersDirectlyUnderIt) {
    ScratchTree tree;
    struct Case {
        fs::path home;
        bool usable;
    };
    const Case cases[] = {
        {"/", false},
        {"/tmp", false},
        {"/tmp/", false},
        {"//tmp//", false},
        {tree.root() / "..", false},
        {tree.root(), true},
        {tree.home(), true},
        {"/no/such/home", true},
    };
    for (const Case& c : cases) {
        const std::optional<std::string> refusal = HomeFolder::refusal(c.home);
        EXPECT_EQ(!refusal.has_value(), c.usable) << c.home;
        if (refusal) {
            // Every refused home gives the same text, whichever way it was written.
            EXPECT_EQ(*refusal, HomeFolder::unusableText);
        }
    }
}

// The item is its own allowed root and would pass with the scratch home. An unusable home
// overrides that, and the refusal carries the home's own text instead of one about the item.
TEST(HomeFolder, PolicyOnAnUnusableHomeRefusesEverything) {
    ScratchTree tree;
    const fs::path item = tree.homeFolder(".cache/yarn");
    // A home directly under "/" contains nearly the whole machine.
    const SafetyPolicy policy(tree.root().parent_path());
    EXPECT_EQ(policy.check(item, {item}), SafetyDecision::refused(std::string(HomeFolder::unusableText)));
}

TEST(HomeFolder, ComesFromThePasswordDatabaseNotTheEnvironment) {
    // Declared outside the block so that the result outlives the changed HOME, which is in force
    // only during the lookup.
    std::optional<fs::path> home;
    {
        quorvel::testing::ScopedEnvironment elsewhere("HOME", "/tmp/not-the-home");
        home = HomeFolder::fromPasswordDatabase();
    }

    // getpwuid returns static storage that a later call may overwrite, so it is called after the
    // lookup under test and read with no other password query in between.
    const passwd* entry = ::getpwuid(::getuid());
    // A user id need not have a password entry, as can happen in a container. There is then
    // nothing to compare with, so this must come before the assertion that a home was found.
    if (entry == nullptr) GTEST_SKIP() << "no password entry for this user";
    ASSERT_TRUE(home.has_value());
    EXPECT_EQ(home->string(), entry->pw_dir);
}

}  // namespace
}  // namespace brenlix
