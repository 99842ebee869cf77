/*
 * Drives one whole cleanup on a temporary home in either delete mode and compares the disk
 * afterwards with a prediction. buildHome lays out the tree, the two scans offer items, and a
 * chosen part of these is approved and cleaned. The helpers without and subtree then turn the
 * snapshot taken before the clean into two expected trees, one outside the Trash and one inside
 * it. Both scans run before the approval because the approved ids are the ones they offer.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>

#include "BrenlixCore/Cleanup/CleanupSession.h"
#include "BrenlixCore/Cleanup/FixtureTree.h"
#include "BrenlixCore/Cleanup/TrashInfoCheck.h"
#include "BrenlixCore/Support/DeleteModePrinter.h"

namespace brenlix {
namespace {

using cleanuptest::makeFolders;
using cleanuptest::makeLink;
using cleanuptest::parseTrashInfo;
using cleanuptest::readFile;
using cleanuptest::snapshot;
using cleanuptest::TempFolder;
using cleanuptest::TreeState;
using cleanuptest::writeFile;

// A home with caches, projects, a Colima folder, duplicate disk images,
// protected folders and links pointing outside, next to a sentinel folder.
void buildHome(const std::string& home, const std::string& sentinel) {
    writeFile(sentinel + "/node_modules/pkg/index.js", "sentinel module");
    writeFile(sentinel + "/secret.txt", "sentinel secret");

    writeFile(home + "/.npm/_cacache/index-v5/aa/bb", std::string(5000, 'n'));
    writeFile(home + "/.npm/_cacache/content-v2/sha512/cc", std::string(9000, 'm'));
    writeFile(home + "/.npm/_npx/1234/package.json", "{}");
    writeFile(home + "/.cache/uv/wheels/x.whl", std::string(3000, 'u'));
    // These two links sit inside a cache that is cleaned. Removing the cache has to take the links
    // themselves; following them would damage the sentinel.
    makeLink(sentinel, home + "/.cache/uv/link-to-sentinel");
    makeLink(sentinel + "/secret.txt", home + "/.cache/uv/link-to-secret");
    // A neighbour of uv below .cache that is not among the offered ids, so it has to survive.
    writeFile(home + "/.cache/ms-playwright/chromium/bin", "kept");

    writeFile(home + "/code/web/package.json", "{\"name\":\"web\"}");
    writeFile(home + "/code/web/node_modules/react/index.js", std::string(20000, 'r'));
    makeLink(sentinel + "/node_modules/pkg", home + "/code/web/node_modules/linked-pkg");
    writeFile(home + "/code/api/node_modules/express/index.js", std::string(10000, 'e'));
    // The same folder name as in the projects below code, but below Pictures, where it must not be
    // offered.
    writeFile(home + "/Pictures/site/node_modules/x/index.js", "protected");
    writeFile(home + "/.ssh/id_ed25519", "private key");
    writeFile(home + "/.password-store/mail.gpg", "pw");
    writeFile(home + "/Documents/notes.txt", "notes");

    writeFile(home + "/.colima/default/diffdisk", std::string(30000, 'c'));
    // All three images are 7000 bytes long, but Other.dmg has different content. A comparison by
    // size alone would take it for a duplicate too.
    writeFile(home + "/Downloads/Tool-1.0.dmg", std::string(7000, 'd'));
    writeFile(home + "/Downloads/Tool-1.0 copy.dmg", std::string(7000, 'd'));
    writeFile(home + "/Downloads/Other.dmg", std::string(7000, 'o'));
    // The copy is older, so it is the one offered.
    struct timespec old[2] = {{1'600'000'000, 0}, {1'600'000'000, 0}};
    ::utimensat(AT_FDCWD, (home + "/Downloads/Tool-1.0 copy.dmg").c_str(), old, 0);
    // A scan that followed this link would come upon the node_modules folder of the sentinel.
    makeLink(sentinel, home + "/outside");
}

// `state` without the entries at or below `relative`.
TreeState without(TreeState state, const std::string& relative) {
    // erase already returns the next entry, so the iterator is advanced by hand only when nothing
    // was erased.
    for (auto it = state.begin(); it != state.end();) {
        // The added slash keeps siblings that merely share a prefix: dropping home/.cache/uv
        // leaves a home/.cache/uv-old in place.
        if (it->first == relative || it->first.rfind(relative + "/", 0) == 0)
            it = state.erase(it);
        else
            ++it;
    }
    return state;
}

// The entries at or below `relative`, renamed to lie below `as`.
TreeState subtree(const TreeState& state, const std::string& relative, const std::string& as) {
    TreeState out;
    for (const auto& [path, entry] : state) {
        if (path == relative) out[as] = entry;
        // The cut keeps the leading slash of the rest. With home/.npm/_cacache moved to
        // T/_cacache, home/.npm/_cacache/index-v5 becomes T/_cacache/index-v5.
        if (path.rfind(relative + "/", 0) == 0) out[as + path.substr(relative.size())] = entry;
    }
    return out;
}

class EndToEnd : public ::testing::TestWithParam<DeleteMode> {};

TEST_P(EndToEnd, ExactlyTheApprovedItemsGoAndNothingElseChanges) {
    const DeleteMode mode = GetParam();
    TempFolder temp;
    const std::string home = temp / "home";
    const std::string sentinel = temp / "sentinel";
    buildHome(home, sentinel);
    const std::string trash = home + "/.local/share/Trash";

    // Home and data folder both point into the fixture, so the Trash examined below is the one
    // this run fills.
    TrashSettings settings{home, home + "/.local/share", static_cast<unsigned>(::getuid()), nullptr};
    CleanupSession session(home, std::make_shared<LiveFileOperations>(settings));

    const MeasureResult measured = session.measure().get();
    std::vector<std::string> regenerable;
    for (const auto& item : measured.regenerable) regenerable.push_back(item.id);
    // Compared as a vector, so the order of the offered caches counts as well. The personal ids
    // below go into a set, where it does not.
    EXPECT_EQ(regenerable, (std::vector<std::string>{"npm-cacache", "npm-npx", "uv-cache"}));

    const auto personal = session.scanPersonal().get();
    std::set<std::string> personalIds;
    for (const auto& item : personal) personalIds.insert(item.id);
    const std::string web = "node_modules:" + home + "/code/web/node_modules";
    const std::string api = "node_modules:" + home + "/code/api/node_modules";
    const std::string dmg = "dmg:" + home + "/Downloads/Tool-1.0 copy.dmg";
    // An exact match also proves what is not offered: the folder below Pictures, the newer
    // Tool-1.0.dmg and Other.dmg.
    EXPECT_EQ(personalIds, (std::set<std::string>{web, api, "colima-vm", dmg}));

    // Taken after both scans, so any difference found later comes from the clean. The paths are
    // relative to the temporary folder and start with home/ or sentinel/.
    const auto before = snapshot(temp.path());
    const auto sentinelBefore = snapshot(sentinel);

    // Chosen: two caches, one project, the VM folder, the duplicate.
    const std::vector<std::string> ids = {"npm-cacache", "uv-cache", web, "colima-vm", dmg};
    const auto report = session.clean(ids, session.approve(ids), mode).get();
    EXPECT_FALSE(report.refusal);
    EXPECT_FALSE(report.cancelled);
    EXPECT_TRUE(report.skipped.empty()) << report.markdown();

    struct Expected {
        std::string title, relative, trashName;
        bool regenerable;
    };
    // The rows follow the order of ids, because the loop below pairs row i with deleted record i.
    const Expected gone[] = {
        {"npm cache", "home/.npm/_cacache", "_cacache", true},
        {"uv cache", "home/.cache/uv", "uv", true},
        {"web", "home/code/web/node_modules", "node_modules", false},
        {"Colima VM", "home/.colima", ".colima", false},
        {"Tool-1.0 copy.dmg", "home/Downloads/Tool-1.0 copy.dmg", "Tool-1.0 copy.dmg", false},
    };
    ASSERT_EQ(report.deleted.size(), std::size(gone));

    TreeState expected = before;
    TreeState inTrash;
    for (std::size_t i = 0; i < std::size(gone); ++i) {
        const auto& g = gone[i];
        const auto& record = report.deleted[i];
        EXPECT_EQ(record.title, g.title);
        EXPECT_EQ(record.path, temp / g.relative);
        // Only regenerable items are really removed in permanent mode. The project folder, the VM
        // folder and the disk image go to the Trash even then, and their records are marked as
        // downgraded.
        const bool permanent = mode == DeleteMode::permanent && g.regenerable;
        EXPECT_EQ(record.mode, permanent ? DeleteMode::permanent : DeleteMode::trash) << g.title;
        EXPECT_EQ(record.downgraded, mode == DeleteMode::permanent && !g.regenerable) << g.title;
        EXPECT_GT(record.bytes, 0u) << g.title;
        expected = without(expected, g.relative);
        // A permanently removed item leaves neither a file nor an info entry in the Trash, so the
        // remaining checks do not apply to it.
        if (permanent) continue;
        for (const auto& entry : subtree(before, g.relative, "home/.local/share/Trash/files/" + g.trashName))
            inTrash.insert(entry);
        const auto info = parseTrashInfo(readFile(trash + "/info/" + g.trashName + ".trashinfo"));
        ASSERT_TRUE(info) << g.title;
        // The disk image has a space in its name, so this also shows that such a path survives
        // being written to the info file.
        EXPECT_EQ(info->path, temp / g.relative);
    }

    // Everything outside the Trash is as before minus the approved items; the
    // Trash holds exactly the trashed ones, byte for byte.
    const TreeState after = snapshot(temp.path());
    TreeState outsideTrash, trashFiles;
    for (const auto& [path, entry] : after) {
        // buildHome makes no .local folder, so its parents and the info files would count as
        // unexpected additions. They are left out, and only entries below files/ are compared.
        if (path.rfind("home/.local", 0) == 0) {
            if (path.rfind("home/.local/share/Trash/files/", 0) == 0) trashFiles[path] = entry;
            continue;
        }
        outsideTrash[path] = entry;
    }
    EXPECT_EQ(outsideTrash, expected);
    EXPECT_EQ(trashFiles, inTrash);
    EXPECT_EQ(snapshot(sentinel), sentinelBefore);

    std::size_t infoFiles = 0;
    if (cleanuptest::exists(trash + "/info"))
        for (const auto& entry : std::filesystem::directory_iterator(trash + "/info")) {
            (void)entry;
            ++infoFiles;
        }
    // Each trashed item has one info file: five in trash mode, three in permanent mode, where the
    // two caches leave none.
    EXPECT_EQ(infoFiles, inTrash.empty() ? 0u
                                         : static_cast<std::size_t>(
                                               std::count_if(std::begin(gone), std::end(gone), [&](const Expected& g) {
                                                   return !(mode == DeleteMode::permanent && g.regenerable);
                                               })));

    // The report's texts name the same items.
    const std::string markdown = report.markdown();
    for (const auto& g : gone) EXPECT_NE(markdown.find(g.title), std::string::npos) << g.title;
    const auto json = nlohmann::json::parse(report.json());
    EXPECT_EQ(json["deleted"].size(), std::size(gone));
    EXPECT_EQ(json["skipped"].size(), 0u);

    // Deleted items are no longer known: a new approval for them skips all.
    const auto again = session.clean(ids, session.approve(ids), mode).get();
    EXPECT_TRUE(again.deleted.empty());
    EXPECT_EQ(again.skipped.size(), ids.size());
    // The Trash is part of this snapshot, so the second run must not add to it either.
    EXPECT_EQ(snapshot(temp.path()), after);
}

// The raw mode value becomes the test name, which has to be a plain word without spaces.
INSTANTIATE_TEST_SUITE_P(BothModes, EndToEnd, ::testing::Values(DeleteMode::trash, DeleteMode::permanent),
                         [](const auto& info) { return std::string(rawValue(info.param)); });

}  // namespace
}  // namespace brenlix
