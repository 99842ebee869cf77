/*
 * Runs one long shell script against the built program and judges it by the lines the script
 * prints. runScript collects them into a ScriptRun, which keeps the last line for each step, the
 * failures and the transcript. The test then checks the exit status, the failures, a fixed list of
 * steps and the screenshots left on disk. The steps are names shared with the script, so a renamed
 * step has to change in both places.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "QuorvelBrenlix/Shell/EndToEndRun.h"
#include "Support/Requirement.h"
#include "Support/TemporaryFolder.h"

namespace brenlix::app {
namespace {

using testing::onPath;

// The real program on a private X server with openbox and tint2, a private
// session bus and a fake notification server, in a fixture home; see
// scripts/desktop_e2e.sh. Every "fail" line the script writes fails the test.
TEST(DesktopEndToEnd, TrayPopoverSettingsCleanupReopenFloatingActionsAlertNoTrayAndQuit) {
    // Without an X server the test is skipped on a developer's machine but fails in CI, where a
    // silent skip would hide the loss of the whole run.
    if (!onPath("Xvfb")) QUORVEL_SKIP_OR_FAIL_IN_CI("Xvfb is not installed (scripts/setup installs it)");
    // Past the Xvfb check a missing tool is a failure and not a skip, named here before the script
    // can stumble over it halfway.
    for (const char* tool : {"openbox", "tint2", "xcompmgr", "xdotool", "xwininfo", "xprop", "dbus-run-session",
                             "busctl", "import", "convert", "flock", "unshare", "getent", "python3", "trash-restore"}) {
        ASSERT_TRUE(onPath(tool)) << tool << " is needed (scripts/setup installs it)";
    }
    // Declared before the run because the script works in a subfolder of it, which has to exist
    // until the script has ended.
    quorvel::testing::TemporaryFolder work;
    const std::string shots = testing::shotsFolder("desktop");
    // Only this run's captures count.
    std::filesystem::remove_all(shots);
    // The script starts its session bus itself, inside its own mount namespace.
    const testing::ScriptRun run =
        testing::runScript("/bin/bash", {testing::scriptPath("desktop_e2e.sh"), testing::programPath(),
                                         QUORVEL_TEST_HELPER_DIR, shots, work.path().string() + "/e2e"});
    // Status and failures are separate checks: a script can stop early without writing a "fail"
    // line. Both are EXPECT, so the step list below is still examined.
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(run.failures.empty()) << run.failures.size() << " failed steps:\n" << run.transcript;
    for (const char* step : {"tray",
                             "tray-visible",
                             "popover",
                             "floating-shown",
                             "floating-states",
                             "drag-saved",
                             "floating-expanded",
                             "action-MemoryInUse",
                             "action-TopMemoryApps",
                             "action-OpenCleanup",
                             "alert",
                             "settings-from-popover",
                             "suite-own-icon",
                             "suite-own-icon-off",
                             "cleanup-from-popover",
                             "cleanup-measured",
                             "clean-to-trash",
                             "export-markdown",
                             "export-json",
                             "trash-restore",
                             "sigterm",
                             "stopped-record",
                             "lock-free",
                             "monitor-settings-domain",
                             "reopen-exit",
                             "reopen-dashboard",
                             "dock-badges",
                             "suite-popover",
                             "suite-tray-visible",
                             "suite-floating-bar",
                             "suite-floating-bar-hidden",
                             "notray-first-start",
                             "notray-reopen-exit",
                             "notray-reopen-dashboard",
                             "notray-tray-later"}) {
        // A step without a line ends the test at once, as a script that stopped early would lack
        // the later ones too. A step that ran and failed lets the loop go on.
        ASSERT_TRUE(run.ran(step));
        EXPECT_TRUE(run.passed(step));
    }
    for (const char* shot : {"tray", "popover", "floating-collapsed", "floating-expanded", "settings",
                             "cleanup-measured", "cleanup-report", "export-dialog", "dashboard", "dock-badges",
                             "suite-popover", "suite-floating-bar", "notray-dashboard", "notray-tray-later"}) {
        // Checks that the capture was made, not what it shows. The folder was emptied before the
        // run, so an older picture cannot satisfy it.
        EXPECT_TRUE(std::filesystem::exists(shots + "/" + shot + ".png")) << shot;
    }
}

}  // namespace
}  // namespace brenlix::app
