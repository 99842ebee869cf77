/*
 * Checks that opening a path without following links fails on a link in the middle or at the end,
 * and that the calls leave no descriptor open. One table of paths runs through both
 * openWithoutLinks and openWithoutLinksByWalk, so the two must agree on outcome and errno. The
 * descriptor test then counts open descriptors around each call, EntryLookup's included.
 */
#include "BrenlixCore/Cleanup/FileIdentity.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <variant>

#include "BrenlixCore/Cleanup/Linux/OpenWithoutLinks.h"
#include "ScratchTree.h"

namespace brenlix {
namespace {

using testing::ScratchTree;
namespace fs = std::filesystem;

using Opener = std::function<int(const std::string&, int)>;

TEST(OpenWithoutLinks, RefusesALinkInAnyComponent) {
    ScratchTree tree;
    tree.homeFolder("a/b");
    ScratchTree::write(tree.inHome("a/b/file"), "data");
    ScratchTree::link(tree.inHome("a"), tree.inHome("link-dir"));
    ScratchTree::link(tree.inHome("a/b/file"), tree.inHome("a/b/link-file"));
    // The temporary folder's own path may contain links, which would turn the good cases into
    // ELOOP. Resolving them first leaves just the links made above.
    const std::string home = fs::canonical(tree.home()).string();

    struct Case {
        std::string path;
        int flags;
        int error;  // 0: opens, and names the same entry as lstat
    };
    // The O_PATH rows ending in a link matter because a plain open with O_PATH and O_NOFOLLOW
    // succeeds on the link itself; here it must be ELOOP. Doubled slashes and "." steps are
    // accepted, a relative path is not.
    const Case cases[] = {
        {home + "/a/b", O_PATH, 0},
        {home + "/a/b", O_RDONLY | O_DIRECTORY, 0},
        {home + "/a/b/file", O_RDONLY, 0},
        {home + "//a/./b/file", O_PATH, 0},
        {home + "/link-dir/b", O_PATH, ELOOP},
        {home + "/link-dir", O_PATH, ELOOP},
        {home + "/a/b/link-file", O_PATH, ELOOP},
        {home + "/a/b/link-file", O_RDONLY, ELOOP},
        {home + "/a/missing", O_PATH, ENOENT},
        {"relative/path", O_PATH, EINVAL},
    };
    // The walk has its own entry so that it is tested even where openat2 serves the first one.
    const std::pair<const char*, Opener> openers[] = {{"openat2 or walk", openWithoutLinks},
                                                      {"walk", openWithoutLinksByWalk}};
    for (const auto& [name, open] : openers) {
        for (const Case& c : cases) {
            // Clears what the previous case left, which could otherwise pass for this one's error.
            errno = 0;
            const int fd = open(c.path, c.flags);
            if (c.error == 0) {
                ASSERT_GE(fd, 0) << name << " " << c.path << " " << std::strerror(errno);
                struct stat st {};
                // lstat doesn't follow a final link, so equal device, inode and directory flag
                // show that the descriptor is for the named entry itself.
                ASSERT_EQ(::lstat(c.path.c_str(), &st), 0);
                const std::optional<FileIdentity> id = identityOf(fd);
                ASSERT_TRUE(id.has_value());
                EXPECT_EQ(*id, (FileIdentity{st.st_dev, st.st_ino, S_ISDIR(st.st_mode)})) << name << " " << c.path;
                ::close(fd);
            } else {
                EXPECT_EQ(fd, -1) << name << " " << c.path;
                EXPECT_EQ(errno, c.error) << name << " " << c.path;
                if (fd >= 0) ::close(fd);
            }
        }
    }
}

TEST(OpenWithoutLinks, WalkRefusesParentSteps) {
    ScratchTree tree;
    tree.homeFolder("a");
    // The path has no links and names a folder that exists, so the ".." step alone must cause the
    // refusal.
    const int fd = openWithoutLinksByWalk(fs::canonical(tree.home()).string() + "/a/../a", O_PATH);
    EXPECT_EQ(fd, -1);
    if (fd >= 0) ::close(fd);
}

// Descriptors open in this process right now.
std::size_t openDescriptors() {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd")) ++count;
    return count;
}

TEST(OpenWithoutLinks, EveryWayOutOfAWalkClosesWhatItOpened) {
    ScratchTree tree;
    tree.homeFolder("a/b");
    ScratchTree::write(tree.inHome("a/b/file"), "data");
    ScratchTree::write(tree.inHome("a/b/copy"), "data");
    ScratchTree::link(tree.inHome("a"), tree.inHome("link-dir"));
    ScratchTree::link(tree.inHome("a/b/file"), tree.inHome("a/b/link-file"));
    const std::string home = fs::canonical(tree.home()).string();
    const auto opened = [](int fd) {
        if (fd >= 0) ::close(fd);  // the caller's to close
    };
    // The openBelow rows drop their result at once, so whatever a found entry holds open must be
    // closed along with it.
    const struct {
        const char* what;
        std::function<void()> walk;
    } rows[] = {
        {"walk, opened", [&] { opened(openWithoutLinksByWalk(home + "/a/b/file", O_RDONLY)); }},
        {"walk, link on the way", [&] { opened(openWithoutLinksByWalk(home + "/link-dir/b", O_PATH)); }},
        {"walk, link at the end", [&] { opened(openWithoutLinksByWalk(home + "/a/b/link-file", O_PATH)); }},
        {"walk, missing", [&] { opened(openWithoutLinksByWalk(home + "/a/missing/x", O_PATH)); }},
        {"walk, parent step", [&] { opened(openWithoutLinksByWalk(home + "/a/../a", O_PATH)); }},
        {"walk, the root", [&] { opened(openWithoutLinksByWalk("/", O_PATH)); }},
        {"openat2, link at the end", [&] { opened(openWithoutLinks(home + "/a/b/link-file", O_PATH)); }},
        {"entry, found", [&] { EntryLookup::openBelow(home, "/a/b/file"); }},
        {"entry, link on the way", [&] { EntryLookup::openBelow(home, "/link-dir/b/file"); }},
        {"entry, link at the end", [&] { EntryLookup::openBelow(home, "/a/b/link-file"); }},
        {"entry, missing", [&] { EntryLookup::openBelow(home, "/a/b/missing"); }},
        {"entry, still in place and same bytes",
         [&] {
             const auto found = EntryLookup::openBelow(home, "/a/b/file");
             // std::get throws if the lookup gave anything but an entry, which fails the test.
             const auto& entry = std::get<std::shared_ptr<const CheckedEntry>>(found);
             EXPECT_TRUE(EntryLookup::stillInPlace(*entry));
             // copy is a separate file with the same content, so the comparison is of data, not
             // identity. A missing file gives false.
             EXPECT_TRUE(EntryLookup::sameBytes(*entry, home + "/a/b/copy"));
             EXPECT_FALSE(EntryLookup::sameBytes(*entry, home + "/a/b/missing"));
         }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const std::size_t before = openDescriptors();
        // The entry found in the last row is local to its lambda, so it is released before the
        // second count.
        row.walk();
        EXPECT_EQ(openDescriptors(), before);
    }
}

}  // namespace
}  // namespace brenlix
