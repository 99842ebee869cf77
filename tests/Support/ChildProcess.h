#pragma once

// A program started by a test as a real child process, its standard input
// and output on pipes. Dropping it closes the pipes, kills the child and
// reaps it, so nothing outlives the test.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace quorvel::testing {

// Generous bound for things that happen "soon"; nothing is timed against it.
constexpr auto patience = std::chrono::seconds(30);

// The helper program `name` built into QUORVEL_TEST_HELPER_DIR.
inline std::string helperPath(const std::string& name) {
    return std::string(QUORVEL_TEST_HELPER_DIR) + "/" + name;
}

class ChildProcess {
public:
    // Where the child's streams go and where it starts, when not as by default
    // (output on a pipe to the test, error output and working folder
    // inherited, this process's environment).
    struct Options {
        Options() {}
        std::optional<std::vector<std::string>> environment;  // NAME=value entries, the whole environment
        std::string outputFile;  // output written to this file (made or emptied) instead of the pipe
        int outputFd = -1;       // or to this descriptor; the caller keeps and closes it
        std::string errorFile;   // error output written to this file (made or emptied)
        std::string workingFolder;
        // The child leads a process group of its own, and ending the child
        // ends the whole group: what it started cannot outlive it and hold
        // the test's output open.
        bool ownGroup = false;
    };

    // Runs `program` with `args` after its own name and this process's environment.
    ChildProcess(const std::string& program, std::vector<std::string> args) { start(program, std::move(args), {}); }
    // The same with `environment` (NAME=value entries) as its whole environment.
    ChildProcess(const std::string& program, std::vector<std::string> args, std::vector<std::string> environment) {
        Options options;
        options.environment = std::move(environment);
        start(program, std::move(args), std::move(options));
    }
    ChildProcess(const std::string& program, std::vector<std::string> args, Options options) {
        start(program, std::move(args), std::move(options));
    }
    ~ChildProcess() {
        closeInput();
        if (output_ >= 0) ::close(output_);
        if (group_ > 0) ::kill(-group_, SIGKILL);
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return pid_; }

    // The next line of output without its line break; empty when none came
    // within the bound or the output ended.
    std::string readLine(std::chrono::milliseconds within = patience) {
        auto deadline = std::chrono::steady_clock::now() + within;
        for (;;) {
            auto end = buffer_.find('\n');
            if (end != std::string::npos) {
                std::string line = buffer_.substr(0, end);
                buffer_.erase(0, end + 1);
                return line;
            }
            auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return {};
            struct pollfd ready {
                output_, POLLIN, 0
            };
            if (::poll(&ready, 1, static_cast<int>(left.count())) <= 0) continue;
            char chunk[256];
            ssize_t got = ::read(output_, chunk, sizeof chunk);
            if (got <= 0) return {};
            buffer_.append(chunk, static_cast<std::size_t>(got));
        }
    }
    // All output up to its end; what came when the output did not end within the bound.
    std::string readAll() {
        auto deadline = std::chrono::steady_clock::now() + patience;
        std::string text = std::move(buffer_);
        buffer_.clear();
        for (;;) {
            auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return text;
            struct pollfd ready {
                output_, POLLIN, 0
            };
            if (::poll(&ready, 1, static_cast<int>(left.count())) <= 0) continue;
            char chunk[4096];
            ssize_t got = ::read(output_, chunk, sizeof chunk);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) return text;
            text.append(chunk, static_cast<std::size_t>(got));
        }
    }
    // Whether a line is waiting right now, without blocking.
    bool hasOutput() {
        struct pollfd ready {
            output_, POLLIN, 0
        };
        return !buffer_.empty() || ::poll(&ready, 1, 0) > 0;
    }
    // A child that has ended or closed its input makes this a test failure,
    // not a SIGPIPE that would end the whole test executable.
    void send(const std::string& line) {
        const std::string text = line + "\n";
        std::size_t sent = 0;
        while (sent < text.size()) {
            const ssize_t wrote = ::write(input_, text.data() + sent, text.size() - sent);
            if (wrote < 0 && errno == EINTR) continue;
            ASSERT_GT(wrote, 0) << "cannot send \"" << line << "\" to the child: " << std::strerror(errno);
            sent += static_cast<std::size_t>(wrote);
        }
    }
    // End of input for the child.
    void closeInput() {
        if (input_ >= 0) ::close(input_);
        input_ = -1;
    }
    void killHard() { ::kill(pid_, SIGKILL); }
    // The exit status (128 + signal when killed), or -1 when the child did
    // not end within the bound.
    int wait(std::chrono::milliseconds within = patience) {
        auto deadline = std::chrono::steady_clock::now() + within;
        while (std::chrono::steady_clock::now() < deadline) {
            int status = 0;
            pid_t done = ::waitpid(pid_, &status, WNOHANG);
            if (done == pid_) {
                pid_ = -1;
                // Still reserved while any of them runs, so this is the same group.
                if (group_ > 0) ::kill(-group_, SIGKILL);
                group_ = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return -1;
    }

private:
    // Writing to a child that is gone must fail the write, not kill the
    // test executable; the children get the default back.
    static void ignoreBrokenPipes() {
        static const bool ignored = [] {
            struct sigaction action {};
            action.sa_handler = SIG_IGN;
            sigemptyset(&action.sa_mask);
            return ::sigaction(SIGPIPE, &action, nullptr) == 0;
        }();
        (void)ignored;
    }

    void start(const std::string& program, std::vector<std::string> args, Options options) {
        ignoreBrokenPipes();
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
        if (!options.outputFile.empty())
            posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, options.outputFile.c_str(),
                                             O_WRONLY | O_CREAT | O_TRUNC, 0600);
        else
            posix_spawn_file_actions_adddup2(&actions, options.outputFd >= 0 ? options.outputFd : out[1],
                                             STDOUT_FILENO);
        if (!options.errorFile.empty())
            posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, options.errorFile.c_str(),
                                             O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (!options.workingFolder.empty())
            posix_spawn_file_actions_addchdir_np(&actions, options.workingFolder.c_str());
        std::vector<char*> argv;
        for (std::string& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        std::vector<char*> envp;
        if (options.environment) {
            for (std::string& entry : *options.environment) envp.push_back(entry.data());
            envp.push_back(nullptr);
        }
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        sigset_t defaults;
        sigemptyset(&defaults);
        sigaddset(&defaults, SIGPIPE);
        posix_spawnattr_setsigdefault(&attributes, &defaults);
        short flags = POSIX_SPAWN_SETSIGDEF;
        if (options.ownGroup) {
            posix_spawnattr_setpgroup(&attributes, 0);
            flags |= POSIX_SPAWN_SETPGROUP;
        }
        posix_spawnattr_setflags(&attributes, flags);
        int error = ::posix_spawn(&pid_, program.c_str(), &actions, &attributes, argv.data(),
                                  options.environment ? envp.data() : environ);
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        input_ = in[1];
        output_ = out[0];
        if (error == 0 && options.ownGroup) group_ = pid_;
        if (error != 0) {
            pid_ = -1;
            closeInput();
            ::close(output_);
            output_ = -1;
            throw std::runtime_error("cannot start " + program);
        }
    }

    pid_t pid_ = -1;
    pid_t group_ = -1;  // the child's own process group, with Options::ownGroup
    int input_ = -1;
    int output_ = -1;
    std::string buffer_;
};

}  // namespace quorvel::testing
