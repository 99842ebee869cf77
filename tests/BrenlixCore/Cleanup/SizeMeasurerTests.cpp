/*
 * Checks disk sizes against sums of the blocks lstat reports for each entry, on real trees built
 * by ScratchTree. A measurement is a pair of allocated bytes and a count of places that could not
 * be read, so most expectations compare both at once. Trees of more than 2048 entries serve the
 * cancellation tests, and the mount tests run the walk in a child process and compare its answer
 * as text. The later tests cover checked measuring, lists of paths, the bounded job runner
 * underneath and the folder access probe.
 */
#include "BrenlixCore/Cleanup/SizeMeasurer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

#include "BrenlixCore/Cleanup/SizingPool.h"
#include "MountNamespace.h"
#include "ScratchTree.h"
#include "Support/Unprivileged.h"

namespace brenlix {
namespace {

using testing::ScratchTree;
namespace fs = std::filesystem;

std::string bytes(std::size_t n, char c = 'x') {
    return std::string(n, c);
}

TEST(SizeMeasurer, SingleFileIsItsAllocatedNotLogicalSize) {
    ScratchTree tree;
    const fs::path file = tree.root() / "sparse.bin";
    {
        const int fd = ::open(file.c_str(), O_CREAT | O_WRONLY, 0644);
        ASSERT_GE(fd, 0);
        // Growing a file with ftruncate allocates no data, and the write then starts right behind
        // the hole. The logical size is thus 64 MB plus 3 bytes, while only the tail takes up
        // blocks.
        ASSERT_EQ(::ftruncate(fd, 64 * 1024 * 1024), 0);  // a hole of 64 MB
        ASSERT_EQ(::pwrite(fd, "end", 3, 64 * 1024 * 1024), 3);
        ::close(fd);
    }
    const MeasuredSize size = SizeMeasurer::allocatedSize(file);
    EXPECT_EQ(size, (MeasuredSize{ScratchTree::allocatedOf(file), 0}));
    // Leaves room for any usual block size, yet a result based on the logical size would miss it
    // by far.
    EXPECT_LT(size.bytes, 1024u * 1024u);
}

TEST(SizeMeasurer, MissingAndEmptyAndLinks) {
    ScratchTree tree;
    // A missing item is not an error but zero bytes with one unreadable place. An empty folder
    // gives zero for both, since the blocks of the measured folder itself are left out.
    EXPECT_EQ(SizeMeasurer::allocatedSize(tree.root() / "missing"), (MeasuredSize{0, 1}));
    EXPECT_EQ(SizeMeasurer::allocatedSize(tree.folder(tree.root() / "empty")), (MeasuredSize{0, 0}));

    // The item itself is a link to a large folder: only the link counts.
    ScratchTree::write(tree.outside() / "big/data", bytes(1 << 20));
    ScratchTree::link(tree.outside() / "big", tree.root() / "link");
    EXPECT_EQ(SizeMeasurer::allocatedSize(tree.root() / "link"),
              (MeasuredSize{ScratchTree::allocatedOf(tree.root() / "link"), 0}));
}

TEST(SizeMeasurer, FolderSumsEverythingBelowButNotItselfAndFollowsNoLink) {
    ScratchTree tree;
    const fs::path item = tree.homeFolder("cache");
    ScratchTree::write(item / "a", bytes(10000));
    ScratchTree::write(item / "sub/b", bytes(70000));
    ScratchTree::write(item / ".hidden/c", bytes(5000));
    ScratchTree::write(tree.outside() / "big/data", bytes(4 << 20));
    ScratchTree::link(tree.outside() / "big", item / "sub/to-big");
    ScratchTree::link(tree.outside() / "big/data", item / "to-data");

    // Every entry below the item adds its own blocks, including the subfolders, the hidden folder
    // and the two links. The item itself is absent from the sum on purpose.
    const std::uint64_t expected =
        ScratchTree::allocatedOf(item / "a") + ScratchTree::allocatedOf(item / "sub") +
        ScratchTree::allocatedOf(item / "sub/b") + ScratchTree::allocatedOf(item / ".hidden") +
        ScratchTree::allocatedOf(item / ".hidden/c") + ScratchTree::allocatedOf(item / "sub/to-big") +
        ScratchTree::allocatedOf(item / "to-data");
    EXPECT_EQ(SizeMeasurer::allocatedSize(item), (MeasuredSize{expected, 0}));
    // Shows that the equality above proves something: had either link been followed, the result
    // would hold at least the 4 MB outside, which the expected sum stays below.
    EXPECT_LT(expected, 4u << 20);
}

TEST(SizeMeasurer, HardLinkedFileCountsOnce) {
    ScratchTree tree;
    const fs::path item = tree.homeFolder("store");
    ScratchTree::write(item / "pkg/index.js", bytes(300000));
    tree.folder(item / "p1");
    tree.folder(item / "p2");
    fs::create_hard_link(item / "pkg/index.js", item / "p1/index.js");
    fs::create_hard_link(item / "pkg/index.js", item / "p2/index.js");
    fs::create_hard_link(item / "pkg/index.js", item / "again.js");

    // Four names lead to one inode, so its blocks are added once, next to the three folders.
    // Counting by name would add the 300000 byte file four times.
    const std::uint64_t expected = ScratchTree::allocatedOf(item / "pkg") + ScratchTree::allocatedOf(item / "p1") +
                                   ScratchTree::allocatedOf(item / "p2") +
                                   ScratchTree::allocatedOf(item / "pkg/index.js");
    EXPECT_EQ(SizeMeasurer::allocatedSize(item), (MeasuredSize{expected, 0}));
}

// Many folders, so the walk shares them out; files hard-linked across
// folders must still count once whichever worker meets them first.
TEST(SizeMeasurer, WideTreeWithLinksAcrossFoldersCountsEachInodeOnce) {
    ScratchTree tree;
    const fs::path item = tree.homeFolder("wide");
    std::set<std::pair<dev_t, ino_t>> inodes;
    std::uint64_t expected = 0;
    for (int d = 0; d < 60; ++d) {
        const fs::path folder = tree.folder(item / ("d" + std::to_string(d)) / "inner");
        expected += ScratchTree::allocatedOf(folder) + ScratchTree::allocatedOf(folder.parent_path());
        for (int f = 0; f < 40; ++f) {
            const fs::path file = folder / ("f" + std::to_string(f));
            // Folder d0 is filled first, so the link targets exist by the time later folders need
            // them. From d1 on, every fourth file is a link: 59 folders with 10 links each make
            // 590 of the 2400 names, leaving 1810 separate files.
            if (d > 0 && f % 4 == 0) {
                fs::create_hard_link(item / "d0/inner" / ("f" + std::to_string(f)), file);
            } else {
                ScratchTree::write(file, bytes(static_cast<std::size_t>(100 * (f + 1) + d)));
                // Only newly written files add to the sum. The links of later folders share inodes
                // that were already counted under d0.
                expected += ScratchTree::allocatedOf(file);
            }
        }
    }
    // Repeated because the order in which workers meet the shared inodes can differ from run to
    // run, while the sum must not.
    for (int round = 0; round < 5; ++round) EXPECT_EQ(SizeMeasurer::allocatedSize(item), (MeasuredSize{expected, 0}));

    // Atomic because the cancel test may be called from the threads that share the walk.
    std::atomic<int> calls{0};
    const MeasuredSize cancelled = SizeMeasurer::allocatedSize(item, [&] {
        ++calls;
        return true;
    });
    // The tree has 60 outer folders, 60 inner ones and 2400 names, 2520 entries in all. That is
    // enough to reach the first question at entry 2048 but not a second at 4096, and the answer
    // true ends the walk with part of the tree uncounted.
    EXPECT_EQ(calls.load(), 1);
    EXPECT_LT(cancelled.bytes, expected);
}

// Descriptors open in this process right now.
std::size_t openDescriptors() {
    // Listing the folder opens a descriptor that is itself listed. Both counts of a comparison
    // contain it, so it doesn't disturb the difference.
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd")) ++count;
    return count;
}

TEST(SizeMeasurer, EveryWayOutClosesWhatTheWalkOpened) {
    ScratchTree tree;
    const fs::path item = tree.homeFolder("deep");
    // Makes 3000 files in 60 folders, so a walk passes entry 2048 and the cancelled row really is
    // asked to stop.
    for (int d = 0; d < 30; ++d)
        for (int f = 0; f < 100; ++f)
            ScratchTree::write(item / ("d" + std::to_string(d)) / "inner" / std::to_string(f), "1");
    ScratchTree::write(item / "other", "1");
    // Takes the identity from the measurer's own output parameter. Dereferencing the optional
    // requires that the call filled it, so this is used here only on paths that exist.
    const auto measuredIdentity = [&](const fs::path& path) {
        std::optional<FileIdentity> identity;
        SizeMeasurer::allocatedSize(path, {}, &identity);
        return *identity;
    };
    const FileIdentity itemIdentity = measuredIdentity(item);
    const FileIdentity otherIdentity = measuredIdentity(item / "other");
    // Each row leaves the measurer by a different route. The last one passes the identity of a
    // file for the path of a folder, so the call has to back out with no result.
    const struct {
        const char* what;
        std::function<void()> measure;
    } rows[] = {
        {"a whole walk", [&] { SizeMeasurer::allocatedSize(item); }},
        // Stops with folders still queued for helpers.
        {"a cancelled walk", [&] { SizeMeasurer::allocatedSize(item, [] { return true; }); }},
        {"a missing path", [&] { SizeMeasurer::allocatedSize(item / "missing"); }},
        {"a checked walk", [&] { SizeMeasurer::allocatedSizeChecked(item.string(), itemIdentity, {}); }},
        {"another object than checked",
         [&] { EXPECT_FALSE(SizeMeasurer::allocatedSizeChecked(item.string(), otherIdentity, {})); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // Taken anew for each row, so a descriptor left open by one row is reported under that
        // row's name alone.
        const std::size_t before = openDescriptors();
        row.measure();
        EXPECT_EQ(openDescriptors(), before);
    }
}

TEST(SizeMeasurer, UnreadableSubfolderIsCountedNotGuessed) {
    // Root reads folders of mode 000, so the body runs as another user.
    quorvel::testing::runUnprivileged([] {
        ScratchTree tree;
        const fs::path item = tree.homeFolder("cache");
        ScratchTree::write(item / "a", bytes(10000));
        ScratchTree::write(item / "locked/b", bytes(10000));
        // The locked folder's own blocks still count, because they can be read through its parent.
        // The file inside can't be reached and appears only as the one unreadable place.
        const std::uint64_t expected = ScratchTree::allocatedOf(item / "a") + ScratchTree::allocatedOf(item / "locked");
        fs::permissions(item / "locked", fs::perms::none);
        const MeasuredSize size = SizeMeasurer::allocatedSize(item);
        // Owner access comes back before the result is compared, so the folder can be entered and
        // emptied again even when the expectation fails.
        fs::permissions(item / "locked", fs::perms::owner_all);
        EXPECT_EQ(size, (MeasuredSize{expected, 1}));
    });
}

TEST(SizeMeasurer, CancelTestIsAskedEvery2048EntriesAndStopsBeforeTheEntry) {
    ScratchTree tree;
    struct Case {
        int files;
        bool answer;
        int expectedCalls;
        int countedFiles;
    };
    // The question comes up at entries 2048, 4096 and so on, before that entry is counted. With
    // 2047 files it never comes up, so the answer true changes nothing. With 3000 files, true
    // stops the walk at 2047 counted files, and false lets all 3000 through after one call. With
    // 4096 files the last entry brings the second call.
    const Case cases[] = {{2047, true, 0, 2047}, {3000, true, 1, 2047}, {3000, false, 1, 3000}, {4096, false, 2, 4096}};
    for (const Case& c : cases) {
        // The answer is part of the name because 3000 occurs twice, and each case needs a folder
        // of its own.
        const fs::path item = tree.folder(tree.root() / ("n" + std::to_string(c.files) + (c.answer ? "y" : "n")));
        for (int i = 0; i < c.files; ++i) ScratchTree::write(item / std::to_string(i), "1");
        // Every file holds one byte, so the first one's allocation stands for all, and dividing
        // the total by it would give the number of files counted.
        const std::uint64_t perFile = ScratchTree::allocatedOf(item / "0");
        std::atomic<int> calls{0};
        const MeasuredSize size = SizeMeasurer::allocatedSize(item, [&] {
            ++calls;
            return c.answer;
        });
        EXPECT_EQ(calls.load(), c.expectedCalls) << c.files;
        EXPECT_EQ(size, (MeasuredSize{perFile * static_cast<std::uint64_t>(c.countedFiles), 0})) << c.files;
    }
}

// An exception from the cancel test acts as a stop that also counts one unreadable place. With
// 2100 files the question comes up once, at entry 2048, so the 2047 files before it keep their
// share of the result.
TEST(SizeMeasurer, ThrowingCancelTestDoesNotEscape) {
    ScratchTree tree;
    const fs::path item = tree.homeFolder("many");
    for (int i = 0; i < 2100; ++i) ScratchTree::write(item / std::to_string(i), "1");
    MeasuredSize size;
    EXPECT_NO_THROW(size =
                        SizeMeasurer::allocatedSize(item, []() -> bool { throw std::runtime_error("probe broke"); }));
    EXPECT_EQ(size.unreadable, 1);
    EXPECT_EQ(size.bytes, 2047 * ScratchTree::allocatedOf(item / "0"));
}

// Mounts a tmpfs inside the item in a private mount namespace of a child
// process, so nothing outside the fixture ever sees the mount.
TEST(SizeMeasurer, DoesNotCrossIntoAnotherFileSystem) {
    ScratchTree tree;
    const fs::path item = tree.homeFolder("cache");
    ScratchTree::write(item / "a", bytes(10000));
    tree.folder(item / "mnt");
    // Only the plain file is expected: neither the contents of the mounted file system nor the
    // mount point itself adds bytes.
    const std::uint64_t expected = ScratchTree::allocatedOf(item / "a");

    // The measurement happens in the child, so both numbers travel back as text and are compared
    // in the parent.
    const auto run = cleanuptest::inPrivateMountNamespace([&]() -> std::string {
        if (::mount("brenlix-test", (item / "mnt").c_str(), "tmpfs", 0, "size=16m") != 0)
            return cleanuptest::cannotMount;
        ScratchTree::write(item / "mnt/inner", bytes(1 << 20));
        const MeasuredSize size = SizeMeasurer::allocatedSize(item);
        return std::to_string(size.bytes) + " " + std::to_string(size.unreadable);
    });
    BRENLIX_REQUIRE_NAMESPACE_ANSWER(run);
    // The trailing zero matters: a skipped mount is left out deliberately and must not be reported
    // as unreadable.
    EXPECT_EQ(run.text, std::to_string(expected) + " 0");
}

// A bind mount is another mount of the same device: the walk must not enter
// it either, or the same files are counted again (or a recursive bind of an
// enclosing folder is walked over and over).
TEST(SizeMeasurer, DoesNotEnterABindMountOfTheSameDevice) {
    ScratchTree tree;
    const fs::path item = tree.homeFolder("cache");
    ScratchTree::write(item / "a", bytes(10000));
    tree.folder(item / "mnt");
    ScratchTree::write(tree.outside() / "big", bytes(1 << 20));
    const std::uint64_t expected = ScratchTree::allocatedOf(item / "a");
    struct Case {
        const char* name;
        fs::path source;
    };
    // The second source encloses the item, so the bind makes the item appear again inside itself.
    // Comparing device numbers can't detect either case, since both sides share one device.
    const Case cases[] = {
        {"a folder elsewhere", tree.outside()},
        {"the enclosing home folder", tree.home()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own namespace, so the first bind mount is gone before the second is
        // made on the same folder.
        const auto run = cleanuptest::inPrivateMountNamespace([&]() -> std::string {
            if (::mount(c.source.c_str(), (item / "mnt").c_str(), nullptr, MS_BIND, nullptr) != 0)
                return cleanuptest::cannotMount;
            const MeasuredSize size = SizeMeasurer::allocatedSize(item);
            return std::to_string(size.bytes) + " " + std::to_string(size.unreadable);
        });
        BRENLIX_REQUIRE_NAMESPACE_ANSWER(run);
        EXPECT_EQ(run.text, std::to_string(expected) + " 0");
    }
}

TEST(SizeMeasurer, CheckedMeasureOnlyOnTheEntryThatWasChecked) {
    ScratchTree tree;
    const fs::path item = tree.homeFolder("cache");
    ScratchTree::write(item / "a", bytes(20000));
    struct stat st {};
    ASSERT_EQ(::lstat(item.c_str(), &st), 0);
    // Built from lstat rather than by the measurer, so the checked call is held to the device and
    // inode the system reports.
    const FileIdentity checked{st.st_dev, st.st_ino, true};

    const auto same = SizeMeasurer::allocatedSizeChecked(item.string(), checked);
    ASSERT_TRUE(same.has_value());
    EXPECT_EQ(*same, SizeMeasurer::allocatedSize(item));

    // Reached through a linked parent: refused, even though it is the same folder.
    ScratchTree::link(tree.home(), tree.root() / "home-link");
    // Device and inode still match here, so the refusal must come from the link in the path and
    // not from the identity.
    EXPECT_EQ(SizeMeasurer::allocatedSizeChecked((tree.root() / "home-link/cache").string(), checked), std::nullopt);

    // Swapped for a link to a large folder elsewhere: nothing is measured.
    ScratchTree::write(tree.outside() / "big/data", bytes(1 << 20));
    // Renaming keeps the old folder alive under another name. Its inode therefore stays in use and
    // can't be given to the replacement folder made further down, which would make the two
    // identities equal.
    fs::rename(item, tree.inHome("cache-old"));
    ScratchTree::link(tree.outside() / "big", item);
    EXPECT_EQ(SizeMeasurer::allocatedSizeChecked(item.string(), checked), std::nullopt);

    // Swapped for another real folder: another identity.
    fs::remove(item);
    // The link has to be gone by now, as creating a folder over a link to an existing folder would
    // succeed without making anything new.
    tree.homeFolder("cache");
    EXPECT_EQ(SizeMeasurer::allocatedSizeChecked(item.string(), checked), std::nullopt);
    // A path that is gone gives no result at all here, unlike the unchecked call, which reports
    // zero bytes and one unreadable place.
    EXPECT_EQ(SizeMeasurer::allocatedSizeChecked(tree.inHome("gone").string(), checked), std::nullopt);
}

TEST(SizeMeasurer, ManyPathsKeepTheirPositions) {
    ScratchTree tree;
    std::vector<fs::path> paths;
    std::vector<MeasuredSize> expected;
    for (int i = 0; i < 12; ++i) {
        const fs::path p = tree.folder(tree.root() / ("f" + std::to_string(i)));
        // Contents grow by 4096 bytes per folder, so results returned in the wrong order would
        // normally fail to match.
        ScratchTree::write(p / "data", bytes(static_cast<std::size_t>(4096 * (i + 1))));
        paths.push_back(p);
        expected.push_back({ScratchTree::allocatedOf(p / "data"), 0});
    }
    // The failing path keeps its slot in the answer instead of being dropped or ending the whole
    // list.
    paths.push_back(tree.root() / "missing");
    expected.push_back({0, 1});
    EXPECT_EQ(SizeMeasurer::allocatedSizes(paths, {}, 3), expected);
}

TEST(SizingPool, NeverRunsMoreThanItsWidthAndContainsFailures) {
    struct Case {
        std::size_t jobs;
        std::size_t width;
    };
    // Covers more jobs than width, more width than jobs, a single job, and no jobs at all, where
    // the call must return without running anything.
    for (const Case c : {Case{40, 3}, Case{5, 8}, Case{1, 1}, Case{0, 2}}) {
        std::atomic<int> running{0};
        std::atomic<int> peak{0};
        std::mutex lock;
        std::set<std::thread::id> threads;
        // One int per job lets different threads write their own elements without a lock. A vector
        // of bool would pack neighbours into shared storage and turn these writes into a data
        // race.
        std::vector<int> done(c.jobs, 0);
        std::vector<int> failed(c.jobs, 0);
        runBounded(
            c.jobs, c.width,
            [&](std::size_t i) {
                const int now = ++running;
                int seen = peak.load();
                // Raises the peak to this job's count. A failed exchange reloads seen with the
                // current peak, so the loop ends as soon as another thread has stored a value at
                // least as high.
                while (now > seen && !peak.compare_exchange_weak(seen, now)) {}
                {
                    std::lock_guard<std::mutex> guard(lock);
                    threads.insert(std::this_thread::get_id());
                }
                // Gives other jobs a chance to overlap while this one still counts as running.
                std::this_thread::yield();
                // Comes before the throw, or each failed job would stay counted and push the peak
                // above the width.
                --running;
                // Fails jobs 3, 10, 17, 24, 31 and 38 of the 40, job 3 of the 5, and none in the
                // other cases.
                if (i % 7 == 3) throw std::runtime_error("job failed");
                done[i] = 1;
            },
            [&](std::size_t i) { failed[i] = 1; });
        EXPECT_LE(peak.load(), static_cast<int>(c.width));
        EXPECT_LE(threads.size(), c.width);
        for (std::size_t i = 0; i < c.jobs; ++i) {
            // Each job ends in exactly one way: a throw reaches the failure callback for its own
            // index and doesn't keep the remaining jobs from running.
            EXPECT_EQ(done[i] + failed[i], 1) << i;
            EXPECT_EQ(failed[i], i % 7 == 3 ? 1 : 0) << i;
        }
    }
}

TEST(FullDiskAccess, NoCounterpartOnLinuxAndTheProbeLogic) {
    ScratchTree tree;
    tree.homeFolder("Library/Safari");
    // No answer is expected even though the home folder contains Library/Safari, so on Linux the
    // result doesn't depend on what is there.
    EXPECT_EQ(FullDiskAccess::isGranted(tree.home()), std::nullopt);

    // The probe has three answers: none for a missing path, true for a folder it can list, and
    // false for something that exists but can't be listed, here a plain file.
    EXPECT_EQ(FullDiskAccess::probe(tree.inHome("Library/Missing")), std::nullopt);
    EXPECT_EQ(FullDiskAccess::probe(tree.inHome("Library/Safari")), true);
    ScratchTree::write(tree.inHome("Library/NotAFolder"), "x");
    EXPECT_EQ(FullDiskAccess::probe(tree.inHome("Library/NotAFolder")), false);
    EXPECT_STREQ(FullDiskAccess::settingsURL,
                 "x-apple.systempreferences:com.apple.preference.security?Privacy_AllFiles");
}

}  // namespace
}  // namespace brenlix
