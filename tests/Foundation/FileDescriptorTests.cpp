/*
 * Exercises the descriptor helpers against real temporary files, folders and pipes. The helpers
 * report through their return value, with a negated errno on failure, so an open result goes
 * straight into a UniqueFd and is then tested as a bool. The final test checks ownership by
 * probing the raw descriptor numbers behind the wrapper.
 */
#include "Foundation/Linux/FileDescriptor.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "Support/Files.h"
#include "Support/TemporaryFolder.h"

namespace io = quorvel::linuxio;

TEST(FileDescriptor, ReadUpToStopsAtTheLimitAndSaysSo) {
    quorvel::testing::TemporaryFolder dir;
    const std::string path = (dir.path() / "f").string();
    quorvel::testing::writeFile(path, std::string(40000, 'x'));
    const struct {
        std::size_t limit;
        std::size_t got;
        // True when bytes remain past the limit: 39999 of 40000 is cut, exactly 40000 is complete,
        // and a limit of 0 on a file with content is cut.
        bool truncated;
    } cases[] = {{0, 0, true}, {10, 10, true}, {39999, 39999, true}, {40000, 40000, false}, {50000, 40000, false}};
    for (const auto& c : cases) {
        io::UniqueFd fd(io::openAt(AT_FDCWD, path.c_str(), O_RDONLY));
        ASSERT_TRUE(fd);
        std::string out;
        // Starts as the opposite of the expected value, so the check fails if readUpTo leaves the
        // flag unwritten.
        bool truncated = !c.truncated;
        ASSERT_EQ(io::readUpTo(fd.get(), c.limit, out, &truncated), 0);
        EXPECT_EQ(out.size(), c.got) << c.limit;
        EXPECT_EQ(truncated, c.truncated) << c.limit;
    }
    std::string whole;
    ASSERT_EQ(io::readFile(path.c_str(), whole), 0);
    EXPECT_EQ(whole.size(), 40000u);
}

TEST(FileDescriptor, ErrorsAreNegativeErrno) {
    std::string out;
    EXPECT_EQ(io::readFile("/nonexistent/x", out), -ENOENT);
    EXPECT_EQ(io::openAt(AT_FDCWD, "/nonexistent/x", O_RDONLY), -ENOENT);
    EXPECT_EQ(io::writeAll(-1, "x"), -EBADF);
    EXPECT_FALSE(io::errnoText(ENOENT).empty());
}

TEST(FileDescriptor, WriteAllThroughAPipeLargerThanItsBuffer) {
    int fds[2];
    ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
    io::UniqueFd readEnd(fds[0]), writeEnd(fds[1]);
    const std::string data(1 << 20, 'q');
    std::string got;
    // 1 MiB exceeds a pipe's default capacity, so writeAll would block for good without a thread
    // draining the other end.
    std::thread reader([&] { io::readWhole(readEnd.get(), got); });
    EXPECT_EQ(io::writeAll(writeEnd.get(), data), 0);
    // The reader meets end of file only once the write end is closed; joining before this would
    // hang.
    writeEnd.reset();
    reader.join();
    EXPECT_EQ(got, data);
}

TEST(FileDescriptor, ListEntriesIsSortedAndLeavesTheFolderDescriptorUsable) {
    quorvel::testing::TemporaryFolder dir;
    for (const char* name : {"b", "a", "c"}) quorvel::testing::writeFile(dir.path() / name, "");
    io::UniqueFd folder(io::openAt(AT_FDCWD, dir.path().string().c_str(), O_RDONLY | O_DIRECTORY));
    ASSERT_TRUE(folder);
    // The second round would find no entries if listing left the shared read offset at the end.
    for (int round = 0; round < 2; ++round) {
        std::vector<io::DirEntry> entries;
        ASSERT_EQ(io::listEntries(folder.get(), entries), 0);
        ASSERT_EQ(entries.size(), 3u);
        EXPECT_EQ(entries[0].name, "a");
        EXPECT_EQ(entries[2].name, "c");
        EXPECT_EQ(entries[0].type, DT_REG);
    }
    // The open above did not pass O_CLOEXEC, so openAt adds it.
    EXPECT_EQ(fcntl(folder.get(), F_GETFD), FD_CLOEXEC);
}

TEST(FileDescriptor, CloseNowClosesOnceAndReportsTheCloseItself) {
    int fds[2];
    ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    io::UniqueFd readEnd(fds[0]);
    io::UniqueFd writeEnd(fds[1]);
    EXPECT_EQ(writeEnd.closeNow(), 0);
    EXPECT_FALSE(writeEnd);
    EXPECT_EQ(::fcntl(fds[1], F_GETFD), -1);  // closed, not just forgotten
    char byte = 0;
    EXPECT_EQ(::read(readEnd.get(), &byte, 1), 0);  // the reader sees the end
    EXPECT_EQ(writeEnd.closeNow(), 0);              // empty: nothing to close

    // A number that names no open descriptor: close(2)'s own error.
    io::UniqueFd stale(fds[1]);
    EXPECT_EQ(stale.closeNow(), -EBADF);
    // The wrapper lets go of the number even when close fails.
    EXPECT_FALSE(stale);
}
