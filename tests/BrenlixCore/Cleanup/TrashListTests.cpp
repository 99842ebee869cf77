// A trashed item must be found by another program that reads the
// freedesktop.org Trash: trash-cli's trash-list, run as a child process.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "BrenlixCore/Cleanup/FileOperations.h"
#include "BrenlixCore/Cleanup/FixtureTree.h"
#include "BrenlixCore/Cleanup/MountNamespace.h"
#include "Support/ChildProcess.h"
#include "Support/Requirement.h"

namespace brenlix {
namespace {

using cleanuptest::exists;
using cleanuptest::makeFolders;
using cleanuptest::targetFor;
using cleanuptest::TempFolder;
using cleanuptest::writeFile;

constexpr const char* kTrashList = "/usr/bin/trash-list";

// Runs trash-list with only the given environment; its standard output.
std::string runTrashList(const std::vector<std::string>& env) {
    quorvel::testing::ChildProcess::Options options;
    options.environment = env;
    options.errorFile = "/dev/null";
    quorvel::testing::ChildProcess child(kTrashList, {}, options);
    child.closeInput();
    std::string text = child.readAll();
    child.wait();
    return text;
}

TEST(TrashList, ListsTrashedItemsAtTheirOriginalPaths) {
    if (::access(kTrashList, X_OK) != 0) QUORVEL_SKIP_OR_FAIL_IN_CI("trash-list (trash-cli) is not installed");
    TempFolder temp;
    const std::string home = temp / "home";
    const std::string dataHome = temp / "data";
    makeFolders(home);
    makeFolders(dataHome);

    const std::vector<std::string> items = {
        home + "/proj/node_modules",               // a folder
        home + "/Downloads/Installer 2.dmg",       // a space needs escaping
        home + "/Caf\xC3\xA9 #1/100% done/cache",  // non-ASCII, "#" and "%"
        home + "/other/node_modules",              // same name again: a unique trash name
    };
    writeFile(items[0] + "/pkg/index.js", "x");
    writeFile(items[1], "dmg");
    writeFile(items[2] + "/f", "y");
    writeFile(items[3] + "/g", "z");

    TrashSettings settings;
    settings.home = home;
    settings.dataHome = dataHome;
    settings.uid = static_cast<unsigned>(::getuid());
    settings.topdirOf = [](const std::string&) { return std::optional<std::string>(); };
    LiveFileOperations live(settings);
    for (const auto& item : items) {
        live.moveToTrash(targetFor(item));
        ASSERT_FALSE(exists(item)) << item;
    }

    const std::string listing = runTrashList(
        {"PATH=/usr/bin:/bin", "HOME=" + home, "XDG_DATA_HOME=" + dataHome, "LC_ALL=C.UTF-8", "LANG=C.UTF-8"});
    for (const auto& item : items)
        EXPECT_NE(listing.find(" " + item + "\n"), std::string::npos) << item << "\nlisting:\n" << listing;
}

// An item on another file system goes to the trash at the top of that file
// system, whose information holds a path relative to that top; trash-list
// must still show the original absolute path. The file system is a tmpfs in
// a private mount namespace, so the real machine never sees it.
TEST(TrashList, ListsItemsOfATopFolderTrashAtTheirOriginalPaths) {
    if (::access(kTrashList, X_OK) != 0) QUORVEL_SKIP_OR_FAIL_IN_CI("trash-list (trash-cli) is not installed");
    const std::string uid = std::to_string(::getuid());
    struct Case {
        const char* name;
        bool sharedTrash;    // a sticky $topdir/.Trash made beforehand
        std::string folder;  // where the item must land, below the top
    };
    const Case cases[] = {
        {"own top folder trash", false, ".Trash-" + uid},
        {"shared sticky trash", true, ".Trash/" + uid},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder temp;
        const std::string home = temp / "home";
        const std::string volume = temp / "volume";
        makeFolders(home);
        makeFolders(volume);
        const std::string item = volume + "/My Project/node_modules";
        const auto run = cleanuptest::inPrivateMountNamespace([&]() -> std::string {
            if (::mount("brenlix-test", volume.c_str(), "tmpfs", 0, "size=4m") != 0) return cleanuptest::cannotMount;
            writeFile(item + "/pkg/index.js", "x");
            if (c.sharedTrash &&
                (::mkdir((volume + "/.Trash").c_str(), 0777) != 0 || ::chmod((volume + "/.Trash").c_str(), 01777) != 0))
                return "no shared trash";
            TrashSettings settings;
            settings.home = home;
            settings.dataHome = home + "/.local/share";
            settings.uid = static_cast<unsigned>(::getuid());
            LiveFileOperations live(settings);  // the mount table of this namespace picks the top folder
            try {
                live.moveToTrash(targetFor(item));
            } catch (const FileOperationError& error) {
                return std::string("not moved: ") + error.what();
            }
            if (exists(item) || !exists(volume + "/" + c.folder + "/files/node_modules")) return "not in " + c.folder;
            return runTrashList({"PATH=/usr/bin:/bin", "HOME=" + home, "XDG_DATA_HOME=" + home + "/.local/share",
                                 "LC_ALL=C.UTF-8", "LANG=C.UTF-8"});
        });
        BRENLIX_REQUIRE_NAMESPACE_ANSWER(run);
        EXPECT_NE(run.text.find(" " + item + "\n"), std::string::npos) << run.text;
    }
}

}  // namespace
}  // namespace brenlix
