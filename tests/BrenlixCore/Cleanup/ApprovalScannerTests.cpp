/*
 * Builds small folder trees in a temporary home and checks what ApprovalScanner offers for
 * deletion there: node_modules folders, virtual machine data and duplicate installer images. The
 * current time is a constant and the processes come from a fake reader, so ages and running
 * programs are whatever a test sets. Tests create their files first and then ask for a new
 * scanner. Much of the checking concerns what must not be offered, such as items in protected
 * folders, behind links or not regular files. The last two tests call the byte comparison and the
 * grouping directly.
 */
#include "BrenlixCore/Cleanup/ApprovalScanner.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <set>

#include "BrenlixCore/Cleanup/FixtureTree.h"
#include "BrenlixCore/Monitor/FakeProcessReader.h"

namespace brenlix {
namespace {

using namespace std::chrono_literals;
using cleanuptest::makeFolders;
using cleanuptest::makeLink;
using cleanuptest::TempFolder;
using cleanuptest::writeFile;
using quorvel::WallClock;
using testing::FakeProcessReader;

// Sets access and modification time to the same moment, split into whole seconds and the
// nanoseconds left over. A time before 1970 would give a negative remainder, which utimensat
// refuses. AT_SYMLINK_NOFOLLOW changes a link itself, not its target. A failed ASSERT leaves only
// this helper; the calling test goes on.
void setModified(const std::string& path, WallClock::time_point when) {
    const auto since = when.time_since_epoch();
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since);
    struct timespec times[2];
    times[0].tv_sec = times[1].tv_sec = seconds.count();
    times[0].tv_nsec = times[1].tv_nsec = std::chrono::duration_cast<std::chrono::nanoseconds>(since - seconds).count();
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

class ScannerTest : public ::testing::Test {
protected:
    // Must stay above home, which is built from it: members are initialised in the order of their
    // declaration.
    TempFolder temp;
    std::string home = temp / "alice";
    FakeProcessReader reader;
    WallClock::time_point now = WallClock::time_point(std::chrono::seconds(1'800'000'000));
    void SetUp() override { makeFolders(home); }
    // A new scanner for each call. It is handed the address of the fixture's reader, so later
    // changes to the reader's table reach the scanners made afterwards.
    ApprovalScanner scanner() { return ApprovalScanner(home, &reader); }

    // The paths relative to home; the + 1 drops the slash after it. The set forgets the order of
    // the scan, so tests that care about order look at the items themselves.
    std::set<std::string> foundNodeModules() {
        std::set<std::string> found;
        for (const auto& item : scanner().nodeModules(now)) found.insert(item.url.string().substr(home.size() + 1));
        return found;
    }
};

TEST_F(ScannerTest, TheWalkFindsNodeModulesOnlyWhereItMay) {
    struct Case {
        const char* relative;
        bool listed;
    };
    const Case cases[] = {
        {"node_modules", true},
        {"a/node_modules", true},
        {"a/b/c/d/e/node_modules", true},     // level 6
        {"a/b/c/d/e/f/node_modules", false},  // level 7
        {"x/node_modules", true},
        {"x/node_modules/dep/node_modules", false},
        {"Library/proj/node_modules", false},
        {"deep/Library/proj/node_modules", true},  // "Library" only counts at level 1
        {".hidden/proj/node_modules", false},
        {"proj/.cache/node_modules", false},
        {"Pictures/site/node_modules", false},
        {".ssh/x/node_modules", false},
        {".sshkeys/x/node_modules", false},  // hidden anyway
        {"sshx/node_modules", true},
        {"App.app/Contents/node_modules", false},  // inside an application package
        {"App.app/node_modules", false},
        {"Old.photoslibrary/node_modules", false},  // the policy would refuse it anyway
        {"work/Backups.backupdb/x/node_modules", false},
        {"app/node_modules", true},
    };
    // All the rows share one tree and one scan, so the rows must not disturb each other. For
    // example "x/node_modules" is listed while the one nested inside it is not, because the walk
    // does not go into a folder it has found.
    for (const auto& c : cases) makeFolders(home + "/" + c.relative);
    // Reached only through a link: never listed.
    makeFolders(temp / "outside/proj/node_modules");
    makeLink(temp / "outside", home + "/linked");
    makeLink(temp / "outside/proj/node_modules", home + "/proj-link-node_modules");

    const auto found = foundNodeModules();
    for (const auto& c : cases) EXPECT_EQ(found.count(c.relative) == 1, c.listed) << c.relative;
    EXPECT_EQ(found.count("linked/proj/node_modules"), 0u);
    // The loop above looks only for the rows of the table. Comparing the totals also catches a
    // path that is listed without being in it.
    EXPECT_EQ(found.size(), static_cast<std::size_t>(std::count_if(std::begin(cases), std::end(cases),
                                                                   [](const Case& c) { return c.listed; })));
}

TEST_F(ScannerTest, AProtectedRootReachedThroughALinkedHomeIsStillSkipped) {
    makeFolders(home + "/Pictures/site/node_modules");
    makeFolders(home + "/work/node_modules");
    makeLink(home, temp / "home-link");
    // The home is given as a link. Pictures must be recognised as protected all the same, which
    // leaves work as the one item. Its path and id keep the spelling with the link that the
    // scanner was given, not the resolved one.
    ApprovalScanner viaLink(temp / "home-link", &reader);
    const auto items = viaLink.nodeModules(now);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].url, temp / "home-link/work/node_modules");
    // The / binds tighter than the +, so the path is joined first and the prefix put in front of
    // the result.
    EXPECT_EQ(items[0].id, "node_modules:" + temp / "home-link/work/node_modules");
}

TEST_F(ScannerTest, ItemsCarryTheProjectNameActivityAndFixedTexts) {
    struct Case {
        const char* project;
        std::optional<double> gitAgeDays;  // .git/logs/HEAD age; nothing: no .git
        double folderAgeDays;
        bool active;
        const char* note;
    };
    // A project is active below 30 days: 29.5 is, 30.0 is not, and the note counts whole days, so
    // 29.5 reads as 29. In the first two rows the folder is 100 days old, so the result has to
    // come from the git log; without one the folder's own time is used. A time in the future
    // counts as today.
    const Case cases[] = {
        {"recent", 29.5, 100, true, "Last activity 29 days ago"},
        {"thirty", 30.0, 100, false, "Last activity 30 days ago"},
        {"nogit", std::nullopt, 0.9, true, "Last activity today"},
        {"yday", std::nullopt, 1.5, true, "Last activity yesterday"},
        {"two", std::nullopt, 2.0, true, "Last activity 2 days ago"},
        {"future", std::nullopt, -3.0, true, "Last activity today"},
    };
    for (const auto& c : cases) {
        const std::string project = home + "/" + c.project;
        makeFolders(project + "/node_modules");
        if (c.gitAgeDays) {
            writeFile(project + "/.git/logs/HEAD", "x");
            setModified(project + "/.git/logs/HEAD", now - std::chrono::duration_cast<WallClock::duration>(
                                                               std::chrono::duration<double>(*c.gitAgeDays * 86400)));
        }
        // Has to come last: creating node_modules and .git inside the project updates the folder's
        // own modification time and would overwrite an age set earlier.
        setModified(project, now - std::chrono::duration_cast<WallClock::duration>(
                                       std::chrono::duration<double>(c.folderAgeDays * 86400)));
    }
    const auto items = scanner().nodeModules(now);
    ASSERT_EQ(items.size(), std::size(cases));
    for (const auto& c : cases) {
        // Looked up by title because the rows are not in the order of the scan.
        const auto it =
            std::find_if(items.begin(), items.end(), [&](const CleanupItem& i) { return i.title == c.project; });
        ASSERT_NE(it, items.end()) << c.project;
        EXPECT_EQ(it->isActive, c.active) << c.project;
        EXPECT_EQ(it->note, c.note) << c.project;
        EXPECT_EQ(it->detail, "node_modules \u2014 reinstall with your package manager.");
        EXPECT_EQ(it->kind, CleanupKind::personal);
        EXPECT_EQ(it->action, CleanupAction::deletePath);
        // The scan leaves the size unset for these folders, in contrast to the duplicate
        // installers, which carry theirs.
        EXPECT_FALSE(it->size);
        EXPECT_EQ(it->id, "node_modules:" + home + "/" + c.project + "/node_modules");
    }
}

// The title is the name of the folder that contains node_modules, here the home itself.
TEST_F(ScannerTest, NodeModulesInTheHomeItselfIsTitledWithTheHomeName) {
    makeFolders(home + "/node_modules");
    const auto items = scanner().nodeModules(now);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].title, "alice");
}

TEST_F(ScannerTest, CancellingReturnsWhatWasFoundSoFar) {
    for (const char* p : {"a", "b", "c", "d"}) makeFolders(home + "/" + p + "/node_modules");
    // Polled once per entry: a, a/node_modules, b, b/node_modules, then c.
    int calls = 0;
    // The fifth poll, at c, answers true. The two folders found before it are returned instead of
    // being thrown away, and they come in name order.
    const auto items = scanner().nodeModules(now, [&] { return ++calls >= 5; });
    EXPECT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].title, "a");
    EXPECT_EQ(items[1].title, "b");
}

TEST(RelativeDays, CountsWholeDays) {
    // The age is rounded down to whole days of 86400 s, so 1.99 is still yesterday and 45.2 is 45
    // days. A date after now, as with -5, reads as today and not as a negative count.
    const auto now = WallClock::time_point(std::chrono::seconds(1'800'000'000));
    const std::pair<double, const char*> cases[] = {
        {0.0, "today"},      {0.99, "today"},       {1.0, "yesterday"}, {1.99, "yesterday"},
        {2.0, "2 days ago"}, {45.2, "45 days ago"}, {-5, "today"},
    };
    for (const auto& [days, text] : cases) {
        const auto date =
            now - std::chrono::duration_cast<WallClock::duration>(std::chrono::duration<double>(days * 86400));
        EXPECT_EQ(ApprovalScanner::relative(date, now), text) << days;
    }
}

TEST_F(ScannerTest, VirtualMachinesAreListedWhenTheirFolderExistsAndBlockedWhileRunning) {
    // The home exists but has no machine folder yet, so nothing is offered.
    EXPECT_TRUE(scanner().virtualMachines().empty());

    makeFolders(home + "/.colima/default");
    // limactl, not a process called colima, is what marks the Colima machine as running here. A
    // blocked machine is still listed, with the reason to show.
    reader.table[10] = {.info = FakeProcessReader::named("limactl")};
    reader.table[11] = {.info = FakeProcessReader::named("Colima")};  // case matters
    auto items = scanner().virtualMachines();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].id, "colima-vm");
    EXPECT_EQ(items[0].title, "Colima VM");
    EXPECT_EQ(items[0].url, home + "/.colima");
    EXPECT_EQ(items[0].blockedReason, "Colima VM is running \u2014 quit it first");
    EXPECT_EQ(items[0].detail, "Deleting removes all images, containers and volumes.");
    EXPECT_EQ(items[0].kind, CleanupKind::personal);

    makeFolders(home + "/.docker/desktop/vms");
    // Entry 11, "Colima", stays in the table. That the Colima item is no longer blocked below
    // shows that this spelling does not count as running.
    reader.table.erase(10);
    items = scanner().virtualMachines();
    ASSERT_EQ(items.size(), 2u);
    // Docker comes first although its folder was created later, so the order does not follow
    // creation.
    EXPECT_EQ(items[0].id, "docker-vm");
    EXPECT_EQ(items[0].url, home + "/.docker/desktop/vms");
    EXPECT_FALSE(items[0].blockedReason);
    EXPECT_FALSE(items[1].blockedReason);
}

class DuplicatesTest : public ScannerTest {
protected:
    // Only the path. The folder itself appears with the first file a test writes, which lets
    // another test run without any Downloads.
    std::string downloads = home + "/Downloads";
    // The time is set after the content, since writing would move it to the present. A larger age
    // means an older file.
    void file(const std::string& name, const std::string& content, int ageSeconds = 1000) {
        writeFile(downloads + "/" + name, content);
        setModified(downloads + "/" + name, now - std::chrono::seconds(ageSeconds));
    }
    // Checks the fields that follow the same pattern for each item, then returns just the pairs a
    // test compares. requiresExisting names the copy that is kept, and note and detail must both
    // speak of that same file.
    std::vector<std::pair<std::string, std::string>> listed() {  // (title, kept name)
        std::vector<std::pair<std::string, std::string>> out;
        for (const auto& item : scanner().duplicateInstallers()) {
            EXPECT_EQ(item.id, "dmg:" + item.url.string());
            EXPECT_EQ(item.url, downloads + "/" + item.title);
            EXPECT_EQ(item.size, cleanuptest::readFile(item.url).size());
            EXPECT_EQ(item.note, "Duplicate of " + item.requiresExisting->filename().string());
            EXPECT_EQ(item.detail,
                      "Byte-identical to " + item.requiresExisting->filename().string() + ", which is kept.");
            out.emplace_back(item.title, item.requiresExisting->filename().string());
        }
        return out;
    }
};

// First b.dmg is newer (1000 s old against 2000 s) and is kept, so a.dmg is offered. Once both are
// 1000 s old the name decides: a.dmg is kept and b.dmg offered, so the result stays predictable.
TEST_F(DuplicatesTest, TheNewestCopyIsKeptAndTiesGoToTheFirstName) {
    file("a.dmg", "same", 2000);
    file("b.dmg", "same", 1000);  // newer
    EXPECT_EQ(listed(), (std::vector<std::pair<std::string, std::string>>{{"a.dmg", "b.dmg"}}));
    setModified(downloads + "/a.dmg", now - std::chrono::seconds(1000));
    EXPECT_EQ(listed(), (std::vector<std::pair<std::string, std::string>>{{"b.dmg", "a.dmg"}}));
}

// Three visible images hold the same bytes; the 10 s old one is kept and the other two are
// offered. The remaining entries each break one condition, and the two empty files are left out
// although they are identical to each other.
TEST_F(DuplicatesTest, OnlyRegularNonEmptyVisibleDiskImagesDirectlyInDownloadsCount) {
    file("keep.dmg", "installer", 10);
    file("Setup.DMG", "installer", 20);
    file("third.dmg", "installer", 30);
    file("other.dmg", "installex", 30);  // same size, other bytes
    file(".hidden.dmg", "installer");
    file("sub/nested.dmg", "installer");
    file("notes.txt", "installer");
    file("empty1.dmg", "");
    file("empty2.dmg", "");
    makeFolders(downloads + "/folder.dmg");
    makeLink(downloads + "/keep.dmg", downloads + "/link.dmg");
    // Opening a pipe for reading normally waits until someone writes to it, so a scan that tried
    // to read this entry could hang instead of failing.
    ASSERT_EQ(::mkfifo((downloads + "/pipe.dmg").c_str(), 0600), 0);
    EXPECT_EQ(listed(),
              (std::vector<std::pair<std::string, std::string>>{{"Setup.DMG", "keep.dmg"}, {"third.dmg", "keep.dmg"}}));
}

// The installer images of Linux count as the Mac's disk image does, in any
// case of their extension; archives, documents and names that only contain
// an image extension do not.
TEST_F(DuplicatesTest, InstallerImagesOfLinuxCountInAnyCase) {
    struct Case {
        const char* older;
        const char* newer;
        bool offered;
    };
    const Case cases[] = {
        {"ubuntu.iso", "ubuntu (1).iso", true},
        {"disk.img", "disk-copy.img", true},
        {"Tool.AppImage", "Tool-1.AppImage", true},
        {"tool.appimage", "tool-2.APPIMAGE", true},
        {"pkg.deb", "pkg (2).deb", true},
        {"pkg.rpm", "pkg.1.rpm", true},
        {"Mac.dmg", "Mac 2.dmg", true},
        {"DISK.IMG", "disk2.Img", true},
        {"a.zip", "b.zip", false},
        {"a.tar.gz", "b.tar.gz", false},
        {"a.txt", "b.txt", false},
        {"a.iso.part", "b.iso.part", false},
        {"a.debx", "b.debx", false},
        {"iso", "img", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.older);
        // Empties the folder between rows, or images from earlier rows would still be there and be
        // offered again.
        std::filesystem::remove_all(downloads);
        file(c.older, std::string("installer of ") + c.older, 2000);
        // The newer file gets the older one's text on purpose. With equal bytes in each row, the
        // extension alone decides whether the pair is offered.
        file(c.newer, std::string("installer of ") + c.older, 1000);
        const auto expected = c.offered ? std::vector<std::pair<std::string, std::string>>{{c.older, c.newer}}
                                        : std::vector<std::pair<std::string, std::string>>{};
        EXPECT_EQ(listed(), expected);
    }
}

// SetUp creates only the home, so the folder is really absent here; that gives an empty list, not
// an error.
TEST_F(DuplicatesTest, MissingDownloadsGivesNothing) {
    EXPECT_TRUE(scanner().duplicateInstallers().empty());
}

TEST(BytesEqual, ComparesWholeContentsOfRegularFilesOnly) {
    TempFolder temp;
    // The files differ in their very last byte, beyond the first 1048576, so comparing only the
    // beginning would wrongly call them equal. "short" is exactly the beginning of "a", which
    // rules out accepting a prefix.
    const std::string big(1048576 + 10, 'x');
    std::string bigOther = big;
    bigOther.back() = 'y';
    writeFile(temp / "a", big);
    writeFile(temp / "b", big);
    writeFile(temp / "c", bigOther);
    writeFile(temp / "short", big.substr(0, 1048576));
    makeLink(temp / "a", temp / "link");
    ASSERT_EQ(::mkfifo((temp / "fifo").c_str(), 0600), 0);
    struct Case {
        std::string x, y;
        bool equal;
    };
    // The link leads to "a" itself and would match byte for byte, yet it is refused because it is
    // not a regular file. A missing file gives false as well, not an exception.
    const Case cases[] = {
        {temp / "a", temp / "b", true},     {temp / "a", temp / "c", false},    {temp / "a", temp / "short", false},
        {temp / "a", temp / "link", false}, {temp / "a", temp / "fifo", false}, {temp / "a", temp / "missing", false},
    };
    for (const auto& c : cases) EXPECT_EQ(ApprovalScanner::bytesEqual(c.x, c.y), c.equal) << c.y;
}

TEST(IdenticalClusters, GroupsAgainstEachClustersFirstMember) {
    TempFolder temp;
    // Only the first element spells out its type; the others are converted to the same pair of
    // texts.
    for (auto [name, content] : {std::pair{"1", "AAAA"}, {"2", "BBBB"}, {"3", "AAAA"}, {"4", "CCCC"}, {"5", "BBBB"}})
        writeFile(temp / name, content);
    std::vector<std::filesystem::path> files;
    for (const char* n : {"1", "2", "3", "4", "5"}) files.push_back(temp / n);
    const auto clusters = ApprovalScanner::identicalClusters(files);
    // A file without a twin forms a cluster of its own, as "4" does, so a cluster is a set of
    // duplicates only from two members on. Clusters follow the order in which their first members
    // appear in the input, and so do the files inside them.
    ASSERT_EQ(clusters.size(), 3u);
    EXPECT_EQ(clusters[0], (std::vector<std::filesystem::path>{temp / "1", temp / "3"}));
    EXPECT_EQ(clusters[1], (std::vector<std::filesystem::path>{temp / "2", temp / "5"}));
    EXPECT_EQ(clusters[2], (std::vector<std::filesystem::path>{temp / "4"}));
}

}  // namespace
}  // namespace brenlix
