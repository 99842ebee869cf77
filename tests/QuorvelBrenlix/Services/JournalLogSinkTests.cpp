/*
 * Checks where a log line ends up: with the journal as a list of NAME=value fields, or on standard
 * error as one line of text. Most tests pass the sink a lambda as its sender, so they see the
 * exact fields and choose the result code; a socket path passed beside it decides whether a
 * journal counts as present. Standard error is captured by pointing descriptor 2 at a file, which
 * is read back after the capture's scope has ended. The last test uses a default-built sink and
 * accepts what the machine it runs on offers.
 */
#include "QuorvelBrenlix/Services/Linux/JournalLogSink.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <systemd/sd-daemon.h>

#include "Support/Files.h"
#include "Support/TemporaryFolder.h"

namespace brenlix::app {
namespace {

// Points standard error at a file for the scope.
class CapturedStandardError {
public:
    // The flush sends text already buffered to the old target instead of the file. The old target
    // is kept as a duplicate, because dup2 closes whatever descriptor 2 stood for.
    explicit CapturedStandardError(const std::string& path) {
        std::fflush(stderr);
        saved_ = ::dup(STDERR_FILENO);
        // O_TRUNC makes a second capture on the same path start from an empty file.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ::dup2(fd, STDERR_FILENO);
        ::close(fd);
    }
    ~CapturedStandardError() {
        // Buffered text must reach the file before descriptor 2 is turned back, or it would come
        // out on the real standard error.
        std::fflush(stderr);
        ::dup2(saved_, STDERR_FILENO);
        ::close(saved_);
    }

private:
    int saved_ = -1;
};

// A normal line gets syslog priority 6 and an error 3. A line break stays inside the one MESSAGE
// field and does not split the entry.
TEST(JournalLogSinkTest, EachLineCarriesItsSubsystemAndCategoryAsFields) {
    std::vector<std::vector<std::string>> sent;
    JournalLogSink sink([&](const std::vector<std::string>& fields) {
        sent.push_back(fields);
        return 0;
    });
    sink.write(quorvel::LogLevel::normal, "com.quorvel.brenlix", "quit", "Refused the idle quit");
    sink.write(quorvel::LogLevel::error, "com.quorvel.brenlix", "export", "Could not export\nsecond line");
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0], (std::vector<std::string>{"MESSAGE=Refused the idle quit", "PRIORITY=6",
                                                 "QUORVEL_SUBSYSTEM=com.quorvel.brenlix", "QUORVEL_CATEGORY=quit",
                                                 "SYSLOG_IDENTIFIER=quorvel-brenlix"}));
    EXPECT_EQ(sent[1][0], "MESSAGE=Could not export\nsecond line");
    EXPECT_EQ(sent[1][1], "PRIORITY=3");
    EXPECT_EQ(sent[1][3], "QUORVEL_CATEGORY=export");
}

TEST(JournalLogSinkTest, ALineTheJournalRefusesGoesToStandardError) {
    quorvel::testing::TemporaryFolder folder;
    JournalLogSink sink([](const std::vector<std::string>&) { return -ENOENT; });
    {
        CapturedStandardError capture(folder / "stderr");
        sink.write(quorvel::LogLevel::error, "com.quorvel.brenlix", "notify", "no server");
    }
    // The text form is subsystem[category], a level word for an error, then the message. A normal
    // line has no level word, as the next test shows.
    EXPECT_EQ(quorvel::testing::readFile(folder / "stderr"), "com.quorvel.brenlix[notify] error: no server\n");
}

// A datagram socket bound at `path` for the scope, as journald's is.
class BoundSocket {
public:
    explicit BoundSocket(const std::string& path) {
        fd_ = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // The address starts zeroed and the copy stops one byte short, so the path stays
        // null-terminated.
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        // A constructor cannot return a failure, so the result is kept for the tests to assert.
        bound_ = ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~BoundSocket() { ::close(fd_); }
    bool bound() const { return bound_; }

private:
    int fd_ = -1;
    bool bound_ = false;
};

TEST(JournalLogSinkTest, WithoutAJournalEveryLineGoesToStandardErrorAndNothingIsSent) {
    quorvel::testing::TemporaryFolder folder;
    const std::string socket = folder / "journal.socket";
    int sent = 0;
    // What sd_journal_sendv does without a journal: it reports success.
    JournalLogSink sink(
        [&](const std::vector<std::string>&) {
            ++sent;
            return 0;
        },
        socket);
    {
        CapturedStandardError capture(folder / "stderr");
        // The sender would answer 0, so a sink that relied on its result would lose both lines.
        // The count staying at 0 shows that presence is checked before sending.
        sink.write(quorvel::LogLevel::error, "com.quorvel.brenlix", "reopen",
                   "Reopen request from another user refused");
        sink.write(quorvel::LogLevel::normal, "com.quorvel.brenlix", "launch", "second line");
    }
    EXPECT_EQ(sent, 0);
    EXPECT_EQ(quorvel::testing::readFile(folder / "stderr"),
              "com.quorvel.brenlix[reopen] error: Reopen request from another user refused\n"
              "com.quorvel.brenlix[launch]: second line\n");

    // A journal that appears later is used from then on.
    BoundSocket journal(socket);
    ASSERT_TRUE(journal.bound());
    {
        CapturedStandardError capture(folder / "stderr");
        sink.write(quorvel::LogLevel::normal, "com.quorvel.brenlix", "launch", "to the journal");
    }
    EXPECT_EQ(sent, 1);
    EXPECT_EQ(quorvel::testing::readFile(folder / "stderr"), "");
}

TEST(JournalLogSinkTest, TheJournalIsThereWhenSystemdRunsOrItsSocketExists) {
    quorvel::testing::TemporaryFolder folder;
    const std::string socket = folder / "socket";
    const std::string file = folder / "file";
    quorvel::testing::writeFile(file, "");
    BoundSocket bound(socket);
    ASSERT_TRUE(bound.bound());
    // With the flag false, the path must exist and be a socket. With it true, even a missing path
    // counts as a journal.
    EXPECT_TRUE(JournalLogSink::journalIsThere(false, socket));
    EXPECT_FALSE(JournalLogSink::journalIsThere(false, folder / "missing"));
    EXPECT_FALSE(JournalLogSink::journalIsThere(false, file));  // not a socket
    EXPECT_TRUE(JournalLogSink::journalIsThere(true, folder / "missing"));
}

TEST(JournalLogSinkTest, TheLiveSinkWritesToStandardErrorWhenThisMachineHasNoJournal) {
    quorvel::testing::TemporaryFolder folder;
    JournalLogSink sink;
    {
        CapturedStandardError capture(folder / "stderr");
        sink.write(quorvel::LogLevel::normal, "com.quorvel.brenlix", "test", "journal sink test line");
    }
    const std::string spilled = quorvel::testing::readFile(folder / "stderr");
    // sd_booted returns a negative number on failure, so the comparison with 0 treats an error
    // like a system without systemd.
    if (JournalLogSink::journalIsThere(sd_booted() > 0, JournalLogSink::journalSocket)) {
        // The journal may still refuse a line; then it comes here whole.
        EXPECT_TRUE(spilled.empty() || spilled == "com.quorvel.brenlix[test]: journal sink test line\n") << spilled;
    } else {
        EXPECT_EQ(spilled, "com.quorvel.brenlix[test]: journal sink test line\n");
    }
}

}  // namespace
}  // namespace brenlix::app
