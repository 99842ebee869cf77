/*
 * Puts the cleaner in situations where the path of an offered item may no longer lead to the
 * object that was offered: links, swaps, mounts, replaced parents and threads exchanging names
 * during the run. The identity recorded with the offer ties the tests together, because the
 * cleaner has to match it and the race tests use it to find out which object survived. One group
 * goes through a full session, and the others give a handmade item straight to a Cleaner cut off
 * from the state of the machine. The races depend on scheduling, so they assert only outcomes that
 * must not happen and print how often an item was deleted.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdio.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <thread>

#include "BrenlixCore/Cleanup/Cleaner.h"
#include "BrenlixCore/Cleanup/CleanupSession.h"
#include "BrenlixCore/Cleanup/FixtureTree.h"
#include "BrenlixCore/Cleanup/SizeMeasurer.h"
#include "BrenlixCore/Support/DeleteModePrinter.h"
#include "MountNamespace.h"

namespace brenlix {
namespace {

using cleanuptest::exists;
using cleanuptest::makeFolders;
using cleanuptest::makeItemAndDecoy;
using cleanuptest::makeLink;
using cleanuptest::readFile;
using cleanuptest::snapshot;
using cleanuptest::TempFolder;
using cleanuptest::writeFile;

// Keeps the Trash below the fixture home, where the tests look for it and can check that it was
// not even created.
TrashSettings trashIn(const std::string& home) {
    return TrashSettings{home, home + "/.local/share", static_cast<unsigned>(::getuid()), nullptr};
}

// No process holds anything and the volume reports no free bytes: the run
// depends on the fixture alone.
void detachFromMachine(Cleaner& cleaner) {
    cleaner.freeSpace = [] { return std::uint64_t{0}; };
    // An empty list means that nobody uses the item, so a running process cannot cause a skip. One
    // test below replaces this hook again, after calling this function.
    cleaner.processesUsing = [](const std::string&) { return std::vector<ProcessUse>{}; };
}

// The uv cache at `path`, offered as it is now.
CleanupItem uvCacheAt(const std::string& path) {
    CleanupItem cache;
    cache.id = "uv-cache";
    cache.title = "uv cache";
    cache.url = path;
    // Read from the disk at this moment, so the item has to exist already, and the call has to
    // come before any swap the cleaner is meant to notice.
    cache.offeredIdentity = cleanuptest::identity(path);
    return cache;
}

// A linked or swapped folder above the item, set up before the offer or
// between the offer and the clean: the item is skipped and nothing anywhere
// changes, in both modes.
struct LinkedCase {
    const char* name;
    // Runs before the scans, so whatever it sets up is what gets offered.
    std::function<void(const std::string& home)> before;  // before the offer
    std::function<void(const std::string& home)> after;   // between offer and clean
    // A function because ids of personal items contain the full path, and the home folder differs
    // in each case.
    std::function<std::string(const std::string& home)> id;
};

class LinkedComponents : public ::testing::TestWithParam<DeleteMode> {};

TEST_P(LinkedComponents, AnyLinkOrSwapAboveTheItemSkipsItAndChangesNothing) {
    const LinkedCase cases[] = {
        {"a catalog parent linked to a folder in the home",
         [](const std::string& home) {
             // Through the link made next, .cache/pip is really Documents/work/pip, so cleaning
             // the pip cache would take the user's own files.
             writeFile(home + "/Documents/work/pip/wheels/w.whl", "work, not a cache");
             makeLink(home + "/Documents/work", home + "/.cache");
         },
         [](const std::string&) {}, [](const std::string&) { return std::string("pip-cache"); }},
        {"a project folder swapped for a link to a hidden folder",
         [](const std::string& home) {
             // Both folders have the same layout inside. After the swap the offered path still
             // leads to a node_modules folder, but to one that was never offered.
             writeFile(home + "/code/app/node_modules/pkg/index.js", "app");
             writeFile(home + "/.hidden/other/node_modules/pkg/index.js", "never offered");
         },
         [](const std::string& home) {
             // The original is kept under another name, which makes room for the link and lets the
             // snapshot show that neither folder was touched.
             std::filesystem::rename(home + "/code/app", home + "/code/app-old");
             makeLink(home + "/.hidden/other", home + "/code/app");
         },
         [](const std::string& home) { return "node_modules:" + home + "/code/app/node_modules"; }},
        {"Downloads swapped for a link",
         [](const std::string& home) {
             writeFile(home + "/Downloads/Tool.dmg", std::string(4000, 'd'));
             writeFile(home + "/Downloads/Tool copy.dmg", std::string(4000, 'd'));
             // Makes the copy the older of the two images, and the older duplicate is the one
             // offered.
             struct timespec old[2] = {{1'600'000'000, 0}, {1'600'000'000, 0}};
             ::utimensat(AT_FDCWD, (home + "/Downloads/Tool copy.dmg").c_str(), old, 0);
             // The same names and the same bytes as in Downloads, so comparing contents again
             // after the swap would find nothing wrong.
             writeFile(home + "/Archive/Tool.dmg", std::string(4000, 'd'));
             writeFile(home + "/Archive/Tool copy.dmg", std::string(4000, 'd'));
         },
         [](const std::string& home) {
             std::filesystem::rename(home + "/Downloads", home + "/Downloads-old");
             makeLink(home + "/Archive", home + "/Downloads");
         },
         [](const std::string& home) { return "dmg:" + home + "/Downloads/Tool copy.dmg"; }},
        {"a cache folder swapped for a file",
         [](const std::string& home) { writeFile(home + "/.cache/uv/wheels/w.whl", std::string(3000, 'u')); },
         [](const std::string& home) {
             // No link is involved here. The name is simply taken by a file, which only a look at
             // the object itself can reveal.
             std::filesystem::rename(home + "/.cache/uv", home + "/.cache/uv-old");
             writeFile(home + "/.cache/uv", "a file the user put here");
         },
         [](const std::string&) { return std::string("uv-cache"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder temp;
        const std::string home = temp / "home";
        makeFolders(home);
        c.before(home);
        CleanupSession session(home, std::make_shared<LiveFileOperations>(trashIn(home)));
        (void)session.measure().get();
        (void)session.scanPersonal().get();
        // Comes after both scans, so the session still holds the offers made for the old tree.
        c.after(home);

        const std::string id = c.id(home);
        // Taken after the swap, so the comparison below covers the clean alone.
        const auto before = snapshot(temp.path());
        const auto report = session.clean({id}, session.approve({id}), GetParam()).get();
        EXPECT_TRUE(report.deleted.empty()) << report.markdown();
        ASSERT_EQ(report.skipped.size(), 1u) << report.markdown();
        // Proves that the item had been offered. Otherwise the test would pass merely because the
        // scans never found it.
        EXPECT_NE(report.skipped[0].reason, CleanupSession::notOfferedReason);
        EXPECT_EQ(snapshot(temp.path()), before) << report.skipped[0].reason;
        // The refusal has to come before any preparation, so not even an empty Trash folder may
        // appear.
        EXPECT_FALSE(exists(home + "/.local/share/Trash"));
    }
}

INSTANTIATE_TEST_SUITE_P(BothModes, LinkedComponents, ::testing::Values(DeleteMode::trash, DeleteMode::permanent),
                         [](const auto& info) { return std::string(rawValue(info.param)); });

// A mount below the item: moved to the Trash, it would sit there, and
// emptying the Trash would delete the mounted outside files. Refused in both
// modes before anything is made.
TEST(MountBelowItem, RefusedInBothModesAndNothingIsCreatedInTheTrash) {
    TempFolder temp;
    const std::string home = temp / "home";
    const std::string outside = temp / "outside";
    const std::string item = home + "/.cache/uv";
    writeFile(item + "/wheels/w.whl", "wheel");
    // The mount point exists before the snapshot, so the mount adds no entry to the underlying
    // tree.
    makeFolders(item + "/mnt");
    writeFile(outside + "/precious", "outside data");
    struct Case {
        const char* name;
        std::function<bool()> mountIt;
        DeleteMode mode;
        const char* seenInside;  // a file that shows through the mount
    };
    // Neither function is called here. Each runs inside the private namespace, so the mount does
    // not show up in the rest of the test.
    const auto tmpfs = [&] { return ::mount("brenlix-test", (item + "/mnt").c_str(), "tmpfs", 0, "size=1m") == 0; };
    // A bind mount shows the outside folder itself and no copy, so deleting below mnt would delete
    // the file named precious.
    const auto bind = [&] { return ::mount(outside.c_str(), (item + "/mnt").c_str(), nullptr, MS_BIND, nullptr) == 0; };
    const Case cases[] = {
        {"tmpfs, trash", tmpfs, DeleteMode::trash, "inside"},
        {"bind mount, trash", bind, DeleteMode::trash, "precious"},
        {"tmpfs, permanent", tmpfs, DeleteMode::permanent, "inside"},
        {"bind mount, permanent", bind, DeleteMode::permanent, "precious"},
    };
    const auto before = snapshot(temp.path());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto run = cleanuptest::inPrivateMountNamespace([&]() -> std::string {
            // Without a mount the clean could simply succeed and prove nothing, so the case gives
            // up with a recognisable answer.
            if (!c.mountIt()) return cleanuptest::cannotMount;
            // A new tmpfs is empty and needs a file to watch. The bind mount already shows one.
            if (c.seenInside == std::string("inside")) writeFile(item + "/mnt/inside", "mounted");
            Cleaner cleaner(home, SafetyPolicy(home), std::make_shared<LiveFileOperations>(trashIn(home)));
            detachFromMachine(cleaner);
            const CleanupItem cache = uvCacheAt(item);
            const auto report = cleaner.run({cache}, {item}, c.mode);
            // The answer is built as text because the mount can be examined only from inside. A
            // good one reads "Error: ... | mount intact | no trash", and a deletion puts "deleted
            // " in front, which fails the check of the start.
            std::string answer = report.deleted.empty() ? "" : "deleted ";
            for (const auto& skipped : report.skipped) answer += skipped.reason;
            answer += exists(item + "/mnt/" + c.seenInside) ? " | mount intact" : " | mount emptied";
            answer += exists(home + "/.local/share/Trash") ? " | trash made" : " | no trash";
            return answer;
        });
        BRENLIX_REQUIRE_NAMESPACE_ANSWER(run);
        EXPECT_TRUE(run.text.starts_with("Error: ")) << run.text;
        EXPECT_NE(run.text.find("another file system"), std::string::npos) << run.text;
        EXPECT_NE(run.text.find(" | mount intact | no trash"), std::string::npos) << run.text;
        // Looks at the tree from outside the namespace, where neither mount is visible, so only
        // changes to the underlying files could show.
        EXPECT_EQ(snapshot(temp.path()), before);
        EXPECT_EQ(readFile(outside + "/precious"), "outside data");
    }
}

// A permanent removal that stops partway is reported as it is: skipped, not
// deleted, with what it freed; the rest stays at its place.
TEST(PartialRemoval, IsReportedAsNotDeletedWithWhatWasFreed) {
    TempFolder temp;
    const std::string home = temp / "home";
    const std::string item = home + "/.cache/uv";
    writeFile(item + "/wheel", std::string(64 * 1024, 'w'));
    std::string deep = item + "/deep";
    // The depth is what stops the removal partway. The nested names add only 1200 characters to
    // the path, so its length is not the obstacle.
    for (int level = 0; level < 600; ++level) deep += "/d";
    makeFolders(deep);
    Cleaner cleaner(home, SafetyPolicy(home), std::make_shared<LiveFileOperations>(trashIn(home)));
    detachFromMachine(cleaner);
    const CleanupItem cache = uvCacheAt(item);
    const auto report = cleaner.run({cache}, {item}, DeleteMode::permanent);
    EXPECT_TRUE(report.deleted.empty());
    ASSERT_EQ(report.skipped.size(), 1u);
    const std::string& reason = report.skipped[0].reason;
    // The message uses the file name, uv, and not the title, uv cache.
    EXPECT_TRUE(reason.starts_with("Error: \u201cuv\u201d was not deleted completely (")) << reason;
    EXPECT_NE(reason.find(" KB were freed"), std::string::npos) << reason;  // the 64 KiB wheel, at least
    // Both halves are needed to show a partial removal: the deep folder is still there and the
    // wheel is gone.
    EXPECT_TRUE(exists(item + "/deep/d"));
    EXPECT_FALSE(exists(item + "/wheel"));
}

// Another object takes the item's name while the engine works: a thread
// exchanges the item with a decoy (renameat2 RENAME_EXCHANGE) in a tight
// loop. The engine may skip the item, but it never moves or removes the
// decoy, and never reports a deletion while the checked object remains.
enum class DecoyKind { file, emptyFolder, link };

// Without the PrintTo below, a failing test would show this struct as raw bytes.
struct RaceCase {
    const char* name;
    DecoyKind decoy;
    DeleteMode mode;
};

class ExchangeRace : public ::testing::TestWithParam<RaceCase> {};

void PrintTo(const RaceCase& c, std::ostream* os) {
    *os << c.name;
}

// Which of the two objects is still in `folder`, under any name.
bool holds(const std::string& folder, const FileIdentity& object) {
    std::error_code ec;
    // With the error code, a missing folder counts as an empty one and gives false instead of
    // throwing.
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        // lstat looks at the link itself. stat would follow a decoy link to its target, and the
        // decoy would never be found.
        struct stat st {};
        // An entry may vanish between the listing and this call and is then passed over.
        if (::lstat(entry.path().c_str(), &st) != 0) continue;
        // Compares the object and not its name, so it is found even if it was left under a
        // temporary name.
        if (FileIdentity{st.st_dev, st.st_ino, S_ISDIR(st.st_mode), S_ISLNK(st.st_mode)}.sameObject(object))
            return true;
    }
    return false;
}

TEST_P(ExchangeRace, OnlyTheCheckedObjectIsEverMovedOrRemoved) {
    const RaceCase& c = GetParam();
    constexpr int kRounds = 300;
    TempFolder temp;
    const std::string home = temp / "home";
    const std::string sentinel = temp / "sentinel";
    writeFile(sentinel + "/kept", "sentinel");
    makeFolders(home + "/.cache");
    // Only this decoy goes with a folder as the item. Against the file and the link, the item is a
    // plain file.
    const bool folderItem = c.decoy == DecoyKind::emptyFolder;

    auto operations = std::make_shared<LiveFileOperations>(trashIn(home));
    Cleaner cleaner(home, SafetyPolicy(home), operations);
    detachFromMachine(cleaner);

    int wrongObjectGone = 0, falseReports = 0, checkedLost = 0, deleted = 0, putBack = 0;
    for (int round = 0; round < kRounds; ++round) {
        // A new parent in each round, so that leftovers of one round cannot be taken for objects
        // of the next.
        const std::string parent = home + "/.cache/r" + std::to_string(round);
        const std::string itemPath = parent + "/item";
        const std::string decoyPath = parent + "/decoy";
        if (folderItem) {
            writeFile(itemPath + "/data", "checked");
            // The decoy folder is empty on purpose: a single rmdir would remove it, while a folder
            // with contents would make that call fail.
            makeFolders(decoyPath);
        } else {
            writeFile(itemPath, "checked");
            if (c.decoy == DecoyKind::file)
                writeFile(decoyPath, "decoy");
            else
                makeLink(sentinel + "/kept", decoyPath);
        }
        // Both identities are read before the thread starts, because from then on either name may
        // lead to either object.
        const FileIdentity checked = cleanuptest::identity(itemPath);
        const FileIdentity decoy = cleanuptest::identity(decoyPath);

        CleanupItem item;
        item.id = "race";
        item.title = "item";
        item.url = itemPath;
        // A personal item would be sent to the Trash even in permanent mode, and the permanent
        // removal would never be raced.
        item.kind = c.mode == DeleteMode::permanent ? CleanupKind::regenerable : CleanupKind::personal;
        item.offeredIdentity = checked;

        std::atomic<bool> stop{false};
        std::thread exchanger([&] {
            // The exchange is atomic and needs both names. When the engine has taken one away, the
            // call fails and the loop just tries again until it is told to stop. The flag carries
            // no other data, so relaxed order is enough.
            while (!stop.load(std::memory_order_relaxed))
                ::renameat2(AT_FDCWD, itemPath.c_str(), AT_FDCWD, decoyPath.c_str(), RENAME_EXCHANGE);
        });
        const CleanupReport report = cleaner.run({item}, {itemPath}, c.mode);
        stop = true;
        // The thread has to end before the folder is searched, or the names could still change
        // during the search.
        exchanger.join();

        const bool reportedDeleted = !report.deleted.empty();
        // The comparison counts as 0 or 1, so this adds one for each reason that mentions putting
        // an object back.
        for (const auto& skipped : report.skipped) putBack += skipped.reason.find("was put back") != std::string::npos;
        deleted += reportedDeleted;
        // Only the round's own folder is searched, so an object moved to the Trash counts as gone.
        // The decoy has to be there after every round, whatever was reported.
        if (!holds(parent, decoy)) ++wrongObjectGone;
        if (reportedDeleted && holds(parent, checked)) ++falseReports;
        // The opposite mistake to the line above: the item was reported as skipped, yet it is no
        // longer in its folder.
        if (!reportedDeleted && !holds(parent, checked)) ++checkedLost;
    }
    EXPECT_EQ(wrongObjectGone, 0);
    EXPECT_EQ(falseReports, 0);
    EXPECT_EQ(checkedLost, 0);
    // Matters for the link decoy, where following the link would reach this file.
    EXPECT_EQ(readFile(sentinel + "/kept"), "sentinel");
    // Recorded but not asserted, because the number depends on how the two threads happen to be
    // scheduled.
    RecordProperty("deleted_rounds", deleted);
    std::printf(
        "%s: %d of %d rounds deleted the checked object, the rest skipped it (%d after putting back what "
        "had taken its name)\n",
        c.name, deleted, kRounds, putBack);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExchangeRace,
    ::testing::Values(RaceCase{"FileAgainstDecoyFileTrash", DecoyKind::file, DeleteMode::trash},
                      RaceCase{"FileAgainstDecoyFilePermanent", DecoyKind::file, DeleteMode::permanent},
                      RaceCase{"FolderAgainstEmptyDecoyFolderTrash", DecoyKind::emptyFolder, DeleteMode::trash},
                      RaceCase{"FolderAgainstEmptyDecoyFolderPermanent", DecoyKind::emptyFolder, DeleteMode::permanent},
                      RaceCase{"ItemAgainstLinkTrash", DecoyKind::link, DeleteMode::trash},
                      RaceCase{"ItemAgainstLinkPermanent", DecoyKind::link, DeleteMode::permanent}),
    [](const ::testing::TestParamInfo<RaceCase>& info) { return std::string(info.param.name); });

// A watcher of the item's folder learns the private name the moment it
// appears and keeps exchanging a decoy into it. Linux removes by name, so the
// decoy may go in the checked object's place; the report must then say so
// and never call the item deleted.
class PrivateNameRace : public ::testing::TestWithParam<bool> {};

// Exchanges `decoy` with every ".brenlix-removing-" entry that appears in
// `folder`, over and over, until `stop`.
void exchangeIntoPrivateNames(const std::string& folder, const std::string& decoy, const std::atomic<bool>& stop,
                              std::atomic<bool>& watching) {
    // Nonblocking, so a read cannot hang and keep the thread from seeing the stop flag.
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    // Both events are needed, since the private name may appear through a new entry or through a
    // rename.
    if (watch < 0 || ::inotify_add_watch(watch, folder.c_str(), IN_CREATE | IN_MOVED_TO) < 0) {
        // Set even on failure, because the test waits for this flag and would otherwise wait
        // forever. The round then runs without interference.
        watching = true;
        if (watch >= 0) ::close(watch);
        return;
    }
    // Set only once the watch is in place, so the clean cannot start before its events are being
    // recorded.
    watching = true;
    // The buffer is read as inotify_event structures and so needs their alignment.
    alignas(inotify_event) char buffer[4096];
    while (!stop.load()) {
        pollfd ready{watch, POLLIN, 0};
        // The wait ends after 5 milliseconds at the latest, which bounds the delay before the stop
        // flag is looked at again.
        if (::poll(&ready, 1, 5) <= 0) continue;
        const ssize_t n = ::read(watch, buffer, sizeof buffer);
        // One read can return several events. A failed read gives -1, and the loop body does not
        // run.
        for (ssize_t at = 0; at < n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            // Events vary in length, each being the header plus len bytes of name. The position
            // moves on before any continue, so a skipped event is not read twice.
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            if (event->len == 0 || !std::string_view(event->name).starts_with(".brenlix-removing-")) continue;
            const std::string privatePath = folder + "/" + event->name;
            // Keeps exchanging until the private name is gone and the call fails, then goes back
            // to waiting for the next name.
            while (!stop.load() &&
                   ::renameat2(AT_FDCWD, privatePath.c_str(), AT_FDCWD, decoy.c_str(), RENAME_EXCHANGE) == 0) {}
        }
    }
    ::close(watch);
}

TEST_P(PrivateNameRace, AnObjectRemovedInTheCheckedOnesPlaceIsNeverReportedDeleted) {
    const bool folderItem = GetParam();
    constexpr int kRounds = 300;
    TempFolder temp;
    const std::string home = temp / "home";
    makeFolders(home + "/.cache");
    Cleaner cleaner(home, SafetyPolicy(home), std::make_shared<LiveFileOperations>(trashIn(home)));
    detachFromMachine(cleaner);

    int falseReports = 0, decoyRemoved = 0, unexplained = 0, deleted = 0;
    for (int round = 0; round < kRounds; ++round) {
        const std::string parent = home + "/.cache/r" + std::to_string(round);
        const std::string itemPath = parent + "/item";
        const std::string decoyPath = parent + "/decoy";
        makeItemAndDecoy(itemPath, decoyPath, folderItem);
        const FileIdentity checked = cleanuptest::identity(itemPath);
        const FileIdentity decoy = cleanuptest::identity(decoyPath);
        CleanupItem item = uvCacheAt(itemPath);
        // Makes the item one that may be removed permanently, which is the removal this race is
        // aimed at.
        item.kind = CleanupKind::regenerable;

        std::atomic<bool> stop{false}, watching{false};
        std::thread attacker([&] { exchangeIntoPrivateNames(parent, decoyPath, stop, watching); });
        while (!watching.load()) std::this_thread::yield();
        const CleanupReport report = cleaner.run({item}, {itemPath}, DeleteMode::permanent);
        stop = true;
        attacker.join();

        const bool reportedDeleted = !report.deleted.empty();
        deleted += reportedDeleted;
        // A deletion may be reported only if the checked object has really left the folder, under
        // whatever name.
        if (reportedDeleted && holds(parent, checked)) ++falseReports;
        // Unlike in the race before, losing the decoy is allowed here, but only if the report has
        // no deletion and exactly one skipped record saying that something was deleted in its
        // place.
        if (!holds(parent, decoy)) {
            ++decoyRemoved;
            if (reportedDeleted || report.skipped.size() != 1 ||
                report.skipped[0].reason.find("deleted in its place") == std::string::npos)
                ++unexplained;
        }
    }
    EXPECT_EQ(falseReports, 0);
    EXPECT_EQ(unexplained, 0);
    // The counts are only printed, since a run in which the thread never wins is just as valid.
    std::printf("%s: %d of %d rounds deleted the item; in %d the decoy was removed in its place\n",
                folderItem ? "folder" : "file", deleted, kRounds, decoyRemoved);
}

INSTANTIATE_TEST_SUITE_P(FileAndFolder, PrivateNameRace, ::testing::Values(false, true),
                         [](const auto& info) { return std::string(info.param ? "Folder" : "File"); });

// A file of the cache hard-linked to a large file outside the home: removing
// the cache frees only the cache's own blocks, and the report says that in
// both modes. A pair of links that both lie inside the cache is freed once.
TEST(HardLinkedCache, ReportsOnlyTheBytesTheCleanFrees) {
    for (const DeleteMode mode : {DeleteMode::trash, DeleteMode::permanent}) {
        SCOPED_TRACE(rawValue(mode));
        TempFolder temp;
        const std::string home = temp / "home";
        const std::string big = temp / "outside/big.iso";
        const std::string item = home + "/.cache/uv";
        // 8 MiB against a few hundred KiB of the cache's own data, so counting this file by
        // mistake is easy to see.
        writeFile(big, std::string(8 * 1024 * 1024, 'b'));
        writeFile(item + "/wheels/own.whl", std::string(64 * 1024, 'w'));
        writeFile(item + "/pair-a", std::string(256 * 1024, 'p'));
        // From here on the file has a name outside the cache as well, so removing the cache frees
        // none of its blocks.
        ASSERT_EQ(::link(big.c_str(), (item + "/big.iso").c_str()), 0);
        // Both names of this file lie in the cache. Its blocks are freed when the second name
        // goes, and its 256 KiB count once.
        ASSERT_EQ(::link((item + "/pair-a").c_str(), (item + "/pair-b").c_str()), 0);

        const std::uint64_t measured = SizeMeasurer::allocatedSize(item).bytes;
        struct stat bigStat {};
        ASSERT_EQ(::lstat(big.c_str(), &bigStat), 0);
        // st_blocks counts units of 512 bytes whatever the block size of the file system is. A
        // fully allocated 8 MiB file has at least 16,384 of them.
        const std::uint64_t bigBytes = static_cast<std::uint64_t>(bigStat.st_blocks) * 512u;
        // Guards the subtraction below, which is unsigned and would wrap around if the measured
        // size were the smaller one.
        ASSERT_GT(measured, bigBytes);
        Cleaner cleaner(home, SafetyPolicy(home), std::make_shared<LiveFileOperations>(trashIn(home)));
        detachFromMachine(cleaner);
        const auto report = cleaner.run({uvCacheAt(item)}, {item}, mode);

        ASSERT_EQ(report.deleted.size(), 1u) << report.markdown();
        EXPECT_EQ(report.deleted[0].bytes, measured - bigBytes);
        // A bound that does not depend on the measurer. The cache's own data is 64 KiB plus 256
        // KiB, so 320 KiB and a little for folders.
        EXPECT_LT(report.deleted[0].bytes, 1024u * 1024u);
        EXPECT_EQ(mode == DeleteMode::trash ? report.bytesInTrash() : report.bytesDeleted(), measured - bigBytes);
        // The name outside still has to lead to the complete contents after the other one is gone.
        EXPECT_EQ(readFile(big), std::string(8 * 1024 * 1024, 'b'));
        EXPECT_FALSE(exists(item));
    }
}

// An item offered without a recorded identity cannot be matched with what
// is there now: it is skipped and nothing is touched, in both modes.
TEST(OfferedIdentity, AnItemWithoutOneIsSkippedAndNothingIsTouched) {
    for (const DeleteMode mode : {DeleteMode::trash, DeleteMode::permanent}) {
        SCOPED_TRACE(rawValue(mode));
        TempFolder temp;
        const std::string home = temp / "home";
        const std::string item = home + "/.cache/uv";
        writeFile(item + "/wheels/w.whl", "wheel");
        CleanupItem cache = uvCacheAt(item);
        // Everything else about the item stays valid, so the missing identity is the only possible
        // cause of the skip.
        cache.offeredIdentity.reset();
        Cleaner cleaner(home, SafetyPolicy(home), std::make_shared<LiveFileOperations>(trashIn(home)));
        detachFromMachine(cleaner);
        const auto before = snapshot(temp.path());
        const auto report = cleaner.run({cache}, {item}, mode);
        EXPECT_TRUE(report.deleted.empty());
        ASSERT_EQ(report.skipped.size(), 1u);
        // The reason is the same as for an item that did change, since without an identity the two
        // cannot be told apart.
        EXPECT_EQ(report.skipped[0].reason, Cleaner::changedSinceOffered);
        EXPECT_EQ(snapshot(temp.path()), before);
    }
}

// The folder holding the item is replaced after the policy held it, by a
// new folder at the same path that holds the same object (a hard link of
// the file, or the very folder moved over): the folder now at the path is
// not the one checked, so nothing is moved or removed, in both modes.
TEST(HeldParent, AnotherFolderAtItsPathAfterTheCheckRefusesTheItem) {
    struct Case {
        const char* name;
        bool folderItem;
    };
    // Files and folders need different ways of keeping the same object, because a folder cannot be
    // hard-linked.
    for (const Case c :
         {Case{"file, hard-linked into the new folder", false}, Case{"folder, moved into the new folder", true}}) {
        for (const DeleteMode mode : {DeleteMode::trash, DeleteMode::permanent}) {
            SCOPED_TRACE(std::string(c.name) + ", " + std::string(rawValue(mode)));
            TempFolder temp;
            const std::string home = temp / "home";
            const std::string parent = home + "/.cache/r";
            const std::string item = parent + "/item";
            if (c.folderItem)
                writeFile(item + "/data", "checked");
            else
                writeFile(item, "checked");
            Cleaner cleaner(home, SafetyPolicy(home), std::make_shared<LiveFileOperations>(trashIn(home)));
            detachFromMachine(cleaner);
            // Called after the policy's check, right before the act.
            cleaner.processesUsing = [&](const std::string&) {
                std::filesystem::rename(parent, parent + "-held");
                makeFolders(parent);
                // Either way the item keeps its identity at the same path, so checking the item
                // alone would find nothing. Only the parent folder is a different object.
                if (c.folderItem)
                    std::filesystem::rename(parent + "-held/item", item);
                else
                    std::filesystem::create_hard_link(parent + "-held/item", item);
                // Reports no users, so the cleaner goes on to the act instead of stopping for a
                // process.
                return std::vector<ProcessUse>{};
            };
            // Records the identity before run starts, while the original parent is still in place.
            CleanupItem entry = uvCacheAt(item);
            entry.kind = CleanupKind::regenerable;
            const auto report = cleaner.run({entry}, {item}, mode);
            EXPECT_TRUE(report.deleted.empty()) << report.markdown();
            ASSERT_EQ(report.skipped.size(), 1u);
            EXPECT_NE(report.skipped[0].reason.find("was replaced after it was checked; nothing was"),
                      std::string::npos)
                << report.skipped[0].reason;
            // The object now lies in the new folder and has to stay there, and the next check
            // makes sure that it did not go to the Trash under its name.
            EXPECT_TRUE(exists(item));
            EXPECT_FALSE(exists(home + "/.local/share/Trash/files/item"));
        }
    }
}

}  // namespace
}  // namespace brenlix
