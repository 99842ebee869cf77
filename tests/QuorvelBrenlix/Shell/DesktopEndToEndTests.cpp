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

// The real program on a private X server with openbox and tint2, a private
// session bus and a fake notification server; see scripts/desktop_e2e.sh.
TEST(DesktopEndToEnd, TrayPopoverReopenFloatingActionsAlertAndQuit) {
    for (const char* tool : {"Xvfb", "openbox", "tint2", "xdotool", "dbus-run-session", "busctl", "import", "flock"}) {
        if (std::string(tool) != "Xvfb" && std::string(tool) != "import") {
            ASSERT_TRUE(onPath(tool)) << tool << " is needed (scripts/setup installs it)";
        }
    }
    if (!onPath("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
    ASSERT_TRUE(onPath("import")) << "ImageMagick's import takes the screenshots";
    quorvel::testing::TemporaryFolder work;
    const std::string script = std::string(QUORVEL_TEST_SOURCE_DIR) + "/QuorvelBrenlix/Shell/scripts/desktop_e2e.sh";
    const std::string program = std::string(QUORVEL_BINARY_DIR) + "/src/QuorvelBrenlix/quorvel-brenlix";
    const std::string shots = std::string(QUORVEL_BINARY_DIR) + "/screenshots/desktop";
    quorvel::testing::ChildProcess run("/usr/bin/dbus-run-session",
                     {"--", "/bin/bash", script, program, QUORVEL_TEST_HELPER_DIR, shots, work.path().string() + "/e2e"});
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
    for (const char* step : {"tray", "tray-visible", "popover", "floating-shown", "floating-states", "drag-saved", "floating-expanded",
                             "action-MemoryInUse", "action-TopMemoryApps", "action-OpenCleanup", "alert", "sigterm",
                             "stopped-record", "lock-free", "monitor-settings-domain", "reopen-exit", "reopen-dashboard", "dock-badges", "suite-popover",
                             "suite-tray-visible", "suite-floating-bar", "suite-floating-bar-hidden"}) {
        ASSERT_TRUE(steps.count(step)) << step << " did not run:\n" << transcript.str();
        EXPECT_EQ(steps[step].rfind("ok ", 0), 0u) << steps[step] << "\n" << transcript.str();
    }
    for (const char* shot : {"tray", "popover", "floating-collapsed", "floating-expanded", "dashboard", "dock-badges", "suite-popover",
                             "suite-floating-bar"}) {
        EXPECT_TRUE(std::filesystem::exists(shots + "/" + shot + ".png")) << shot;
    }
}

}  // namespace
}  // namespace brenlix::app
