#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "Support/ChildProcess.h"
#include "Support/Files.h"
#include "Support/TemporaryFolder.h"

namespace quorvel::suite::testing {

using ::quorvel::testing::patience;

using ::quorvel::testing::TemporaryFolder;

using ::quorvel::testing::readFile;
using ::quorvel::testing::writeFile;

// One helper program of QUORVEL_TEST_HELPER_DIR running as a child process,
// its standard input and output on pipes. Killed when dropped.
class HelperProcess : public ::quorvel::testing::ChildProcess {
public:
    HelperProcess(const std::string& helper, std::vector<std::string> args)
            : ChildProcess(::quorvel::testing::helperPath(helper), std::move(args)) {}
};

}  // namespace quorvel::suite::testing
