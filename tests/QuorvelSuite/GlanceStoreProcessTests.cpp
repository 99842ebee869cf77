#include "QuorvelSuite/GlanceStore.h"

#include "QuorvelSuite/SuiteTestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace quorvel::suite {
namespace {

// A child process with pipes to its standard input and output.
class Child {
public:
    explicit Child(const std::vector<std::string>& arguments) {
        int input[2], output[2];
        if (::pipe(input) != 0 || ::pipe(output) != 0) throw std::runtime_error("pipe failed");
        pid_ = ::fork();
        if (pid_ < 0) throw std::runtime_error("fork failed");
        if (pid_ == 0) {
            ::dup2(input[0], STDIN_FILENO);
            ::dup2(output[1], STDOUT_FILENO);
            ::close(input[0]);
            ::close(input[1]);
            ::close(output[0]);
            ::close(output[1]);
            std::vector<char*> argv;
            for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(input[0]);
        ::close(output[1]);
        toChild_ = input[1];
        fromChild_ = output[0];
    }
    ~Child() {
        closeInput();
        if (fromChild_ >= 0) ::close(fromChild_);
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }

    // One line of the child's output, without the line break ("" at end of output).
    std::string readLine() {
        std::string line;
        char c;
        while (::read(fromChild_, &c, 1) == 1 && c != '\n') line += c;
        return line;
    }
    void closeInput() {
        if (toChild_ >= 0) ::close(toChild_);
        toChild_ = -1;
    }
    int wait() {
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        return status;
    }

private:
    pid_t pid_ = -1;
    int toChild_ = -1;
    int fromChild_ = -1;
};

TEST(GlanceStoreProcesses, ReaderNeverSeesAHalfWrittenRecord) {
    testing::TemporaryFolder temp;
    const SuiteFolder folder(temp.path() / "Suite");
    folder.prepare();
    const GlanceStore store(folder);

    Child writer({std::string(QUORVEL_TEST_HELPER_DIR) + "/glance_writer", folder.url().native(), "1000000"});
    ASSERT_EQ(writer.readLine(), "ready");

    // The writer keeps replacing the file, alternating a record without
    // metrics and a longer one with four, until its input closes.
    constexpr int reads = 3000;
    int shortSeen = 0, longSeen = 0;
    for (int i = 0; i < reads; ++i) {
        const auto result = store.read(SuiteApp::brenlix);
        ASSERT_TRUE(result.has_value()) << "the file vanished at read " << i;
        ASSERT_TRUE(result->isValid()) << "read " << i << ": " << result->reason().value_or("skipped");
        const std::size_t metrics = result->record()->metrics.size();
        ASSERT_TRUE(metrics == 0 || metrics == 4) << metrics;
        (metrics == 0 ? shortSeen : longSeen) += 1;
    }
    writer.closeInput();
    const std::string writes = writer.readLine();
    const int status = writer.wait();
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_GE(std::stol(writes), 1);
    RecordProperty("writes", writes);
    RecordProperty("shortSeen", shortSeen);
    RecordProperty("longSeen", longSeen);
}

}  // namespace
}  // namespace quorvel::suite
