#include <gtest/gtest.h>
#include <unistd.h>

#include "BrenlixCore/Cleanup/Cleaner.h"
#include "BrenlixCore/Cleanup/FixtureTree.h"

namespace brenlix {
namespace {

using cleanuptest::makeLink;
using cleanuptest::snapshot;
using cleanuptest::TempFolder;
using cleanuptest::writeFile;

// While the in-use check runs, the item or its parent is swapped for a link
// to a sentinel folder beside the home. The real file operations must notice
// on their descriptors and touch nothing there.
TEST(CleanerRace, SwappingTheItemOrItsParentDuringTheInUseCheckLeavesTheSentinelAlone) {
    struct Case {
        const char* name;
        bool swapParent;
        DeleteMode mode;
        CleanupKind kind;
    };
    const Case cases[] = {
        {"item, trash", false, DeleteMode::trash, CleanupKind::personal},
        {"item, permanent", false, DeleteMode::permanent, CleanupKind::regenerable},
        {"parent, trash", true, DeleteMode::trash, CleanupKind::personal},
        {"parent, permanent", true, DeleteMode::permanent, CleanupKind::regenerable},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder temp;
        const std::string home = temp / "home";
        const std::string sentinel = temp / "sentinel";
        // The sentinel mirrors the item's layout, so a path-based deletion
        // through the link would find something to delete.
        writeFile(sentinel + "/node_modules/pkg/index.js", "sentinel");
        writeFile(sentinel + "/package.json", "{}");
        writeFile(home + "/code/app/node_modules/pkg/index.js", "item");
        const std::string parent = home + "/code/app";
        const std::string itemPath = parent + "/node_modules";
        const auto sentinelBefore = snapshot(sentinel);

        TrashSettings settings{home, home + "/.local/share", static_cast<unsigned>(::getuid()), nullptr};
        Cleaner cleaner(home, SafetyPolicy(home), std::make_shared<LiveFileOperations>(settings));
        cleaner.freeSpace = [] { return std::uint64_t{0}; };
        cleaner.processesUsing = [&](const std::string& realPath) {
            EXPECT_EQ(realPath, itemPath);
            if (c.swapParent) {
                std::filesystem::rename(parent, home + "/code/app-moved");
                makeLink(sentinel, parent);
            } else {
                std::filesystem::rename(itemPath, parent + "/node_modules-moved");
                makeLink(sentinel + "/node_modules", itemPath);
            }
            return std::vector<ProcessUse>{};
        };

        CleanupItem item;
        item.id = "node_modules:" + itemPath;
        item.title = "app";
        item.url = itemPath;
        item.kind = c.kind;
        item.offeredIdentity = cleanuptest::identity(itemPath);
        const auto report = cleaner.run({item}, {itemPath}, c.mode);

        EXPECT_EQ(snapshot(sentinel), sentinelBefore);
        EXPECT_TRUE(report.deleted.empty());
        ASSERT_EQ(report.skipped.size(), 1u);
        EXPECT_TRUE(report.skipped[0].reason.starts_with("Error: ")) << report.skipped[0].reason;
        EXPECT_EQ(report.skipped[0].path, itemPath);
        // The original was not deleted either: it sits where the swap put it.
        const std::string moved = c.swapParent ? home + "/code/app-moved/node_modules" : parent + "/node_modules-moved";
        EXPECT_EQ(cleanuptest::readFile(moved + "/pkg/index.js"), "item");
        EXPECT_FALSE(cleanuptest::exists(home + "/.local/share/Trash/files/node_modules"));
    }
}

}  // namespace
}  // namespace brenlix
