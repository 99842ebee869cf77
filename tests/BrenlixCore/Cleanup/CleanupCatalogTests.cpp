/*
 * Checks which cleanup rows CleanupCatalog offers for a home folder, and how a CleanupItem
 * compares, encodes and reads back. Most catalog tests build a scratch home, call regenerableItems
 * with a link-following existence check and a replaceable developer folder lookup, and compare the
 * result with the static table in CleanupCatalog::entries. The simulator row is not in that table
 * and has its own conditions, so it is tested separately, and the other tests pass a lookup that
 * finds no tools. Ids, paths and raw names are written out as literals where a change would alter
 * what is stored or sent.
 */
#include "BrenlixCore/Cleanup/CleanupCatalog.h"

#include <gtest/gtest.h>

#include <functional>

#include "BrenlixCore/Cleanup/CleanupItem.h"
#include "ScratchTree.h"

namespace brenlix {
namespace {

using testing::ScratchTree;
namespace fs = std::filesystem;

// Keeps the order of the items, so comparing the result checks the order of the rows as well as
// which ones are there.
std::vector<std::string> idsOf(const std::vector<CleanupItem>& items) {
    std::vector<std::string> ids;
    for (const CleanupItem& item : items) ids.push_back(item.id);
    return ids;
}

// One scratch home and the ids expected from it. The build function receives an empty tree and
// creates only what its case needs.
struct CatalogCase {
    std::string name;
    std::function<void(const ScratchTree&)> build;
    std::vector<std::string> ids;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// CatalogCase. Without it a failure would print the raw bytes of the struct.
void PrintTo(const CatalogCase& c, std::ostream* os) {
    *os << c.name;
}

class CatalogListing : public ::testing::TestWithParam<CatalogCase> {};

// No developer tools on this machine: the simulator row must not depend on them here.
std::optional<std::string> noDeveloperDirectory() {
    return std::nullopt;
}

// The existence check and the developer folder lookup are passed in, so the result depends on the
// scratch tree alone and not on the machine.
TEST_P(CatalogListing, ListsExistingCacheFoldersInTableOrder) {
    ScratchTree tree;
    GetParam().build(tree);
    const CleanupCatalog catalog(tree.home());
    EXPECT_EQ(idsOf(catalog.regenerableItems(CleanupCatalog::existsFollowingLinks, noDeveloperDirectory)),
              GetParam().ids);
}

// The case names become part of the test names, so they must be unique and made of letters and
// digits without spaces.
INSTANTIATE_TEST_SUITE_P(
    Cases, CatalogListing,
    ::testing::Values(CatalogCase{"EmptyHome", [](const ScratchTree&) {}, {}},
                      CatalogCase{"TableOrderNotNameOrder",
                                  [](const ScratchTree& t) {
                                      // Created first and first by path, yet expected second,
                                      // because the table lists the npx row before the pip row.
                                      t.homeFolder(".cache/pip");
                                      t.homeFolder(".npm/_npx");
                                  },
                                  {"npm-npx", "pip-cache"}},
                      CatalogCase{"MacFoldersAreNotTheLinuxOnes",
                                  [](const ScratchTree& t) {
                                      // These paths hold the same tools' caches in another layout.
                                      // The table matches exact relative paths, so none of the
                                      // three is listed.
                                      t.homeFolder("Library/Caches/Yarn");
                                      t.homeFolder("Library/Caches/pip");
                                      t.homeFolder("Library/Caches/org.swift.swiftpm");
                                  },
                                  {}},
                      CatalogCase{"BrowserAutomationCachesAreKept",
                                  [](const ScratchTree& t) {
                                      // Existing folders that must not be offered: the first two
                                      // are among the kept URLs checked further down.
                                      t.homeFolder(".cache/ms-playwright");
                                      t.homeFolder(".cache/puppeteer");
                                      t.homeFolder("Library/Caches/ms-playwright");
                                  },
                                  {}},
                      CatalogCase{"LinkToAnExistingFolderIsListed",
                                  [](const ScratchTree& t) {
                                      // The target lies outside the home and the link inside it.
                                      // The row is listed because the existence check follows the
                                      // link; in the dangling case below the same link leads
                                      // nowhere and the row is left out.
                                      t.folder(t.outside() / "uv");
                                      ScratchTree::link(t.outside() / "uv", t.inHome(".cache/uv"));
                                  },
                                  {"uv-cache"}},
                      CatalogCase{
                          "DanglingLinkIsNotListed",
                          [](const ScratchTree& t) { ScratchTree::link(t.outside() / "gone", t.inHome(".cache/uv")); },
                          {}},
                      CatalogCase{"DevicesFolderWithoutDeveloperTools",
                                  [](const ScratchTree& t) { t.homeFolder("Library/Developer/CoreSimulator/Devices"); },
                                  {}}),
    [](const ::testing::TestParamInfo<CatalogCase>& info) { return info.param.name; });

// The ids are what reports, approvals and peers name the rows by; the folders
// are where the tools keep their caches, and what a row deletes.
TEST(CleanupCatalog, WireIdsAndFoldersInTableOrder) {
    // The table is copied into pairs of strings so that one comparison covers the ids, the paths
    // and their order. Adding, moving or renaming a row must be matched here.
    std::vector<std::pair<std::string, std::string>> rows;
    for (const CleanupCatalog::Entry& entry : CleanupCatalog::entries) rows.emplace_back(entry.id, entry.relativePath);
    EXPECT_EQ(rows, (std::vector<std::pair<std::string, std::string>>{
                        {"npm-cacache", ".npm/_cacache"},
                        {"npm-npx", ".npm/_npx"},
                        {"bun-cache", ".bun/install/cache"},
                        {"yarn-cache", ".cache/yarn"},
                        {"uv-cache", ".cache/uv"},
                        {"pip-cache", ".cache/pip"},
                        {"xcode-derived-data", "Library/Developer/Xcode/DerivedData"},
                        {"swiftpm-cache", ".cache/org.swift.swiftpm"},
                    }));
}

// Takes the expected ids from the table itself, so a new row is covered without a change here. It
// shows that no row is dropped or reordered when all the folders exist at once.
TEST(CleanupCatalog, EveryRowIsListedInTableOrderWhenItsFolderExists) {
    ScratchTree tree;
    std::vector<std::string> ids;
    for (const CleanupCatalog::Entry& entry : CleanupCatalog::entries) {
        tree.homeFolder(std::string(entry.relativePath));
        ids.emplace_back(entry.id);
    }
    const CleanupCatalog catalog(tree.home());
    EXPECT_EQ(idsOf(catalog.regenerableItems(CleanupCatalog::existsFollowingLinks, noDeveloperDirectory)), ids);
}

// Each row is tried alone in a fresh tree. The expected item sets only what the row supplies and
// leaves the other fields at their defaults, so a stray note, size or blocked reason breaks the
// equality.
TEST(CleanupCatalog, ItemsCarryTheRowAndNothingElse) {
    for (const CleanupCatalog::Entry& entry : CleanupCatalog::entries) {
        SCOPED_TRACE(entry.id);
        ScratchTree tree;
        tree.homeFolder(std::string(entry.relativePath));
        const auto items =
            CleanupCatalog(tree.home()).regenerableItems(CleanupCatalog::existsFollowingLinks, noDeveloperDirectory);
        ASSERT_EQ(items.size(), 1u);
        CleanupItem expected;
        expected.id = entry.id;
        expected.title = entry.title;
        expected.detail = entry.detail;
        expected.url = tree.home() / entry.relativePath;
        expected.kind = CleanupKind::regenerable;
        expected.action = CleanupAction::deletePath;
        EXPECT_EQ(items[0], expected);
        // The equality above would also hold if both texts were empty, so that is ruled out
        // separately.
        EXPECT_FALSE(expected.title.empty());
        EXPECT_FALSE(expected.detail.empty());
    }
}

// Works on paths alone and needs no folders on disk.
TEST(CleanupCatalog, RowsLieBelowTheHomeAndNeverAtAKeptCache) {
    const CleanupCatalog catalog("/home/u");
    const std::vector<fs::path> kept = catalog.keptURLs();
    for (const CleanupCatalog::Entry& entry : CleanupCatalog::entries) {
        const fs::path relative(entry.relativePath);
        EXPECT_TRUE(relative.is_relative()) << entry.id;
        // Rules out "." parts and ".." parts that could be folded away. A leading ".." survives
        // normalising, which is why the first component is checked separately below.
        EXPECT_EQ(relative.lexically_normal(), relative) << entry.id;
        EXPECT_NE(*relative.begin(), "..") << entry.id;
        for (const fs::path& keep : kept) {
            const std::string row = (catalog.home() / relative).string();
            // Tested both ways: a row must neither lie inside a kept folder nor contain one, since
            // deleting ".cache" would take "/home/u/.cache/puppeteer" with it. As a plain text
            // prefix it is stricter than a path check and also refuses a sibling whose name merely
            // begins with a kept one.
            EXPECT_FALSE(row.starts_with(keep.string()) || keep.string().starts_with(row))
                << entry.id << " and " << keep;
        }
    }
}

// The conditions for the simulator row. An absent developerSuffix means the lookup finds no
// developer folder, while an empty one means it returns the scratch folder itself.
struct SimulatorCase {
    std::string name;
    bool devicesFolder;
    std::optional<std::string> developerSuffix;  // appended to a scratch developer folder
    bool platform;
    bool offered;
};

void PrintTo(const SimulatorCase& c, std::ostream* os) {
    *os << c.name;
}

class SimulatorItem : public ::testing::TestWithParam<SimulatorCase> {};

// The npx folder exists in every case, so the list is never empty, and the row's place after the
// table rows can be checked.
TEST_P(SimulatorItem, OfferedOnlyWithDevicesToolsAndPlatform) {
    const SimulatorCase& c = GetParam();
    ScratchTree tree;
    tree.homeFolder(".npm/_npx");
    if (c.devicesFolder) tree.homeFolder("Library/Developer/CoreSimulator/Devices");
    const fs::path developer = tree.folder(tree.outside() / "Developer");
    // Created whenever the case asks for it, even if the lookup reports no developer folder. In
    // "NoDeveloperFolder" the platform is therefore on disk but cannot be found.
    if (c.platform) tree.folder(developer / "Platforms/iPhoneSimulator.platform");
    int asked = 0;
    const auto developerDirectory = [&]() -> std::optional<std::string> {
        ++asked;
        if (!c.developerSuffix) return std::nullopt;
        return developer.string() + *c.developerSuffix;
    };
    const auto items =
        CleanupCatalog(tree.home()).regenerableItems(CleanupCatalog::existsFollowingLinks, developerDirectory);

    ASSERT_FALSE(items.empty());
    EXPECT_EQ(items.front().id, "npm-npx");
    // The lookup must run only once the devices folder is known to exist, and then a single time.
    EXPECT_EQ(asked, c.devicesFolder ? 1 : 0);
    if (!c.offered) {
        EXPECT_EQ(items.size(), 1u);
        return;
    }
    ASSERT_EQ(items.size(), 2u);
    const CleanupItem& sim = items.back();
    EXPECT_EQ(sim.id, "simulators-unavailable");
    EXPECT_EQ(sim.title, "Unavailable simulators");
    EXPECT_EQ(sim.detail, "Simulators whose iOS runtime is no longer installed.");
    EXPECT_EQ(sim.url, tree.home() / "Library/Developer/CoreSimulator/Devices");
    EXPECT_EQ(sim.kind, CleanupKind::regenerable);
    EXPECT_EQ(sim.action, CleanupAction::deleteUnavailableSimulators);
    EXPECT_EQ(sim.note, "Size is known after the run");
    // The size stays unset, not zero, because what the tool will free is unknown beforehand; the
    // note says so.
    EXPECT_FALSE(sim.size.has_value());
}

// One case meets all three conditions and each of the others takes away exactly one, so every
// condition is shown to be needed.
INSTANTIATE_TEST_SUITE_P(Cases, SimulatorItem,
                         ::testing::Values(SimulatorCase{"AllThere", true, "", true, true},
                                           SimulatorCase{"NoDevicesFolder", false, "", true, false},
                                           SimulatorCase{"NoDeveloperFolder", true, std::nullopt, true, false},
                                           SimulatorCase{"NoSimulatorPlatform", true, "", false, false}),
                         [](const ::testing::TestParamInfo<SimulatorCase>& info) { return info.param.name; });

TEST(CleanupCatalog, KeptUrlsAreTheBrowserAutomationCaches) {
    const CleanupCatalog catalog("/home/u");
    EXPECT_EQ(catalog.keptURLs(), (std::vector<fs::path>{"/home/u/.cache/ms-playwright", "/home/u/.cache/puppeteer"}));
}

// A single differing field makes two items unequal. Blocking depends on whether a reason is
// present and not on its text, so an empty reason still makes the item unselectable.
TEST(CleanupItem, EqualityIsOverAllFieldsAndBlockingIsPresence) {
    CleanupItem a;
    a.id = "x";
    a.url = "/h/x";
    CleanupItem b = a;
    EXPECT_EQ(a, b);
    b.note = "Last activity today";
    EXPECT_NE(a, b);
    EXPECT_TRUE(a.isSelectable());
    a.blockedReason = "";
    EXPECT_FALSE(a.isSelectable());
}

// Compares the whole text, so the field order counts. The space becomes %20 in the file URL but
// stays as it is in the id and title, and the note and blocked reason, which were never set, do
// not appear as null.
TEST(CleanupItem, EncodesFieldsInOrderAndLeavesOutAbsentOnes) {
    CleanupItem item;
    item.id = "dmg:/h/Downloads/a b.dmg";
    item.title = "a b.dmg";
    item.detail = "Byte-identical to b.dmg, which is kept.";
    item.url = "/h/Downloads/a b.dmg";
    item.kind = CleanupKind::personal;
    item.size = 4096;
    item.requiresExisting = "/h/Downloads/b.dmg";
    EXPECT_EQ(
        toJson(item).dump(),
        R"({"id":"dmg:/h/Downloads/a b.dmg","title":"a b.dmg","detail":"Byte-identical to b.dmg, which is kept.",)"
        R"("url":"file:///h/Downloads/a%20b.dmg","kind":"personal","action":"deletePath","size":4096,)"
        R"("requiresExisting":"file:///h/Downloads/b.dmg"})");
}

// Every value must survive the trip to its raw name and back. Names are case-sensitive, and an
// unknown one gives nothing instead of a default kind.
TEST(CleanupItem, RawValuesReadBack) {
    for (CleanupKind k : {CleanupKind::regenerable, CleanupKind::personal})
        EXPECT_EQ(cleanupKindFromRaw(rawValue(k)), k);
    for (CleanupAction a : {CleanupAction::deletePath, CleanupAction::deleteUnavailableSimulators})
        EXPECT_EQ(cleanupActionFromRaw(rawValue(a)), a);
    EXPECT_EQ(cleanupKindFromRaw("Personal"), std::nullopt);
    // Pins the literal text, because the round trip above would still pass if the name changed in
    // both directions.
    EXPECT_EQ(rawValue(CleanupAction::deleteUnavailableSimulators), "deleteUnavailableSimulators");
}

}  // namespace
}  // namespace brenlix
