#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Support/ChildProcess.h"
#include "Support/TemporaryFolder.h"

namespace brenlix::app {
namespace {

bool onPath(const std::string& program) {
    return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}

// The real program on a private X server with openbox and tint2, a private
// session bus and a fake notification server, in a fixture home; see
// scripts/desktop_e2e.sh. Every "fail" line the script writes fails the test.
TEST(DesktopEndToEnd, TrayPopoverSettingsCleanupReopenFloatingActionsAlertNoTrayAndQuit) {
    if (!onPath("Xvfb")) {
        // CI has every tool of scripts/setup: a missing X server is a fault there.
        if (std::getenv("CI")) FAIL() << "Xvfb is not installed (scripts/setup installs it)";
        GTEST_SKIP() << "Xvfb is not installed";
    }
    for (const char* tool : {"openbox", "tint2", "xcompmgr", "xdotool", "xwininfo", "xprop", "dbus-run-session", "busctl",
                             "import", "convert", "flock", "unshare", "getent", "python3", "trash-restore"}) {
        ASSERT_TRUE(onPath(tool)) << tool << " is needed (scripts/setup installs it)";
    }
    quorvel::testing::TemporaryFolder work;
    const std::string script = std::string(QUORVEL_TEST_SOURCE_DIR) + "/QuorvelBrenlix/Shell/scripts/desktop_e2e.sh";
    const std::string program = std::string(QUORVEL_BINARY_DIR) + "/src/QuorvelBrenlix/quorvel-brenlix";
    const std::string shots = std::string(QUORVEL_BINARY_DIR) + "/screenshots/desktop";
    // Only this run's captures count.
    std::filesystem::remove_all(shots);
    quorvel::testing::ChildProcess run("/bin/bash",
                                       {script, program, QUORVEL_TEST_HELPER_DIR, shots, work.path().string() + "/e2e"});
    std::map<std::string, std::string> steps;
    std::vector<std::string> failures;
    std::ostringstream transcript;
    for (std::string line; !(line = run.readLine()).empty();) {
        transcript << line << "\n";
        std::istringstream words(line);
        std::string verdict, step;
        words >> verdict >> step;
        if (verdict == "ok" || verdict == "fail") steps[step] = line;
        if (verdict == "fail") failures.push_back(line);
    }
    EXPECT_EQ(run.wait(), 0);
    EXPECT_TRUE(failures.empty()) << failures.size() << " failed steps:\n" << transcript.str();
    for (const char* step :
         {"tray", "tray-visible", "popover", "floating-shown", "floating-states", "drag-saved", "floating-expanded",
          "action-MemoryInUse", "action-TopMemoryApps", "action-OpenCleanup", "alert", "settings-from-popover",
          "suite-own-icon", "suite-own-icon-off", "cleanup-from-popover", "cleanup-measured", "clean-to-trash", "export-markdown",
          "export-json", "trash-restore", "sigterm", "stopped-record", "lock-free", "monitor-settings-domain", "reopen-exit", "reopen-dashboard",
          "dock-badges", "suite-popover", "suite-tray-visible", "suite-floating-bar", "suite-floating-bar-hidden",
          "notray-first-start", "notray-reopen-exit", "notray-reopen-dashboard", "notray-tray-later"}) {
        ASSERT_TRUE(steps.count(step)) << step << " did not run:\n" << transcript.str();
        EXPECT_EQ(steps[step].rfind("ok ", 0), 0u) << steps[step] << "\n" << transcript.str();
    }
    for (const char* shot : {"tray", "popover", "floating-collapsed", "floating-expanded", "settings", "cleanup-measured",
                             "cleanup-report", "export-dialog", "dashboard", "dock-badges", "suite-popover",
                             "suite-floating-bar", "notray-dashboard", "notray-tray-later"}) {
        EXPECT_TRUE(std::filesystem::exists(shots + "/" + shot + ".png")) << shot;
    }
}

}  // namespace
}  // namespace brenlix::app
