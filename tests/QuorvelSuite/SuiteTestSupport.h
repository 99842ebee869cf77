#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Support/TemporaryFolder.h"

extern char** environ;

namespace quorvel::suite::testing {

// Generous bound for things that happen "soon"; nothing is timed against it.
constexpr auto patience = std::chrono::seconds(30);

// A private folder under /tmp, removed with everything in it.
class TemporaryFolder : public ::quorvel::testing::TemporaryFolder {
public:
    TemporaryFolder() : ::quorvel::testing::TemporaryFolder("quorvel-suite-test") {}
};

inline void writeFile(const std::filesystem::path& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

inline std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// One helper program of QUORVEL_TEST_HELPER_DIR running as a child process,
// its standard input and output on pipes. Killed when dropped.
class HelperProcess {
public:
    HelperProcess(const std::string& helper, std::vector<std::string> args) {
        std::string program = std::string(QUORVEL_TEST_HELPER_DIR) + "/" + helper;
        args.insert(args.begin(), program);
        int in[2];
        int out[2];
        if (::pipe2(in, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
        if (::pipe2(out, O_CLOEXEC) != 0) {
            ::close(in[0]);
            ::close(in[1]);
            throw std::runtime_error("pipe");
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        std::vector<char*> argv;
        for (std::string& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        int error = ::posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        input_ = in[1];
        output_ = out[0];
        if (error != 0) {
            pid_ = -1;
            throw std::runtime_error("cannot start " + helper);
        }
    }
    ~HelperProcess() {
        closeInput();
        if (output_ >= 0) ::close(output_);
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    HelperProcess(const HelperProcess&) = delete;
    HelperProcess& operator=(const HelperProcess&) = delete;

    // The next line of output without its line break; empty when none came
    // within the bound or the output ended.
    std::string readLine() {
        auto deadline = std::chrono::steady_clock::now() + patience;
        for (;;) {
            auto end = buffer_.find('\n');
            if (end != std::string::npos) {
                std::string line = buffer_.substr(0, end);
                buffer_.erase(0, end + 1);
                return line;
            }
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return {};
            struct pollfd ready {output_, POLLIN, 0};
            if (::poll(&ready, 1, static_cast<int>(left.count())) <= 0) continue;
            char chunk[256];
            ssize_t got = ::read(output_, chunk, sizeof chunk);
            if (got <= 0) return {};
            buffer_.append(chunk, static_cast<std::size_t>(got));
        }
    }
    // Whether a line is waiting right now, without blocking.
    bool hasOutput() {
        struct pollfd ready {output_, POLLIN, 0};
        return !buffer_.empty() || ::poll(&ready, 1, 0) > 0;
    }
    void send(const std::string& line) {
        std::string text = line + "\n";
        ASSERT_EQ(::write(input_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    }
    // End of input for the child.
    void closeInput() {
        if (input_ >= 0) ::close(input_);
        input_ = -1;
    }
    void killHard() { ::kill(pid_, SIGKILL); }
    // The exit status (128 + signal when killed), or -1 when the child did
    // not end within the bound.
    int wait() {
        auto deadline = std::chrono::steady_clock::now() + patience;
        while (std::chrono::steady_clock::now() < deadline) {
            int status = 0;
            pid_t done = ::waitpid(pid_, &status, WNOHANG);
            if (done == pid_) {
                pid_ = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return -1;
    }

private:
    pid_t pid_ = -1;
    int input_ = -1;
    int output_ = -1;
    std::string buffer_;
};

}  // namespace quorvel::suite::testing
