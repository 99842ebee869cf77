/*
 * Checks that moving an item to the Trash and deleting it permanently act on the object that was
 * checked, even when names, links, mounts or folder owners change in between. Tests build real
 * files in a temporary folder, take a target with targetFor, run LiveFileOperations on it, then
 * compare the folder with a snapshot or with the words of the FileOperationError. Races are staged
 * through the moment hook, which the operation calls at named steps such as "before-move" or
 * "moved", so a swap lands at an exact point. The target has to be taken before the swap, because
 * it carries what was checked. Tests that need a real mount work in a private mount namespace,
 * bring their result out as text and judge it afterwards.
 */
#include "BrenlixCore/Cleanup/FileOperations.h"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <set>
#include <string_view>
#include <vector>

#include "BrenlixCore/Cleanup/FixtureTree.h"
#include "BrenlixCore/Cleanup/Linux/FreedesktopTrash.h"
#include "BrenlixCore/Cleanup/MountNamespace.h"
#include "BrenlixCore/Cleanup/TrashInfoCheck.h"
#include "Support/Requirement.h"

namespace brenlix {
namespace {

using cleanuptest::exists;
using cleanuptest::identity;
using cleanuptest::makeFolders;
using cleanuptest::makeItemAndDecoy;
using cleanuptest::makeLink;
using cleanuptest::parseTrashInfo;
using cleanuptest::readFile;
using cleanuptest::snapshot;
using cleanuptest::targetFor;
using cleanuptest::TempFolder;
using cleanuptest::writeFile;

// Gives each test a fresh home folder inside its own temporary folder. The members are initialised
// in the order they are declared, and each path is built from the one before it, so temp has to
// come first, then home, then trash.
class TrashTest : public ::testing::Test {
protected:
    TempFolder temp;
    std::string home = temp / "home";
    std::string trash = home + "/.local/share/Trash";

    void SetUp() override { makeFolders(home); }

    // Builds the operations with the fixture's home instead of the real one. An empty dataHome
    // stands for home/.local/share, which makes `trash` the home trash. Tests pass another
    // dataHome to make the home trash unusable or place it on a different file system.
    LiveFileOperations ops(std::function<std::optional<std::string>(const std::string&)> topdirOf = nullptr,
                           std::string dataHome = "") {
        TrashSettings settings;
        settings.home = home;
        settings.dataHome = dataHome.empty() ? home + "/.local/share" : dataHome;
        settings.uid = static_cast<unsigned>(::getuid());
        // Without a topdirOf the settings get a function that answers "no top folder known", not a
        // null function. The mount tests pass nullptr on purpose, so that the top folder is looked
        // up in the table of mounts.
        settings.topdirOf = topdirOf ? topdirOf : [](const std::string&) { return std::optional<std::string>(); };
        return LiveFileOperations(settings);
    }

    // Moves the checked item to proj/moved and puts a different folder
    // (holding "b") under its name.
    void swapItem(const std::string& item) {
        // A rename keeps the checked folder alive, so its inode number stays in use and the new
        // folder cannot be given the same one. Deleting it here instead could let the two look
        // like one object.
        std::filesystem::rename(item, home + "/proj/moved");
        writeFile(item + "/b", "b");
    }

    // Records every moment `live` reports and swaps the item at `at`.
    void swapItemAt(LiveFileOperations& live, std::vector<std::string>& moments, std::string_view at,
                    const std::string& item) {
        // The list of moments is held by reference and has to outlive the operation, while the
        // item path is copied. The moment is recorded before the swap, so the list also shows the
        // step at which the swap happened.
        live.setMomentHook([this, &moments, at, item](std::string_view moment) {
            moments.emplace_back(moment);
            if (moment == at) swapItem(item);
        });
    }
};

TEST_F(TrashTest, MovesAFolderIntoTheHomeTrashWithItsInformation) {
    const std::string item = home + "/proj/node_modules";
    writeFile(item + "/pkg/index.js", "module.exports = 1;\n");
    // Taken before the move, so that the comparison covers the whole tree as it arrives in files/
    // and not just the one file written above.
    const auto before = snapshot(item);
    const std::time_t start = std::time(nullptr);

    ops().moveToTrash(targetFor(item));

    EXPECT_FALSE(exists(item));
    EXPECT_EQ(snapshot(trash + "/files/node_modules"), before);
    const auto info = parseTrashInfo(readFile(trash + "/info/node_modules.trashinfo"));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->path, item);
    // Accepts up to 3600 seconds either way, so a date that is wrong by several hours or by a day
    // fails, while the run time of the test does not matter.
    EXPECT_LE(std::abs(std::difftime(info->deletedAt, start)), 3600.0);
    struct stat st {};
    ASSERT_EQ(::stat((trash + "/info").c_str(), &st), 0);
    // The mask drops the file type bits. What is left has to be exactly 0700, so that group and
    // others have no access to the list of deleted paths.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

// The second item of a name gets the number 2, in files/ and info/ alike. The number goes at the
// end of a name without an extension (node_modules.2) and before the extension otherwise
// (x.2.dmg). The information file adds its own ending to the whole new name, giving
// x.2.dmg.trashinfo, and its path still names the place the item came from.
TEST_F(TrashTest, ASecondItemOfTheSameNameGetsAUniqueNameAndLeavesTheFirstAlone) {
    writeFile(home + "/a/node_modules/one", "1");
    writeFile(home + "/b/node_modules/two", "2");
    writeFile(home + "/Downloads/x.dmg", "first");
    writeFile(home + "/Other/x.dmg", "second");
    auto live = ops();
    live.moveToTrash(targetFor(home + "/a/node_modules"));
    live.moveToTrash(targetFor(home + "/b/node_modules"));
    live.moveToTrash(targetFor(home + "/Downloads/x.dmg"));
    live.moveToTrash(targetFor(home + "/Other/x.dmg"));

    EXPECT_EQ(readFile(trash + "/files/node_modules/one"), "1");
    EXPECT_EQ(readFile(trash + "/files/node_modules.2/two"), "2");
    EXPECT_EQ(parseTrashInfo(readFile(trash + "/info/node_modules.2.trashinfo"))->path, home + "/b/node_modules");
    EXPECT_EQ(readFile(trash + "/files/x.dmg"), "first");
    EXPECT_EQ(readFile(trash + "/files/x.2.dmg"), "second");
    EXPECT_EQ(parseTrashInfo(readFile(trash + "/info/x.2.dmg.trashinfo"))->path, home + "/Other/x.dmg");
}

// A name counts as taken when files/ holds it, even if info/ does not. No cache.trashinfo may
// remain, since it would describe the stranger's file as something deleted from home/dir/cache,
// and a restore would then put the wrong content there.
TEST_F(TrashTest, AFileAlreadyInFilesWithoutInformationIsNeverReplaced) {
    writeFile(trash + "/files/cache", "left by someone else");
    makeFolders(trash + "/info");
    writeFile(home + "/dir/cache", "mine");
    ops().moveToTrash(targetFor(home + "/dir/cache"));
    EXPECT_EQ(readFile(trash + "/files/cache"), "left by someone else");
    EXPECT_FALSE(exists(trash + "/info/cache.trashinfo"));
    EXPECT_EQ(readFile(trash + "/files/cache.2"), "mine");
    EXPECT_TRUE(exists(trash + "/info/cache.2.trashinfo"));
}

TEST_F(TrashTest, NamesThatNeedEscapingAreRestoredToTheSamePath) {
    // The folder name holds a literal "%20". Its percent sign has to be encoded as well, giving
    // "%2520". Left as it is, it would decode to a space and the restored path would be a
    // different one.
    const std::string item = home + "/My Project %20/n\xC3\xA4me#1";
    writeFile(item, "x");
    ops().moveToTrash(targetFor(item));
    // The information file's own name keeps the raw bytes and the "#". Only the path written
    // inside it is percent-encoded.
    const std::string text = readFile(trash + "/info/n\xC3\xA4me#1.trashinfo");
    EXPECT_NE(text.find("Path=" + home + "/My%20Project%20%2520/n%C3%A4me%231\n"), std::string::npos) << text;
    EXPECT_EQ(parseTrashInfo(text)->path, item);
}

// Runs each path both ways. Slashes stay as they are, so the encoded text still reads as a path,
// and a character outside ASCII is encoded byte by byte: the two bytes C3 A9 become %C3%A9. A
// newline has to be encoded too, because the information file is made of lines and a raw one would
// end the Path entry early.
TEST(PercentEncodePath, KeepsUnreservedCharactersAndSlashes) {
    struct Case {
        std::string path, encoded;
    };
    const Case cases[] = {
        {"/home/u/node_modules", "/home/u/node_modules"},
        {"/a b", "/a%20b"},
        {"/100%", "/100%25"},
        {"/x?y#z&w=v;", "/x%3Fy%23z%26w%3Dv%3B"},
        {"/(it's)~!*.-_", "/(it's)~!*.-_"},
        {"/\xC3\xA9\n\t", "/%C3%A9%0A%09"},
        {"/back\\slash:colon", "/back%5Cslash%3Acolon"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(linuxfs::percentEncodePath(c.path), c.encoded) << c.path;
        // Decoding has to give back the exact input, so two different paths cannot share one
        // encoded form in these cases.
        EXPECT_EQ(cleanuptest::percentDecode(c.encoded), c.path);
    }
}

// Attempt 1 is the plain name and later attempts add their number. A dot at the start of a name
// does not begin an extension, so .colima becomes .colima.2 and not a number followed by "colima".
TEST(TrashCandidateName, CountsBeforeTheExtensionAndFitsTheNameLimit) {
    EXPECT_EQ(linuxfs::trashCandidateName("node_modules", 1), "node_modules");
    EXPECT_EQ(linuxfs::trashCandidateName("node_modules", 3), "node_modules.3");
    EXPECT_EQ(linuxfs::trashCandidateName("Setup.dmg", 2), "Setup.2.dmg");
    EXPECT_EQ(linuxfs::trashCandidateName(".colima", 2), ".colima.2");
    // 250 letters plus ".dmg" make 254 bytes, which fits a file name by itself. With the 10 bytes
    // of ".trashinfo" it would be 264, over the limit of 255, so the name has to be shortened to
    // at most 245 bytes even on the first attempt.
    const std::string longName(250, 'a');
    for (unsigned attempt : {1u, 2u, 123u}) {
        const auto name = linuxfs::trashCandidateName(longName + ".dmg", attempt);
        EXPECT_LE((name + ".trashinfo").size(), 255u);
        // The shortening has to come out of the stem: the extension survives, also when a number
        // of up to three digits takes up room.
        EXPECT_TRUE(name.ends_with(".dmg"));
    }
    const std::string wide = std::string(243, 'a') + "\xC3\xA4\xC3\xA4";  // cut would split a character
    const auto cut = linuxfs::trashCandidateName(wide, 1);
    EXPECT_LE(cut.size(), 245u);
    // 0xC3 is the first of the two bytes of this character in UTF-8. A name that ended with it
    // would hold half a character and no longer be valid text.
    EXPECT_NE(static_cast<unsigned char>(cut.back()), 0xC3);
}

TEST_F(TrashTest, AnItemSwappedAfterTheCheckIsNotMovedAndLeavesNoInformation) {
    const std::string item = home + "/proj/node_modules";
    writeFile(item + "/a", "a");
    // The target is taken before the swap. Taken afterwards it would describe the new folder, and
    // the move would rightly succeed.
    const auto checked = targetFor(item);
    swapItem(item);

    try {
        ops().moveToTrash(checked);
        // Reached only if the move threw nothing. FAIL also leaves the test function, so the
        // checks below do not run on a state they were not written for.
        FAIL() << "no error";
    } catch (const FileOperationError& error) {
        EXPECT_NE(std::string(error.what()).find("replaced after it was checked"), std::string::npos);
    }
    EXPECT_EQ(readFile(item + "/b"), "b");
    EXPECT_FALSE(exists(trash + "/files/node_modules"));
    EXPECT_FALSE(exists(trash + "/info/node_modules.trashinfo"));
}

// The entry changes right before the last look: the move never happens.
TEST_F(TrashTest, TheLastLookBeforeTheMoveCatchesASwapAndNothingMoves) {
    // The swap comes later than in the test above: the operation has already started and the trash
    // folders exist, so it also has to clean up after itself.
    const std::string item = home + "/proj/node_modules";
    writeFile(item + "/a", "a");
    const auto checked = targetFor(item);
    LiveFileOperations live = ops();
    std::vector<std::string> moments;
    swapItemAt(live, moments, "before-last-look", item);
    try {
        live.moveToTrash(checked);
        FAIL() << "no error";
    } catch (const FileOperationError& error) {
        EXPECT_NE(std::string(error.what()).find("replaced after it was checked; nothing was moved"), std::string::npos)
            << error.what();
    }
    // The list ends at the step where the swap was made. "before-move" is missing, which shows
    // that the operation stopped before it reached the rename.
    EXPECT_EQ(moments, std::vector<std::string>{"before-last-look"});
    EXPECT_EQ(readFile(item + "/b"), "b");
    EXPECT_EQ(readFile(home + "/proj/moved/a"), "a");
    // is_empty throws on a path that does not exist, so these two lines also show that files/ and
    // info/ had been made by then and that no entry was left in either.
    EXPECT_TRUE(std::filesystem::is_empty(trash + "/files"));
    EXPECT_TRUE(std::filesystem::is_empty(trash + "/info"));
}

// Another entry takes the item's name between the last look and the rename
// (the rename goes by name): what moved is verified, found to be the other
// entry, and put back; the checked item is left alone too. Both operations.
TEST_F(TrashTest, WhatMovedInPlaceOfTheItemIsPutBack) {
    // Both operations rename the item first, into the trash or to a private name beside it, so
    // both have the same gap between looking and renaming and the same duty to undo.
    for (const bool permanent : {false, true}) {
        SCOPED_TRACE(permanent ? "permanent" : "trash");
        // Clears proj/moved and the decoy of the round before. Otherwise the rename in swapItem
        // would meet an existing folder that is not empty and fail.
        std::filesystem::remove_all(home + "/proj");
        const std::string item = home + "/proj/node_modules";
        writeFile(item + "/a", "a");
        const auto checked = targetFor(item);
        LiveFileOperations live = ops();
        std::vector<std::string> moments;
        swapItemAt(live, moments, "before-move", item);
        try {
            if (permanent)
                live.removePermanently(checked);
            else
                live.moveToTrash(checked);
            FAIL() << "no error";
        } catch (const FileOperationError& error) {
            EXPECT_NE(std::string(error.what()).find("was put back"), std::string::npos) << error.what();
        }
        // The permanent removal does not report "before-last-look", so its list is one step
        // shorter. A step added to either operation has to be added here as well.
        const std::vector<std::string> expected =
            permanent ? std::vector<std::string>{"before-move", "moved"}
                      : std::vector<std::string>{"before-last-look", "before-move", "moved"};
        EXPECT_EQ(moments, expected);
        EXPECT_EQ(readFile(item + "/b"), "b");
        EXPECT_EQ(readFile(home + "/proj/moved/a"), "a");
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(home + "/proj"))
            names.insert(entry.path().filename().string());
        EXPECT_EQ(names, (std::set<std::string>{"moved", "node_modules"}));  // no private name left behind
        // The guard is needed because is_empty throws when the folder is missing, and a test run
        // need not have made a trash folder at this point.
        if (exists(trash + "/files")) {
            EXPECT_TRUE(std::filesystem::is_empty(trash + "/files"));
        }
        if (exists(trash + "/info")) {
            EXPECT_TRUE(std::filesystem::is_empty(trash + "/info"));
        }
    }
}

// The folder above the item is replaced, not the item. The old path still leads to a real
// node_modules, but through the link and into the sentinel. An operation that followed the link
// would move or delete "precious", so both have to refuse because of the link itself.
TEST_F(TrashTest, AParentSwappedForALinkIsRefusedAndItsTargetStaysUnchanged) {
    const std::string sentinel = temp / "sentinel";
    writeFile(sentinel + "/node_modules/keep", "precious");
    const std::string item = home + "/proj/node_modules";
    writeFile(item + "/a", "a");
    const auto checked = targetFor(item);
    const auto sentinelBefore = snapshot(sentinel);
    std::filesystem::rename(home + "/proj", home + "/proj-old");
    makeLink(sentinel, home + "/proj");

    // Mode 0 moves to the Trash and mode 1 removes permanently. A refusal changes nothing, so both
    // rounds can use the same target and the same link.
    for (auto mode : {0, 1}) {
        try {
            if (mode == 0)
                ops().moveToTrash(checked);
            else
                ops().removePermanently(checked);
            FAIL() << "no error";
        } catch (const FileOperationError& error) {
            EXPECT_NE(std::string(error.what()).find("symbolic link"), std::string::npos) << error.what();
        }
    }
    EXPECT_EQ(snapshot(sentinel), sentinelBefore);
}

TEST_F(TrashTest, AnItemOnAnotherFileSystemThanTheHomeTrashUsesItsTopdirTrash) {
    // The home trash is judged on /proc (never this file system), and the
    // fixture folder "volume" plays the top of the item's file system.
    const std::string volume = temp / "volume";
    const std::string uid = std::to_string(::getuid());
    struct Case {
        const char* name;
        std::function<void()> prepare;
        std::string expectedTrash;  // relative to volume; empty: the move fails
    };
    const std::string sharedSticky = volume + "/.Trash";
    // The rows only store functions. Each one runs inside the loop, after the volume has been
    // cleared, so the rows do not see each other's folders. A row with an unusable .Trash expects
    // the fallback .Trash-<uid>, and only a bad .Trash-<uid> makes the move fail, because nothing
    // comes after it.
    const Case cases[] = {
        {"no shared trash", [] {}, ".Trash-" + uid},
        {"sticky shared trash",
         [&] {
             // The mode is set with a separate chmod because the umask applies to the mode given
             // when a folder is made. Without it the sticky and write bits could not be relied on.
             makeFolders(sharedSticky);
             ::chmod(sharedSticky.c_str(), 01777);
         },
         ".Trash/" + uid},
        {"shared trash without the sticky bit",
         [&] {
             makeFolders(sharedSticky);
             ::chmod(sharedSticky.c_str(), 0777);
         },
         ".Trash-" + uid},
        {"shared trash is a link to a sticky folder",
         [&] {
             makeFolders(temp / "elsewhere");
             ::chmod((temp / "elsewhere").c_str(), 01777);
             // The target of the link has the right mode, so only a check that looks at the link
             // itself can tell this row from the sticky one.
             makeLink(temp / "elsewhere", sharedSticky);
         },
         ".Trash-" + uid},
        {"own folder in the shared trash belongs to someone else",
         [&] {
             makeFolders(sharedSticky + "/" + uid);
             ::chmod(sharedSticky.c_str(), 01777);
             // Only a privileged process may give a folder away. If that fails, the shared trash
             // is removed, which leads to the same expected place, .Trash-<uid>, by way of the
             // first row's rule.
             if (::chown((sharedSticky + "/" + uid).c_str(), ::getuid() + 1, ::getgid()) != 0)
                 std::filesystem::remove_all(sharedSticky);  // cannot give it away: no shared trash then
         },
         ".Trash-" + uid},
        {"own trash is a link",
         [&] {
             makeFolders(temp / "elsewhere");
             makeLink(temp / "elsewhere", volume + "/.Trash-" + uid);
         },
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(volume);
        std::filesystem::remove_all(temp / "elsewhere");
        const std::string item = volume + "/data/cache";
        writeFile(item + "/f", "payload");
        c.prepare();
        // Each path is answered with the fixture's volume, and the data home lies under /proc,
        // where no item of this test can be.
        auto live = ops([&](const std::string&) { return std::optional<std::string>(volume); }, "/proc/brenlix-none");
        if (c.expectedTrash.empty()) {
            EXPECT_THROW(live.moveToTrash(targetFor(item)), FileOperationError);
            EXPECT_EQ(readFile(item + "/f"), "payload");
            // The link was not followed: no files/ folder appeared in the place it points to.
            EXPECT_FALSE(exists(temp / "elsewhere/files"));
            continue;
        }
        live.moveToTrash(targetFor(item));
        const std::string where = volume + "/" + c.expectedTrash;
        EXPECT_EQ(readFile(where + "/files/cache/f"), "payload");
        const auto info = parseTrashInfo(readFile(where + "/info/cache.trashinfo"));
        ASSERT_TRUE(info);
        EXPECT_EQ(info->path, "data/cache");  // relative to the top of its file system
        EXPECT_FALSE(exists(item));
        EXPECT_FALSE(exists(home + "/.local"));  // nothing made for the unused home trash
    }
}

// A uid that is not this process's; giving a folder to it needs root.
constexpr uid_t kOtherUid = 12345;

// Changes owner and group together. The rows ignore the result, so a row that calls it has to set
// needsOtherOwner, which keeps it from running where the change would fail.
bool giveAway(const std::string& path) {
    return ::chown(path.c_str(), kOtherUid, kOtherUid) == 0;
}

// Rows that need a folder of another user cannot be made without root: in
// CI (which runs as root) that is a failure, elsewhere the row is left out.
bool canGiveAway(const char* row) {
    if (::geteuid() == 0) return true;
    quorvel::testing::rowMissingHere(std::string(row) + ": root, to make another user's folder");
    return false;
}

// One row of the two ownership tests below. The meaning of `expected` depends on `refused`: with
// false it is the trash folder where the item has to arrive, with true it is a piece of the error
// text. The first test joins the folder to the temporary folder, the second to the mounted volume.
struct TrashOwnerCase {
    const char* name;
    bool needsOtherOwner;
    std::function<void()> prepare;
    std::string expected;  // where the item lands, relative to the fixture; else the refusal's words
    bool refused;
};

// The home trash, its files/ and info/ must be the user's alone: another
// user's folder, or one others may write, is never used, and nothing moves.
// A link the user set up counts by its target.
TEST_F(TrashTest, AHomeTrashAnotherUserControlsIsRefusedAndNothingMoves) {
    const std::string elsewhere = temp / "elsewhere";
    // Sets the mode after making the folder, so that 0777 is really 0777 whatever the umask of the
    // process is.
    const auto folder = [](const std::string& path, mode_t mode) {
        makeFolders(path);
        ::chmod(path.c_str(), mode);
    };
    const TrashOwnerCase cases[] = {
        {"no trash yet", false, [] {}, "home/.local/share/Trash", false},
        {"own trash, mode 0700", false, [&] { folder(trash, 0700); }, "home/.local/share/Trash", false},
        {"trash of another user", true,
         [&] {
             folder(trash, 0700);
             giveAway(trash);
         },
         "belongs to another user", true},
        {"trash of mode 0777", false, [&] { folder(trash, 0777); }, "can be changed by other users", true},
        {"trash of mode 0770", false, [&] { folder(trash, 0770); }, "can be changed by other users", true},
        {"files/ of another user, mode 0777", true,
         [&] {
             folder(trash, 0700);
             folder(trash + "/files", 0777);
             folder(trash + "/info", 0700);
             giveAway(trash + "/files");
         },
         "files/ belongs to another user", true},
        {"info/ of another user, mode 0777", true,
         [&] {
             folder(trash, 0700);
             folder(trash + "/files", 0700);
             folder(trash + "/info", 0777);
             giveAway(trash + "/info");
         },
         "info/ belongs to another user", true},
        {"own files/ of mode 0777", false,
         [&] {
             folder(trash, 0700);
             folder(trash + "/files", 0777);
         },
         "files/ can be changed by other users", true},
        {"trash linked to an own folder", false,
         [&] {
             folder(elsewhere, 0700);
             // The link needs its parent folder, and the loop has just removed the whole home. The
             // trash itself must not exist yet, since the link takes its name.
             makeFolders(home + "/.local/share");
             makeLink(elsewhere, trash);
         },
         "elsewhere", false},
        {"trash linked to a folder of mode 0777", false,
         [&] {
             folder(elsewhere, 0777);
             makeFolders(home + "/.local/share");
             makeLink(elsewhere, trash);
         },
         "can be changed by other users", true},
        {"trash linked to another user's folder", true,
         [&] {
             folder(elsewhere, 0700);
             giveAway(elsewhere);
             makeFolders(home + "/.local/share");
             makeLink(elsewhere, trash);
         },
         "belongs to another user", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsOtherOwner && !canGiveAway(c.name)) continue;
        // Removes the home with its trash, and the link target outside it, so that modes and
        // owners from one row cannot decide the next. SetUp ran only once, so writeFile has to
        // bring the home back.
        std::filesystem::remove_all(home);
        std::filesystem::remove_all(elsewhere);
        const std::string item = home + "/proj/node_modules";
        writeFile(item + "/a", "a");
        c.prepare();
        // Taken after the row's preparation and over the whole fixture. A refusal therefore may
        // not leave a half-made trash either: in the row with its own files/ of mode 0777 there is
        // no info/ folder, and none may appear.
        const auto before = snapshot(temp.path());
        LiveFileOperations live = ops();
        if (c.refused) {
            try {
                live.moveToTrash(targetFor(item));
                ADD_FAILURE() << "moved";
            } catch (const FileOperationError& error) {
                // The general sentence has to open the message and the reason has to follow
                // somewhere in it, so the user learns which folder is at fault and why.
                const std::string text = error.what();
                EXPECT_TRUE(text.starts_with("No Trash can be used on the file system of")) << text;
                EXPECT_NE(text.find(c.expected), std::string::npos) << text;
            }
            EXPECT_EQ(snapshot(temp.path()), before);
            continue;
        }
        live.moveToTrash(targetFor(item));
        EXPECT_EQ(readFile(temp / (c.expected + "/files/node_modules/a")), "a");
        EXPECT_TRUE(exists(temp / (c.expected + "/info/node_modules.trashinfo")));
        EXPECT_FALSE(exists(item));
    }
}

// The same rules for the trash at the top of another file system: a tmpfs
// in a private mount namespace plays the item's volume, the home lies
// outside it. The shared sticky .Trash stays usable through its own
// <uid>/ folder, and one that fails the checks gives way to .Trash-<uid>.
TEST_F(TrashTest, ATopFolderTrashAnotherUserControlsIsRefusedAndNothingMoves) {
    const std::string volume = temp / "volume";
    makeFolders(volume);
    const std::string uid = std::to_string(::getuid());
    const std::string own = volume + "/.Trash-" + uid;
    const std::string shared = volume + "/.Trash";
    const auto folder = [](const std::string& path, mode_t mode) {
        makeFolders(path);
        ::chmod(path.c_str(), mode);
    };
    // A bad .Trash-<uid> ends in a refusal, while a bad folder inside the shared .Trash only leads
    // on to .Trash-<uid>. The sticky bit makes the shared .Trash usable but excuses nothing on the
    // user's own folder: 01777 is refused there just like 0777.
    const TrashOwnerCase cases[] = {
        {"nothing there yet", false, [] {}, ".Trash-" + uid, false},
        {".Trash-uid of mode 0777 without the sticky bit", false, [&] { folder(own, 0777); },
         "can be changed by other users", true},
        {".Trash-uid of mode 01777", false, [&] { folder(own, 01777); }, "can be changed by other users", true},
        {".Trash-uid of another user", true,
         [&] {
             folder(own, 0700);
             giveAway(own);
         },
         "is not the user's own folder", true},
        {".Trash-uid is a link", false,
         [&] {
             folder(volume + "/elsewhere", 0700);
             makeLink(volume + "/elsewhere", own);
         },
         "cannot open .Trash-" + uid, true},
        {"files/ of another user, mode 0777", true,
         [&] {
             folder(own, 0700);
             folder(own + "/files", 0777);
             folder(own + "/info", 0700);
             giveAway(own + "/files");
         },
         "files/ belongs to another user", true},
        {"info/ of another user, mode 0777", true,
         [&] {
             folder(own, 0700);
             folder(own + "/files", 0700);
             folder(own + "/info", 0777);
             giveAway(own + "/info");
         },
         "info/ belongs to another user", true},
        {"shared sticky .Trash", false, [&] { folder(shared, 01777); }, ".Trash/" + uid, false},
        {"shared sticky .Trash with an own folder of mode 0777", false,
         [&] {
             folder(shared, 01777);
             folder(shared + "/" + uid, 0777);
         },
         ".Trash-" + uid, false},
        {"shared sticky .Trash whose files/ another user made", true,
         [&] {
             folder(shared, 01777);
             folder(shared + "/" + uid, 0700);
             folder(shared + "/" + uid + "/files", 0777);
             giveAway(shared + "/" + uid + "/files");
         },
         ".Trash-" + uid, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsOtherOwner && !canGiveAway(c.name)) continue;
        const auto run = cleanuptest::inPrivateMountNamespace([&]() -> std::string {
            // Each row mounts a new tmpfs, which starts empty, so nothing has to be cleared
            // between rows. The item and the row's folders have to be made after this call,
            // because the mount hides whatever the volume held before.
            if (::mount("brenlix-test", volume.c_str(), "tmpfs", 0, "size=4m,mode=0755") != 0)
                return cleanuptest::cannotMount;
            const std::string item = volume + "/data/cache";
            writeFile(item + "/f", "payload");
            c.prepare();
            const auto before = snapshot(volume);
            // The home trash lies on another file system; the top folder
            // comes from the table of mounts.
            LiveFileOperations live(
                TrashSettings{home, home + "/.local/share", static_cast<unsigned>(::getuid()), nullptr});
            // The outcome is collected as text because the mount can be seen only inside the
            // namespace. Every fact about the volume has to be read here, before the function
            // returns.
            std::string answer;
            try {
                live.moveToTrash(targetFor(item));
                answer = "moved";
                const std::string where = volume + "/" + c.expected;
                answer += readFile(where + "/files/cache/f") == "payload" ? " | in place" : " | not there";
                answer += exists(where + "/info/cache.trashinfo") ? " | info" : " | no info";
            } catch (const FileOperationError& error) {
                answer = std::string("refused: ") + error.what();
                // Compares the volume with its state after the preparation, so a folder made on
                // the way to the refusal counts as a change.
                answer += snapshot(volume) == before ? " | unchanged" : " | changed";
            }
            // Added only when something was made in the home. Both checks below then fail, since
            // one asks for the exact text and the other for an answer that ends in "unchanged".
            answer += exists(home + "/.local") ? " | home trash made" : "";
            return answer;
        });
        BRENLIX_REQUIRE_NAMESPACE_ANSWER(run);
        if (c.refused) {
            EXPECT_TRUE(run.text.starts_with("refused: No Trash can be used")) << run.text;
            EXPECT_NE(run.text.find(c.expected), std::string::npos) << run.text;
            EXPECT_TRUE(run.text.ends_with(" | unchanged")) << run.text;
        } else {
            EXPECT_EQ(run.text, "moved | in place | info");
        }
    }
}

TEST_F(TrashTest, WithoutAUsableTrashTheItemStaysAndTheErrorSaysSo) {
    const std::string item = home + "/cache";
    writeFile(item + "/f", "x");
    // A plain file where a folder is expected. Making "share" below it fails for any user, root
    // included, which a folder without write permission would not ensure.
    writeFile(temp / "not-a-folder", "");
    const std::string volume = temp / "volume";
    makeFolders(volume);
    auto topdir = [&](const std::string&) { return std::optional<std::string>(volume); };
    struct Case {
        const char* name;
        LiveFileOperations live;
    };
    Case cases[] = {
        // Another file system's item, with no top folder known.
        {"no trash on its file system", ops(nullptr, "/proc/brenlix-none")},
        // The home trash belongs to the item's file system but cannot be
        // made; a top-folder trash is not used in its place.
        {"home trash cannot be created", ops(topdir, temp / "not-a-folder/share")},
    };
    for (auto& c : cases) {
        try {
            c.live.moveToTrash(targetFor(item));
            ADD_FAILURE() << c.name << ": no error";
        } catch (const FileOperationError& error) {
            EXPECT_NE(std::string(error.what()).find("No Trash can be used"), std::string::npos) << error.what();
        }
        EXPECT_EQ(readFile(item + "/f"), "x") << c.name;
    }
    // In the second row a top folder was on offer. It has to stay empty, which shows that the
    // failure of the home trash did not send the item there.
    EXPECT_TRUE(std::filesystem::is_empty(volume));
}

// The item is itself the top of a mounted file system: it cannot be moved
// anywhere by a rename, so nothing may be created inside it on the way.
TEST_F(TrashTest, AMountedItemIsRefusedAndNothingIsMadeInsideIt) {
    const std::string item = home + "/mnt";
    const std::string other = temp / "other";
    makeFolders(item);
    writeFile(other + "/kept", "outside");
    struct Case {
        const char* name;
        std::function<bool()> mountIt;
    };
    // Two kinds of mount, because they look different from outside. A tmpfs has a device number of
    // its own. The bind mount shows a folder of the same file system, so its device number equals
    // that of the home and comparing the two numbers would not reveal it.
    const Case cases[] = {
        {"tmpfs", [&] { return ::mount("brenlix-test", item.c_str(), "tmpfs", 0, "size=1m") == 0; }},
        {"bind mount", [&] { return ::mount(other.c_str(), item.c_str(), nullptr, MS_BIND, nullptr) == 0; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto run = cleanuptest::inPrivateMountNamespace([&]() -> std::string {
            if (!c.mountIt()) return cleanuptest::cannotMount;
            // Written after the mount, so it lands in the mounted file system. In the bind row
            // that is the folder `other`, where it stays visible after the namespace is gone.
            writeFile(item + "/f", "inside");
            LiveFileOperations live(
                TrashSettings{home, home + "/.local/share", static_cast<unsigned>(::getuid()), nullptr});
            std::string outcome;
            try {
                live.moveToTrash(targetFor(item));
                outcome = "moved";
            } catch (const FileOperationError& error) {
                outcome = std::string("refused: ") + error.what();
            }
            // Lists what the mounted item holds after the attempt, on a second line below the
            // outcome. A trash folder or a test file made inside the item would show up here as an
            // extra name.
            std::string names;
            for (const auto& entry : std::filesystem::directory_iterator(item))
                names += entry.path().filename().string() + " ";
            return outcome + "\n" + names;
        });
        BRENLIX_REQUIRE_NAMESPACE_ANSWER(run);
        const std::string* answer = &run.text;
        const auto lines = answer->substr(0, answer->find('\n'));
        EXPECT_TRUE(lines.starts_with("refused: ")) << *answer;
        EXPECT_NE(lines.find("another file system"), std::string::npos) << *answer;
        // The tmpfs holds only the file written above, while the bind mount also shows "kept" from
        // the folder behind it.
        EXPECT_EQ(answer->substr(answer->find('\n') + 1), c.name == std::string("tmpfs") ? "f " : "f kept ") << *answer;
        EXPECT_EQ(readFile(other + "/kept"), "outside");
        EXPECT_FALSE(exists(trash + "/files/mnt"));
        EXPECT_FALSE(exists(trash + "/info/mnt.trashinfo"));
        EXPECT_TRUE(exists(item));
        // Takes away the file that the bind row wrote through the mount. After the tmpfs row there
        // is nothing to remove, and remove then just returns false.
        std::filesystem::remove(other + "/f");
    }
}

// Fixture for permanent removal. The order of the members matters: the settings of `live` are
// built from temp, so temp has to be declared first. The same `live` serves a whole test, so a
// hook set on it stays until it is replaced.
class RemoveTest : public ::testing::Test {
protected:
    TempFolder temp;
    LiveFileOperations live{TrashSettings{temp.path(), temp / "data", static_cast<unsigned>(::getuid()), nullptr}};
};

// Puts links to a folder and to a file inside the tree. Each link has to go as an entry of its
// own, without the walk stepping through it, and the folder above the item has to stay.
TEST_F(RemoveTest, RemovesATreeButNeverWhatItsLinksPointAt) {
    const std::string sentinel = temp / "sentinel";
    writeFile(sentinel + "/file", "keep me");
    writeFile(sentinel + "/sub/deep", "keep me too");
    const std::string item = temp / "home/.npm/_cacache";
    writeFile(item + "/a/b/c/d", "data");
    writeFile(item + "/top", "data");
    makeLink(sentinel, item + "/a/folder-link");
    makeLink(sentinel + "/file", item + "/file-link");
    makeLink("../../../../sentinel", item + "/a/b/relative-link");
    makeFolders(item + "/empty");
    const auto before = snapshot(sentinel);

    live.removePermanently(targetFor(item));

    EXPECT_FALSE(exists(item));
    EXPECT_TRUE(exists(temp / "home/.npm"));
    EXPECT_EQ(snapshot(sentinel), before);
}

TEST_F(RemoveTest, ATreeDeeperThanTheWalkAllowsIsAnErrorNotACrash) {
    const std::string item = temp / "deep";
    std::string path = item;
    // Builds 600 folders inside one another, more than the walk accepts. The limit has to end in
    // an ordinary error that the caller can catch.
    for (int level = 0; level < 600; ++level) path += "/d";
    makeFolders(path);
    writeFile(temp / "beside", "kept");
    try {
        live.removePermanently(targetFor(item));
        FAIL() << "no error";
    } catch (const FileOperationError& error) {
        EXPECT_NE(std::string(error.what()).find("nested too deeply"), std::string::npos) << error.what();
    }
    EXPECT_EQ(readFile(temp / "beside"), "kept");
}

// A removal that stops partway is not a deletion: it says so and what it
// freed, and what is left is back at its place.
TEST_F(RemoveTest, AStopPartwaySaysWhatWasFreedAndPutsTheRestBack) {
    const std::string item = temp / "home/.cache/uv";
    // This file can be deleted while the deep branch beside it cannot, so the removal has to fail
    // after it has already freed 64 KiB.
    writeFile(item + "/big", std::string(64 * 1024, 'x'));
    std::string path = item + "/deep";
    for (int level = 0; level < 600; ++level) path += "/d";
    makeFolders(path);
    try {
        live.removePermanently(targetFor(item));
        FAIL() << "no error";
    } catch (const FileOperationError& error) {
        const std::string text = error.what();
        EXPECT_NE(text.find("was not deleted completely"), std::string::npos) << text;
        EXPECT_NE(text.find("were freed"), std::string::npos) << text;
        // The message has to carry a real amount. The leading space in the search text keeps an
        // amount such as "10 B" from matching.
        EXPECT_EQ(text.find(" 0 B were freed"), std::string::npos) << text;
    }
    // The rest is back under the item's own name, not under the private name it had during the
    // removal. The set of names below confirms that "uv" is the only entry.
    EXPECT_TRUE(exists(item + "/deep"));
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(temp / "home/.cache"))
        names.insert(entry.path().filename().string());
    EXPECT_EQ(names, std::set<std::string>{"uv"});
}

// Covers items that are not folders. For a link the target has to describe the link itself, so
// that the link goes and the file behind it stays.
TEST_F(RemoveTest, RemovesASingleFileOrALinkItself) {
    writeFile(temp / "f", "x");
    writeFile(temp / "target", "t");
    makeLink(temp / "target", temp / "link");
    live.removePermanently(targetFor(temp / "f"));
    live.removePermanently(targetFor(temp / "link"));
    EXPECT_FALSE(exists(temp / "f"));
    EXPECT_FALSE(exists(temp / "link"));
    EXPECT_EQ(readFile(temp / "target"), "t");
}

// Each row changes the item after it was checked, and each has to end in an error with nothing
// touched. An item that is already gone is an error as well, not a removal that succeeded.
TEST_F(RemoveTest, ASwappedItemIsNotRemoved) {
    const std::string item = temp / "cache";
    struct Swap {
        const char* name;
        std::function<void()> apply;
    };
    const Swap swaps[] = {
        {"another folder",
         [&] {
             std::filesystem::rename(item, temp / "old");
             writeFile(item + "/b", "b");
         }},
        {"a link to the sentinel",
         [&] {
             // Here the checked folder is really deleted, so the new link may be given its inode
             // number. The kind of the object then has to tell them apart, as FileIdentityTest
             // shows.
             std::filesystem::remove_all(item);
             writeFile(temp / "sentinel/b", "b");
             makeLink(temp / "sentinel", item);
         }},
        {"gone", [&] { std::filesystem::remove_all(item); }},
    };
    for (const auto& swap : swaps) {
        SCOPED_TRACE(swap.name);
        // After the second row the item is a link. remove_all does not follow it and takes away
        // only the link, so the sentinel needs its own line.
        std::filesystem::remove_all(item);
        std::filesystem::remove_all(temp / "old");
        std::filesystem::remove_all(temp / "sentinel");
        writeFile(item + "/a", "a");
        const auto target = targetFor(item);
        swap.apply();
        // Taken after the swap, so it records what the refused removal found. Equality afterwards
        // means that no private name is left behind either.
        const auto before = snapshot(temp.path());
        EXPECT_THROW(live.removePermanently(target), FileOperationError);
        EXPECT_EQ(snapshot(temp.path()), before);
    }
}

// The name the removal gave the item, read from its folder.
std::string privateNameIn(const std::string& folder) {
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().filename().string().starts_with(".brenlix-removing-")) return entry.path().string();
    return "";
}

// Another object exchanged into the private name right before the unlink or
// rmdir is removed by name in the item's place: the removal says so, where
// the checked object is now, and does not count as done.
TEST_F(RemoveTest, AnObjectExchangedIntoThePrivateNameIsRemovedInsteadAndSaidSo) {
    for (const bool folderItem : {false, true}) {
        SCOPED_TRACE(folderItem ? "folder" : "file");
        const std::string parent = temp / (folderItem ? "folder-case" : "file-case");
        const std::string item = parent + "/item";
        const std::string decoy = parent + "/decoy";
        makeItemAndDecoy(item, decoy, folderItem);
        // Remembers which object was checked, since its name changes twice: once to the private
        // name and once, through the exchange, to that of the decoy.
        const FileIdentity checked = identity(item);
        live.setMomentHook([&](std::string_view moment) {
            if (moment != "before-remove") return;
            const std::string privatePath = privateNameIn(parent);
            // An ASSERT in the hook leaves only the hook. The removal goes on afterwards, and the
            // test is marked as failed.
            ASSERT_FALSE(privatePath.empty());
            // RENAME_EXCHANGE swaps the two names in one step, so neither is missing for a moment.
            // Afterwards the private name holds the decoy and the decoy's path holds the checked
            // object. Both have to exist and lie on the same file system.
            ASSERT_EQ(::renameat2(AT_FDCWD, privatePath.c_str(), AT_FDCWD, decoy.c_str(), RENAME_EXCHANGE), 0);
        });
        try {
            live.removePermanently(targetFor(item));
            ADD_FAILURE() << "reported as removed";
        } catch (const FileOperationError& error) {
            const std::string text = error.what();
            EXPECT_NE(text.find("was deleted in its place"), std::string::npos) << text;
            EXPECT_NE(text.find("is now at \u201c" + decoy + "\u201d"), std::string::npos) << text;
        }
        // The hook refers to `parent` and `decoy`, which end with this round of the loop, while
        // `live` lives on. It has to be cleared before they go.
        live.setMomentHook({});
        ASSERT_TRUE(exists(decoy));
        EXPECT_TRUE(identity(decoy).sameObject(checked));
    }
}

// Inside the item, a folder emptied by the walk is exchanged with an empty
// folder from outside right before its rmdir: the outside folder goes in its
// place, and the item is not reported as removed.
TEST_F(RemoveTest, AFolderExchangedInsideTheItemBeforeItsRemovalStopsTheRemoval) {
    const std::string item = temp / "cache/item";
    const std::string outside = temp / "outside";
    writeFile(item + "/sub/data", "checked");
    // Left empty on purpose: rmdir works only on an empty folder, so a filled one would make the
    // call fail instead of being removed in place of "sub".
    makeFolders(outside);
    const FileIdentity sub = identity(item + "/sub");
    live.setMomentHook([&](std::string_view moment) {
        if (moment != "before-remove-inside") return;
        const std::string privatePath = privateNameIn(temp / "cache");
        ASSERT_EQ(::renameat2(AT_FDCWD, (privatePath + "/sub").c_str(), AT_FDCWD, outside.c_str(), RENAME_EXCHANGE), 0);
    });
    try {
        live.removePermanently(targetFor(item));
        ADD_FAILURE() << "reported as removed";
    } catch (const FileOperationError& error) {
        EXPECT_NE(std::string(error.what()).find("another folder was removed in place of"), std::string::npos)
            << error.what();
    }
    ASSERT_TRUE(exists(outside));
    // The checked subfolder now bears the outside name. It was moved by the exchange and not
    // deleted, which its unchanged identity proves.
    EXPECT_TRUE(identity(outside).sameObject(sub));
    EXPECT_TRUE(exists(item));  // put back, with what is left
}

// Another folder exchanged into the private name before the moved-aside
// item is opened: the folder that was opened is checked again, found to be
// the other one and put back with everything in it.
TEST_F(RemoveTest, AFolderExchangedIntoThePrivateNameBeforeItIsOpenedIsPutBackWhole) {
    const std::string parent = temp / "cache";
    const std::string item = parent + "/item";
    const std::string decoy = parent + "/decoy";
    writeFile(item + "/data", "checked");
    writeFile(decoy + "/keep", "not the item");
    const auto target = targetFor(item);
    live.setMomentHook([&](std::string_view moment) {
        // "moved" comes right after the item got its private name and before it is opened. That is
        // early enough for the mistake to be noticed with nothing lost, unlike the exchange at
        // "before-remove" above.
        if (moment != "moved") return;
        const std::string privatePath = privateNameIn(parent);
        ASSERT_FALSE(privatePath.empty());
        ASSERT_EQ(::renameat2(AT_FDCWD, privatePath.c_str(), AT_FDCWD, decoy.c_str(), RENAME_EXCHANGE), 0);
    });
    try {
        live.removePermanently(target);
        ADD_FAILURE() << "reported as removed";
    } catch (const FileOperationError& error) {
        EXPECT_NE(std::string(error.what()).find("was replaced after it was checked; what took its place was put back"),
                  std::string::npos)
            << error.what();
    }
    EXPECT_EQ(readFile(item + "/keep"), "not the item");  // the decoy, back under the item's name
    EXPECT_EQ(readFile(decoy + "/data"), "checked");
    // An empty answer means that the private name is free again, so the put-back was a rename and
    // left no second entry.
    EXPECT_EQ(privateNameIn(parent), "");
}

// A file system mounted inside the folder after the checks (while it is
// emptied): the walk stops at it, whether it is another device or a bind
// mount of this one, and nothing behind it is touched.
TEST_F(RemoveTest, AMountMadeInsideTheFolderWhileItIsEmptiedStopsTheWalkAtIt) {
    const std::string parent = temp / "cache";
    const std::string item = parent + "/item";
    const std::string outside = temp / "outside";
    writeFile(outside + "/precious", "outside data");
    struct Case {
        const char* name;
        // Mounts something at the given path and tells whether that worked. The path is known only
        // once the item has its private name, so it is passed in by the hook.
        std::function<bool(const std::string& at)> mountAt;
        const char* seen;  // a file that shows through the mount
    };
    const Case cases[] = {
        {"tmpfs",
         [](const std::string& at) {
             if (::mount("brenlix-test", at.c_str(), "tmpfs", 0, "size=1m") != 0) return false;
             writeFile(at + "/inside", "mounted");
             return true;
         },
         "inside"},
        {"bind mount of this file system",
         [&](const std::string& at) { return ::mount(outside.c_str(), at.c_str(), nullptr, MS_BIND, nullptr) == 0; },
         "precious"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(parent);
        writeFile(item + "/wheel", "w");
        makeFolders(item + "/mnt");
        const auto run = cleanuptest::inPrivateMountNamespace([&]() -> std::string {
            LiveFileOperations ops{
                TrashSettings{temp.path(), temp / "data", static_cast<unsigned>(::getuid()), nullptr}};
            bool mounted = false;
            ops.setMomentHook([&](std::string_view moment) {
                // The item is under its private name at this moment, so the mount has to be made
                // there. It stays attached to the "mnt" folder when the item is renamed back.
                if (moment == "moved") mounted = c.mountAt(privateNameIn(parent) + "/mnt");
            });
            std::string answer;
            try {
                ops.removePermanently(targetFor(item));
                answer = "removed";
            } catch (const FileOperationError& error) {
                answer = error.what();
            }
            // Without a mount the removal had nothing to stop at, and its outcome says nothing
            // about this case.
            if (!mounted) return cleanuptest::cannotMount;
            // Looks through the mount under the item's own name, after the put-back. This has to
            // happen inside the namespace, since the mount cannot be seen from outside.
            answer += exists(item + "/mnt/" + c.seen) ? " | mount intact" : " | mount emptied";
            return answer;
        });
        BRENLIX_REQUIRE_NAMESPACE_ANSWER(run);
        EXPECT_NE(run.text.find("was not deleted completely (another file system is mounted at"), std::string::npos)
            << run.text;
        EXPECT_TRUE(run.text.ends_with(" | mount intact")) << run.text;
        // Read from outside the namespace, on the real folder behind the bind mount. Had the walk
        // gone through the mount, this file would be gone.
        EXPECT_EQ(readFile(outside + "/precious"), "outside data");
        EXPECT_TRUE(exists(item + "/mnt"));
    }
}

// Two identities name one object only if all three values agree. The lines below change one value
// at a time, so a comparison that left any of them out would fail.
TEST(FileIdentityTest, AReusedInodeNumberOfAnotherKindIsAnotherObject) {
    const FileIdentity folder{7, 42, true};
    EXPECT_TRUE(folder.sameObject(FileIdentity{7, 42, true}));
    EXPECT_FALSE(folder.sameObject(FileIdentity{7, 42, false}));  // a link or file given the folder's number
    EXPECT_FALSE(folder.sameObject(FileIdentity{8, 42, true}));
    EXPECT_FALSE(folder.sameObject(FileIdentity{7, 43, true}));
}

}  // namespace
}  // namespace brenlix
