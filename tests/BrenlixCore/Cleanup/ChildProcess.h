#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace brenlix::cleanuptest {

// A helper program started by a test, with a pipe to its standard input and
// one from its standard output. Closing the input ends it; the destructor
// closes it and waits for the child.
class ChildProcess {
public:
    ChildProcess(const std::string& program, const std::vector<std::string>& env) {
        int in[2], out[2];
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        std::vector<std::string> environment = env;
        std::vector<char*> envp;
        for (auto& e : environment) envp.push_back(e.data());
        envp.push_back(nullptr);
        std::string name = program;
        char* argv[] = {name.data(), nullptr};
        const int error = ::posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, envp.data());
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        input_ = in[1];
        output_ = out[0];
        if (error != 0) {
            pid_ = -1;
            throw std::runtime_error("spawn failed: " + program);
        }
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess() {
        if (input_ >= 0) ::close(input_);
        if (output_ >= 0) ::close(output_);
        if (pid_ > 0) {
            int status = 0;
            ::waitpid(pid_, &status, 0);
        }
    }

    pid_t pid() const { return pid_; }

    // The first line the child writes (blocking until it is there).
    std::string readLine() {
        std::string line;
        char c;
        while (::read(output_, &c, 1) == 1 && c != '\n') line.push_back(c);
        return line;
    }

private:
    pid_t pid_ = -1;
    int input_ = -1;
    int output_ = -1;
};

inline std::string helperPath(const std::string& name) { return std::string(QUORVEL_TEST_HELPER_DIR) + "/" + name; }

}  // namespace brenlix::cleanuptest
