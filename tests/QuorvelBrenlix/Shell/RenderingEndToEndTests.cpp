#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>

#include "Support/ChildProcess.h"
#include "Support/TemporaryFolder.h"

namespace brenlix::app {
namespace {

bool onPath(const std::string& program) {
    return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}

// The real program's popups and floating monitor, read from screenshots
// under openbox and icewm with and without xcompmgr, on a loaded machine;
// see scripts/rendering_e2e.sh.
TEST(RenderingEndToEnd, PopupsAndTheFloatingMonitorDrawUnderEveryDesktop) {
    const bool ci = std::getenv("CI") != nullptr;
    for (const char* tool : {"Xvfb", "openbox", "tint2", "icewm", "xcompmgr", "xdotool", "xwininfo", "xprop",
                             "dbus-run-session", "import", "convert", "python3"}) {
        if (!onPath(tool)) {
            if (ci) FAIL() << tool << " is needed (scripts/setup installs it)";
            GTEST_SKIP() << tool << " is not installed";
        }
    }
    quorvel::testing::TemporaryFolder work;
    const std::string script = std::string(QUORVEL_TEST_SOURCE_DIR) + "/QuorvelBrenlix/Shell/scripts/rendering_e2e.sh";
    const std::string program = std::string(QUORVEL_BINARY_DIR) + "/src/QuorvelBrenlix/quorvel-brenlix";
    const std::string shots = std::string(QUORVEL_BINARY_DIR) + "/screenshots/rendering";
    quorvel::testing::ChildProcess run("/usr/bin/dbus-run-session",
                                       {"--", "/bin/bash", script, program, QUORVEL_TEST_HELPER_DIR, shots,
                                        work.path().string() + "/e2e"});
    std::map<std::string, std::string> steps;
    std::ostringstream transcript;
    for (std::string line; !(line = run.readLine()).empty();) {
        transcript << line << "\n";
        std::istringstream words(line);
        std::string verdict, step;
        words >> verdict >> step;
        if (verdict == "ok" || verdict == "fail") steps[step] = line;
    }
    EXPECT_EQ(run.wait(), 0);
    for (const auto& [step, line] : steps) EXPECT_EQ(line.rfind("ok ", 0), 0u) << line << "\n" << transcript.str();
    for (const std::string wm : {"openbox", "icewm"}) {
        for (const std::string state : {"none", "xcompmgr", "cycle-started", "cycle-stopped"}) {
            for (const std::string check : {"theme", "look", "floating", "table"}) {
                const std::string step = wm + "-" + state + "-" + check;
                ASSERT_TRUE(steps.count(step)) << step << " did not run:\n" << transcript.str();
                EXPECT_TRUE(std::filesystem::exists(shots + "/" + step + ".png")) << step;
            }
        }
    }
    for (const char* step : {"blur-none", "blur-offered", "blur-solid-look", "blur-glass-look", "blur-withdrawn",
                             "blur-no-compositor"}) {
        EXPECT_TRUE(steps.count(step)) << step << " did not run:\n" << transcript.str();
    }
}

}  // namespace
}  // namespace brenlix::app
