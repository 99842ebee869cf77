/*
 * Checks how a log line becomes journal fields and where it goes when the journal does not take
 * it. The sink hands the fields to a send function; a result of 0 means taken, and a negative one
 * makes the sink write the line to standard error. Two tests pass in their own send function,
 * while the last uses the default one and accepts either destination.
 */
#include "QuorvelBrenlix/Services/Linux/JournalLogSink.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "Support/Files.h"
#include "Support/TemporaryFolder.h"

namespace brenlix::app {
namespace {

// Points standard error at a file for the scope.
class CapturedStandardError {
public:
    // Flushes first, so that text buffered earlier still goes to the old destination. The original
    // descriptor is kept as a duplicate, because dup2() closes what descriptor 2 referred to.
    explicit CapturedStandardError(const std::string& path) {
        std::fflush(stderr);
        saved_ = ::dup(STDERR_FILENO);
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ::dup2(fd, STDERR_FILENO);
        ::close(fd);
    }
    // Text still buffered has to be flushed while descriptor 2 refers to the file; after the
    // switch back it would land on the real standard error. Tests therefore read the file after
    // the scope has closed.
    ~CapturedStandardError() {
        std::fflush(stderr);
        ::dup2(saved_, STDERR_FILENO);
        ::close(saved_);
    }

private:
    int saved_ = -1;
};

TEST(JournalLogSinkTest, EachLineCarriesItsSubsystemAndCategoryAsFields) {
    std::vector<std::vector<std::string>> sent;
    JournalLogSink sink([&](const std::vector<std::string>& fields) {
        sent.push_back(fields);
        return 0;
    });
    sink.write(quorvel::LogLevel::normal, "com.quorvel.brenlix", "quit", "Refused the idle quit");
    sink.write(quorvel::LogLevel::error, "com.quorvel.brenlix", "export", "Could not export\nsecond line");
    ASSERT_EQ(sent.size(), 2u);
    // The priorities are syslog numbers: 6 is informational, for a normal line, and 3 is error.
    EXPECT_EQ(sent[0], (std::vector<std::string>{"MESSAGE=Refused the idle quit", "PRIORITY=6",
                                                 "QUORVEL_SUBSYSTEM=com.quorvel.brenlix", "QUORVEL_CATEGORY=quit",
                                                 "SYSLOG_IDENTIFIER=quorvel-brenlix"}));
    // The line break stays inside the one MESSAGE field, so a message of two lines remains a
    // single journal entry.
    EXPECT_EQ(sent[1][0], "MESSAGE=Could not export\nsecond line");
    EXPECT_EQ(sent[1][1], "PRIORITY=3");
    EXPECT_EQ(sent[1][3], "QUORVEL_CATEGORY=export");
}

TEST(JournalLogSinkTest, ALineTheJournalRefusesGoesToStandardError) {
    quorvel::testing::TemporaryFolder folder;
    // Failure is reported the way the journal library does it, as a negative errno value.
    JournalLogSink sink([](const std::vector<std::string>&) { return -ENOENT; });
    {
        CapturedStandardError capture(folder / "stderr");
        sink.write(quorvel::LogLevel::error, "com.quorvel.brenlix", "notify", "no server");
    }
    // An error line names its level after the category; a normal line, as in the next test, goes
    // straight from the category to the colon.
    EXPECT_EQ(quorvel::testing::readFile(folder / "stderr"), "com.quorvel.brenlix[notify] error: no server\n");
}

TEST(JournalLogSinkTest, TheLiveJournalTakesALineOrItGoesToStandardError) {
    quorvel::testing::TemporaryFolder folder;
    JournalLogSink sink;
    {
        CapturedStandardError capture(folder / "stderr");
        sink.write(quorvel::LogLevel::normal, "com.quorvel.brenlix", "test", "journal sink test line");
    }
    const std::string spilled = quorvel::testing::readFile(folder / "stderr");
    // With a journal the line went there; without one (a container) it came here whole.
    EXPECT_TRUE(spilled.empty() || spilled == "com.quorvel.brenlix[test]: journal sink test line\n") << spilled;
}

}  // namespace
}  // namespace brenlix::app
