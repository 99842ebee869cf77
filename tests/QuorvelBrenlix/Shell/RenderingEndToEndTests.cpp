#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "QuorvelBrenlix/Shell/EndToEndRun.h"
#include "Support/Requirement.h"
#include "Support/TemporaryFolder.h"

namespace brenlix::app {
namespace {

// The real program's popups and floating monitor, read from screenshots
// under openbox and icewm with and without xcompmgr, on a loaded machine;
// the floating monitor kept where it is when Qt was told another place; see
// scripts/rendering_e2e.sh.
TEST(RenderingEndToEnd, PopupsAndTheFloatingMonitorDrawUnderEveryDesktop) {
    const std::string missing =
        testing::firstMissing({"Xvfb", "openbox", "tint2", "icewm", "xcompmgr", "xdotool", "xwininfo", "xprop",
                               "dbus-run-session", "import", "convert", "python3"});
    if (!missing.empty()) QUORVEL_SKIP_OR_FAIL_IN_CI(missing + " is needed (scripts/setup installs it)");
    quorvel::testing::TemporaryFolder work;
    const std::string shots = testing::shotsFolder("rendering");
    const testing::ScriptRun run = testing::runScriptUnderBus(
        testing::scriptPath("rendering_e2e.sh"),
        {testing::programPath(), QUORVEL_TEST_HELPER_DIR, shots, work.path().string() + "/e2e"});
    EXPECT_EQ(run.status, 0);
    for (const auto& step : run.steps) EXPECT_TRUE(run.passed(step.first));
    for (const std::string wm : {"openbox", "icewm"}) {
        for (const std::string state : {"none", "xcompmgr", "cycle-started", "cycle-stopped"}) {
            for (const std::string check : {"theme", "look", "floating", "table"}) {
                const std::string step = wm + "-" + state + "-" + check;
                ASSERT_TRUE(run.ran(step));
                EXPECT_TRUE(std::filesystem::exists(shots + "/" + step + ".png")) << step;
            }
        }
    }
    for (const char* step : {"stale-not-saved", "stale-new-window", "stale-expanded", "stale-saved"}) {
        EXPECT_TRUE(run.ran(step)) << step;
    }
    for (const char* step :
         {"blur-none", "blur-offered", "blur-solid-look", "blur-glass-look", "blur-withdrawn", "blur-no-compositor"}) {
        EXPECT_TRUE(run.ran(step));
    }
}

}  // namespace
}  // namespace brenlix::app
